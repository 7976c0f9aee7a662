// A result file written whole or not at all; the temporary names of result
// files, and the sweep that removes what a killed run left under them, and
// nothing else.

#include "batch/atomic_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "batch/atomic_file.h"
#include "support/case_name.h"
#include "support/test_support.h"

namespace cellfont {
namespace {

namespace fs = std::filesystem;
using testing::FolderEntries;
using testing::ReadFile;
using testing::TempDir;

struct NameCase {
  std::string name;
  bool ours;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const NameCase& c, std::ostream* out) { *out << c.name; }

class TemporaryNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(TemporaryNameTest, TellsOurNamesFromLookAlikes) {
  EXPECT_EQ(IsTemporaryName(GetParam().name), GetParam().ours) << GetParam().name;
}

// The name with \xC3\xA4 has six characters after the prefix but seven bytes, two of them outside
// ASCII. The one with a hyphen has the right length, so only its character set rules it out.
INSTANTIATE_TEST_SUITE_P(
    Names, TemporaryNameTest,
    ::testing::Values(
        NameCase{".cellfont-partial-oKEXHl", true},  // as made
        NameCase{".cellfont-partial-123456", true},
        // Only the six letters or digits the writer gives its files are ours.
        NameCase{".cellfont-partial-abc", false}, NameCase{".cellfont-partial-oKEXHlx", false},
        NameCase{".cellfont-partial-123456789", false}, NameCase{".cellfont-partial-7", false},
        NameCase{".cellfont-partial-", false}, NameCase{".cellfont-partial-1234567890", false},
        NameCase{".cellfont-partial-oKEXHl.png", false},
        NameCase{".cellfont-partial-oK-XHl", false},
        NameCase{".cellfont-partial-\xC3\xA4KEXHl", false},
        NameCase{"cellfont-partial-oKEXHl", false}, NameCase{".Cellfont-partial-oKEXHl", false},
        NameCase{"x.cellfont-partial-oKEXHl", false}, NameCase{"175_proggytiny.txt", false}),
    [](const auto& info) { return testing::CaseName(info.index, info.param.name); });

// What a folder entry is, for the sweep.
enum class Kind { kFile, kLockedFile, kFolder, kSymlink, kFifo };

// One thing to put in the folder, and whether the sweep must leave it there.
struct Entry {
  std::string name;
  Kind kind;
  bool kept;
};

// A writer that is still alive: it holds its temporary file locked.
class LiveWriter {
 public:
  // A flock lock belongs to the open file description, not to the process, so a lock taken here
  // also conflicts with one tried through another open of the same file in this process. That lets
  // the test stand in for a second running program.
  explicit LiveWriter(const fs::path& path)
      : fd_(open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644)) {
    EXPECT_EQ(flock(fd_, LOCK_EX), 0);
  }
  // A copy would close the same descriptor twice and drop the lock early.
  LiveWriter(const LiveWriter&) = delete;
  LiveWriter& operator=(const LiveWriter&) = delete;
  // Closing the only descriptor releases the lock, which is how a writer's death looks to the
  // sweep.
  ~LiveWriter() { close(fd_); }

 private:
  int fd_;
};

// Fills a folder with entries on both sides of a run's start, so that a test can sweep it and
// compare what remains with the entries marked as kept.
class StaleTemporariesTest : public ::testing::Test {
 protected:
  // Makes `entry` in the folder; a locked file's writer lives until the test ends.
  void Make(const Entry& entry) {
    const fs::path path = dir_.path() / entry.name;
    switch (entry.kind) {
      case Kind::kFile:
        std::ofstream(path) << "partial";
        break;
      case Kind::kLockedFile:
        writers_.push_back(std::make_unique<LiveWriter>(path));
        break;
      case Kind::kFolder:
        fs::create_directory(path);
        // Gives the test something to read back, to see that the folder's contents were left alone
        // too.
        std::ofstream(path / "inside") << "kept";
        break;
      case Kind::kSymlink:
        // The target lies outside the swept folder, so a sweep that followed the link would show
        // as damage there.
        fs::create_symlink(precious_, path);
        break;
      case Kind::kFifo:
        // Opening a FIFO can block until its other end is opened, so this entry also shows that
        // the sweep does not hang on one.
        ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
        break;
    }
  }

  // Entries made before and after the run's start, on a clock that file
  // systems read only every few milliseconds.
  std::chrono::system_clock::time_point MakeAroundRunStart(const std::vector<Entry>& before,
                                                           const std::vector<Entry>& after) {
    for (const Entry& entry : before) Make(entry);
    // The pauses on both sides of runStart keep coarse file times from landing on the wrong side
    // of it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto runStart = std::chrono::system_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (const Entry& entry : after) Make(entry);
    return runStart;
  }

  static std::set<std::string> KeptOf(const std::vector<Entry>& before,
                                      const std::vector<Entry>& after) {
    std::set<std::string> kept;
    for (const auto* list : {&before, &after}) {
      for (const Entry& entry : *list) {
        if (entry.kept) kept.insert(entry.name);
      }
    }
    return kept;
  }

  TempDir dir_;
  TempDir elsewhere_;
  // Initialised from elsewhere_, which therefore has to be declared before it.
  fs::path precious_ = elsewhere_.path() / "precious.txt";
  // Declared last and so destroyed first: the locked files are closed before their folder goes.
  std::vector<std::unique_ptr<LiveWriter>> writers_;
};

TEST_F(StaleTemporariesTest, RemovesOnlyOurOldFilesThatNoWriterHolds) {
  std::ofstream(precious_) << "the user's";
  // LiveOn, Folder, Link12 and Fifo12 are six letters or digits each, so their names pass as
  // temporary ones. Only the lock or the kind of entry can save them.
  const std::vector<Entry> before = {
      {".cellfont-partial-oKEXHl", Kind::kFile, false},
      {".cellfont-partial-123456", Kind::kFile, false},
      {".cellfont-partial-abc", Kind::kFile, true},
      {".cellfont-partial-123456789", Kind::kFile, true},
      {".cellfont-partial-LiveOn", Kind::kLockedFile, true},
      {".cellfont-partial-Folder", Kind::kFolder, true},
      {".cellfont-partial-Link12", Kind::kSymlink, true},
      {".cellfont-partial-Fifo12", Kind::kFifo, true},
      {".cellfont-partial-", Kind::kFile, true},
      {".cellfont-partial-oKEXHl.png", Kind::kFile, true},
      {".cellfont-partial-1234567890", Kind::kFile, true},
      {"cellfont-partial-abcdef", Kind::kFile, true},
      {".cellfont-Partial-abcdef", Kind::kFile, true},
      {"175_proggytiny.txt", Kind::kFile, true},
  };
  // Well named, unlocked and a plain file: only its time, after the run's start, keeps it.
  const std::vector<Entry> after = {
      {".cellfont-partial-Newer1", Kind::kFile, true},
  };
  const auto runStart = MakeAroundRunStart(before, after);

  RemoveStaleTemporaries(dir_.path().string(), runStart);

  EXPECT_EQ(FolderEntries(dir_.path()), KeptOf(before, after));
  EXPECT_EQ(ReadFile(precious_), "the user's");
  EXPECT_EQ(ReadFile(dir_.path() / ".cellfont-partial-Folder/inside"), "kept");
}

TEST_F(StaleTemporariesTest, RemovesALeftoverOnceItsWriterIsGone) {
  // The kept mark holds for the first sweep only, while the writer has its lock.
  const std::vector<Entry> before = {{".cellfont-partial-Writer", Kind::kLockedFile, true}};
  const auto runStart = MakeAroundRunStart(before, {});
  RemoveStaleTemporaries(dir_.path().string(), runStart);
  EXPECT_EQ(FolderEntries(dir_.path()), KeptOf(before, {}));

  // Nothing but the lock changes between the two sweeps: the file, its time and runStart stay the
  // same.
  writers_.clear();
  RemoveStaleTemporaries(dir_.path().string(), runStart);
  EXPECT_TRUE(fs::is_empty(dir_.path()));
}

// A process killed while it writes a result file leaves nothing behind: no
// partial file under the result's name, and no temporary file either.
TEST(AtomicFileTest, AProcessKilledWhileWritingLeavesNothing) {
  TempDir dir;
  const fs::path path = dir.path() / "312_foo.txt";
  // The child sends one byte through this pipe when its data is written, so the kill cannot come
  // before there is a partial file to leave behind.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    AtomicFile file(path.string());
    std::string error;
    // _exit skips the exit handlers and buffered output the child inherited from the test program.
    if (!file.Open(error) || !file.Write(std::string(100000, '7'), error)) _exit(1);
    // Moves what stdio still buffers into the file, so that the process dies with data really
    // written.
    std::fflush(file.stream());
    (void)!write(ready[1], "w", 1);
    // Holds the file open and uncommitted until the signal comes.
    pause();
    _exit(0);
  }
  char signal = 0;
  ASSERT_EQ(read(ready[0], &signal, 1), 1);
  // SIGKILL cannot be caught, so no destructor or handler in the child gets to clean up.
  kill(child, SIGKILL);
  int status = 0;
  // Waits until the child is gone, so the folder is looked at only after its files are closed.
  waitpid(child, &status, 0);
  close(ready[0]);
  close(ready[1]);
  // Tells a death by signal from an early _exit(1), after which an empty folder would prove
  // nothing.
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(AtomicFileTest, ReplacesAnEarlierFileOnlyWhenCommitted) {
  TempDir dir;
  const fs::path path = dir.path() / "312_foo.txt";
  std::ofstream(path) << "earlier";
  std::string error;
  {
    // Leaves the block with neither Close nor Commit, so its destructor has to drop the
    // half-written data.
    AtomicFile abandoned(path.string());
    ASSERT_TRUE(abandoned.Open(error) && abandoned.Write("half", error)) << error;
  }
  EXPECT_EQ(ReadFile(path), "earlier");
  AtomicFile file(path.string());
  // The steps run in this order and stop at the first failure, whose message is then in error.
  ASSERT_TRUE(file.Open(error) && file.Write("later", error) && file.Close(error) &&
              file.Commit(error))
      << error;
  EXPECT_EQ(ReadFile(path), "later");
  // Neither the abandoned file nor the committed one may leave a temporary name beside the result.
  EXPECT_EQ(FolderEntries(dir.path()), std::set<std::string>{"312_foo.txt"});
}

}  // namespace
}  // namespace cellfont
