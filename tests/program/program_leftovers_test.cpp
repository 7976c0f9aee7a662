// A run killed while it puts a result in place leaves nothing under a name
// the user did not ask for once the next run into that folder is done, with
// unnamed files and without them. The preloaded fault injection library holds
// the run inside its first rename (where the test kills it) and, when asked,
// refuses unnamed files as some file systems do.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/program_runner.h"
#include "support/test_support.h"

namespace cellfont {
namespace {

namespace fs = std::filesystem;
using testing::FolderEntries;
using testing::ProgramRun;
using testing::Quoted;
using testing::ReadFile;
using testing::RunShell;
using testing::TempDir;

const std::vector<std::string> kArgs = {"--fonts", "fonts", "--output",
                                        "output",  "--fnt", "--preview"};

// Shell commands that preload the fault injection library with `switches`
// ("NAME=value ..."); AddressSanitizer is told it need not come first.

std::string CommandLine() {
  std::string command = Quoted(testing::ProgramPath().string());
  for (const std::string& arg : kArgs) command.append(1, ' ').append(Quoted(arg));
  return command;
}

// Every file of a folder with its bytes.
std::map<std::string, std::string> Contents(const fs::path& folder) {
  std::map<std::string, std::string> contents;
  for (const std::string& name : FolderEntries(folder)) contents[name] = ReadFile(folder / name);
  return contents;
}

// The folder holds exactly the given files, byte for byte.
void ExpectSameFiles(const fs::path& folder, const std::map<std::string, std::string>& expected) {
  std::set<std::string> names;
  for (const auto& [name, bytes] : expected) names.insert(name);
  EXPECT_EQ(FolderEntries(folder), names);
  for (const auto& [name, bytes] : expected) {
    EXPECT_TRUE(ReadFile(folder / name) == bytes) << name << " differs";
  }
}

// Waits until `note` has a line: the program is inside the delayed rename.
bool AwaitNote(const fs::path& note) {
  for (int waited = 0; waited < 60000; waited += 10) {
    if (!ReadFile(note).empty()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

struct FaultCase {
  const char* name;
  const char* switches;  // besides the rename delay
};

void PrintTo(const FaultCase& fault, std::ostream* out) { *out << fault.name; }

class KilledRunTest : public ::testing::TestWithParam<FaultCase> {
 protected:
  void SetUp() override {
    fs::create_directory(here_.path() / "fonts");
    fs::create_directory(output_);
    fs::copy_file(testing::kProggyTiny, here_.path() / "fonts/ProggyTiny.ttf");
  }

  ProgramRun Run(const std::string& shellPrefix = "") {
    return RunShell(std::string(shellPrefix).append(1, ' ').append(CommandLine()), here_.path());
  }

  // Starts a run that waits in its first rename, and kills it there.
  int KillInFirstRename() {
    const fs::path note = here_.path() / "note";
    const std::string faults = testing::WithFaults(std::string(GetParam().switches) +
                                                   " FAULT_INJECT_RENAME_DELAY_MS=60000"
                                                   " FAULT_INJECT_RENAME_NOTE=" +
                                                   Quoted(note.string()));
    const pid_t pid = testing::StartCellfont(kArgs, here_.path(), here_.path() / "stdout",
                                             here_.path() / "stderr", faults);
    EXPECT_TRUE(AwaitNote(note)) << "the run never came to a rename";
    kill(pid, SIGKILL);
    return testing::WaitForExit(pid);
  }

  TempDir here_;
  fs::path output_ = here_.path() / "output";
};

TEST_P(KilledRunTest, TheNextRunLeavesOnlyWholeResults) {
  const ProgramRun first = Run();
  ASSERT_EQ(first.exitStatus, 0) << first.err;
  const auto results = Contents(output_);
  ASSERT_EQ(results.size(), 4u);  // .png, .txt, .fnt, index.html

  ASSERT_EQ(KillInFirstRename(), 128 + SIGKILL);
  ASSERT_GT(FolderEntries(output_).size(), results.size()) << "the kill left nothing to clean";

  // File systems stamp changes with a clock read every few milliseconds.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const ProgramRun next = Run();
  EXPECT_EQ(next.exitStatus, 0) << next.err;
  ExpectSameFiles(output_, results);
}

TEST_P(KilledRunTest, ARunThatIsNotKilledWritesTheSameFiles) {
  const ProgramRun plain = Run();
  ASSERT_EQ(plain.exitStatus, 0) << plain.err;
  const auto results = Contents(output_);
  fs::remove_all(output_);
  fs::create_directory(output_);

  const ProgramRun faulted = Run(testing::WithFaults(GetParam().switches));
  EXPECT_EQ(faulted.exitStatus, 0) << faulted.err;
  EXPECT_EQ(faulted.out, plain.out);
  ExpectSameFiles(output_, results);
}

INSTANTIATE_TEST_SUITE_P(FileSystems, KilledRunTest,
                         ::testing::Values(FaultCase{"UnnamedFiles", ""},
                                           FaultCase{"NoUnnamedFiles",
                                                     "FAULT_INJECT_NO_TMPFILE=1"}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace cellfont
