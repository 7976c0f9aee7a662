// Reading a font file: what holds bytes to try, what is no font file at all,
// what is a failure of the system; and the buffer kept from one file to the next.

#include "imagefont/font_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace cellfont {
namespace {

namespace fs = std::filesystem;
using Status = FontFileRead::Status;
using testing::ReadFile;
using testing::TempDir;

FontBytes BytesOf(const fs::path& path) {
  const std::string data = ReadFile(path);
  return {data.begin(), data.end()};
}

struct ReadCase {
  const char* what;
  // Makes the entry to read in the folder; returns its path.
  std::function<fs::path(const fs::path& folder)> make;
  Status status;
};

const ReadCase kReadCases[] = {
    {"a font",
     [](const fs::path& folder) {
       fs::copy_file(testing::kProggyTiny, folder / "font.ttf");
       return folder / "font.ttf";
     },
     Status::kRead},
    // FreeType, not the reader, tells bytes that are no font.
    {"a text file",
     [](const fs::path& folder) {
       std::ofstream(folder / "notes.ttf") << "not a font";
       return folder / "notes.ttf";
     },
     Status::kRead},
    {"an empty file",
     [](const fs::path& folder) {
       std::ofstream{folder / "empty.ttf"};
       return folder / "empty.ttf";
     },
     Status::kNotAFontFile},
    {"a missing file", [](const fs::path& folder) { return folder / "missing.ttf"; },
     Status::kNotAFontFile},
    {"a dangling link",
     [](const fs::path& folder) {
       fs::create_symlink(folder / "nowhere.ttf", folder / "dangling.ttf");
       return folder / "dangling.ttf";
     },
     Status::kNotAFontFile},
    {"a link to itself",
     [](const fs::path& folder) {
       fs::create_symlink(folder / "loop.ttf", folder / "loop.ttf");
       return folder / "loop.ttf";
     },
     Status::kNotAFontFile},
    {"a folder",
     [](const fs::path& folder) {
       fs::create_directory(folder / "folder.ttf");
       return folder / "folder.ttf";
     },
     Status::kNotAFontFile},
    {"a FIFO",
     [](const fs::path& folder) {
       EXPECT_EQ(mkfifo((folder / "fifo.ttf").c_str(), 0600), 0);
       return folder / "fifo.ttf";
     },
     Status::kNotAFontFile},
    {"a path through a file",
     [](const fs::path& folder) {
       std::ofstream(folder / "file") << "x";
       return folder / "file" / "font.ttf";
     },
     Status::kNotAFontFile},
    {"an empty path", [](const fs::path&) { return fs::path(); }, Status::kNotAFontFile},
};

TEST(FontFile, TellsBytesToTryFromNoFontFile) {
  for (const ReadCase& c : kReadCases) {
    SCOPED_TRACE(c.what);
    const TempDir dir;
    const fs::path path = c.make(dir.path());
    FontBytes bytes = {1, 2, 3};  // whatever a previous file left
    const FontFileRead read = ReadFontFile(path.string(), bytes);
    EXPECT_EQ(read.status, c.status);
    EXPECT_EQ(read.error, 0);
    if (c.status == Status::kRead) {
      EXPECT_EQ(bytes, BytesOf(path));
    } else {
      EXPECT_TRUE(bytes.empty());
    }
  }
}

// While alive, every further file descriptor the process asks for is refused
// with EMFILE, as in a process that has run out of them.
class NoFileDescriptorsLeft {
 public:
  NoFileDescriptorsLeft() {
    getrlimit(RLIMIT_NOFILE, &previous_);
    rlimit lowered = previous_;
    lowered.rlim_cur = kLimit;
    EXPECT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    for (int fd; (fd = dup(STDERR_FILENO)) >= 0;) taken_.push_back(fd);
    EXPECT_EQ(errno, EMFILE);
  }
  ~NoFileDescriptorsLeft() {
    for (const int fd : taken_) close(fd);
    setrlimit(RLIMIT_NOFILE, &previous_);
  }
  NoFileDescriptorsLeft(const NoFileDescriptorsLeft&) = delete;
  NoFileDescriptorsLeft& operator=(const NoFileDescriptorsLeft&) = delete;

 private:
  static constexpr rlim_t kLimit = 64;
  rlimit previous_{};
  std::vector<int> taken_;
};

TEST(FontFile, AFailureOfTheSystemIsNoVerdictOnTheFile) {
  FontBytes bytes;
  {
    const NoFileDescriptorsLeft exhausted;
    const FontFileRead read = ReadFontFile(testing::kProggyTiny, bytes);
    EXPECT_EQ(read.status, Status::kSystemError);
    EXPECT_EQ(read.error, EMFILE);
    EXPECT_TRUE(bytes.empty());
    const FontFileRead streamed =
        ReadFontStream("file::" + std::string(testing::kProggyTiny), bytes);
    EXPECT_EQ(streamed.status, Status::kSystemError);
    EXPECT_EQ(streamed.error, EMFILE);
  }
  EXPECT_TRUE(ReadFontFile(testing::kProggyTiny, bytes).IsRead());
}

TEST(FontFile, ReadsIntoTheSameMemoryUntilAFileIsLarger) {
  FontBytes bytes;
  ASSERT_TRUE(ReadFontFile(testing::kDejaVuSans, bytes).IsRead());
  const uint8_t* const memory = bytes.data();
  const size_t capacity = bytes.capacity();

  // Smaller files, and files that are no font file, take the same memory.
  for (const fs::path& path : {fs::path(testing::kProggyTiny), fs::path("/nonexistent.ttf"),
                               fs::path(testing::kTerminus), fs::path(testing::kDejaVuSans)}) {
    SCOPED_TRACE(path);
    const FontFileRead read = ReadFontFile(path.string(), bytes);
    EXPECT_EQ(bytes.capacity(), capacity);
    if (read.IsRead()) {
      EXPECT_EQ(bytes.data(), memory);
      EXPECT_EQ(bytes, BytesOf(path));
    }
  }

  // A larger file gets memory of its size.
  ASSERT_GT(fs::file_size(testing::kMisakiGothic), capacity);
  ASSERT_TRUE(ReadFontFile(testing::kMisakiGothic, bytes).IsRead());
  EXPECT_EQ(bytes, BytesOf(testing::kMisakiGothic));
}

}  // namespace
}  // namespace cellfont
