// The output folder as users' trees meet it: a recursive run writes nothing
// through a link that took the place of one of its sub-folders, never walks
// its own output folder when that lies inside the fonts folder, and a run
// that cannot list its fonts does not make it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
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
using testing::RunCellfont;
using testing::TempDir;

// Every file below `folder` (its path below it) with its bytes; a link is
// noted by where it leads and not followed.
std::map<std::string, std::string> Tree(const fs::path& folder) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string below = fs::relative(entry.path(), folder).string();
    if (entry.is_symlink()) {
      tree[below] = "-> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      tree[below] = ReadFile(entry.path());
    }
  }
  return tree;
}

std::set<std::string> NamesOf(const std::map<std::string, std::string>& tree) {
  std::set<std::string> names;
  for (const auto& [name, bytes] : tree) names.insert(name);
  return names;
}

// The lines of a run's output, whatever their order.
std::set<std::string> LinesOf(const std::string& text) {
  std::set<std::string> lines;
  for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
    lines.insert(text.substr(at, end - at));
  }
  return lines;
}

// The lines of a run's standard error but those that are `line`.
std::string WithoutLine(const std::string& err, const std::string& line) {
  std::string kept;
  for (size_t at = 0; at < err.size();) {
    const size_t end = err.find("\r\n", at);
    const std::string one = err.substr(at, end == std::string::npos ? end : end + 2 - at);
    if (one != line + "\r\n") kept += one;
    at = end == std::string::npos ? err.size() : end + 2;
  }
  return kept;
}

class OutputFolderTest : public ::testing::Test {
 protected:
  OutputFolderTest() {
    fs::create_directories(fonts_ / "sub");
    fs::copy_file(testing::kProggyTiny, fonts_ / "sub/ProggyTiny.ttf");
    fs::copy_file(testing::kTerminus, fonts_ / "TerminusTTF-4.46.0.ttf");
  }

  TempDir here_;
  fs::path fonts_ = here_.path() / "fonts";
};

// After a run made out/sub, a link put in its place must not lead the next
// run's files (the exports' too) into the folder it points to: that font gets
// one line and no files, the link and what it points to stay as they were,
// and the other fonts get their results.
TEST_F(OutputFolderTest, ALinkInPlaceOfAResultFolderIsNeverWrittenThrough) {
  const std::vector<std::string> args = {"--fonts", "fonts", "--output", "out", "-r",
                                         "--fnt",   "--bdf", "-j",       "1"};
  const ProgramRun first = RunCellfont(args, here_.path());
  ASSERT_EQ(first.exitStatus, 0) << first.err;
  ASSERT_EQ(FolderEntries(here_.path() / "out/sub"),
            (std::set<std::string>{"175_proggytiny.bdf", "175_proggytiny.fnt", "175_proggytiny.png",
                                   "175_proggytiny.txt"}));

  const fs::path elsewhere = here_.path() / "elsewhere";
  fs::create_directory(elsewhere);
  std::ofstream(elsewhere / "mine.txt") << "the user's";
  fs::remove_all(here_.path() / "out/sub");
  fs::create_directory_symlink("../elsewhere", here_.path() / "out/sub");
  const auto before = Tree(here_.path() / "out");

  const ProgramRun next = RunCellfont(args, here_.path());
  EXPECT_EQ(next.exitStatus, 1);
  EXPECT_EQ(next.err,
            "cellfont: cannot make the folder out/sub: a symbolic link is in its place\r\n");
  EXPECT_EQ(FolderEntries(elsewhere), std::set<std::string>{"mine.txt"});
  EXPECT_EQ(ReadFile(elsewhere / "mine.txt"), "the user's");
  EXPECT_TRUE(fs::is_symlink(here_.path() / "out/sub"));
  const auto after = Tree(here_.path() / "out");
  EXPECT_EQ(NamesOf(after), NamesOf(before));
  EXPECT_TRUE(after == before) << "the top font's results are the same again";
}

// An output folder inside the fonts folder is left out of the walk, which the
// trace says, so its results are never taken as fonts: every run gives the
// same reports and the same files, even when every name is taken.
TEST_F(OutputFolderTest, AnOutputFolderInsideTheFontsFolderIsNeverWalked) {
  const std::vector<std::string> args = {"--fonts", "fonts", "--output", "fonts/out",
                                         "-r",      "--bdf", "--fnt",    "--include",
                                         "*",       "-v",    "-j",       "2"};
  const std::string note = "out: not walked: the output folder";
  std::vector<ProgramRun> runs;
  std::vector<std::map<std::string, std::string>> trees;
  for (int round = 0; round < 3; ++round) {
    runs.push_back(RunCellfont(args, here_.path()));
    trees.push_back(Tree(fonts_ / "out"));
  }
  ASSERT_EQ(runs[0].exitStatus, 0) << runs[0].err;
  EXPECT_EQ(LinesOf(runs[0].out), (std::set<std::string>{"TerminusTTF-4.46.0.ttf Best 5,11: 0",
                                                         "sub/ProggyTiny.ttf Best 5,9: 175"}));
  for (int round = 1; round < 3; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(runs[round].exitStatus, 0);
    EXPECT_EQ(runs[round].out, runs[0].out);
    EXPECT_EQ(NamesOf(trees[round]), NamesOf(trees[0]));
    EXPECT_TRUE(trees[round] == trees[0]) << "a result's bytes changed";
    // The first run made the folder only after the walk; the later ones meet it.
    EXPECT_NE(runs[round].err.find(note + "\r\n"), std::string::npos) << runs[round].err;
    EXPECT_EQ(WithoutLine(runs[round].err, note), runs[0].err);
  }
  EXPECT_EQ(trees[0].size(), 8u);
  // Without the trace, nothing is said of it.
  std::vector<std::string> quiet = args;
  std::erase(quiet, "-v");
  const ProgramRun plain = RunCellfont(quiet, here_.path());
  EXPECT_EQ(plain.exitStatus, 0);
  EXPECT_EQ(plain.err, "");
  EXPECT_EQ(LinesOf(plain.out), LinesOf(runs[0].out));
}

// A fonts folder that is there but cannot be listed writes nothing: not even
// the output folder the command line names is made.
TEST_F(OutputFolderTest, ARunThatCannotListItsFontsMakesNoOutputFolder) {
  // Another user must reach the folders, just not list the fonts.
  const fs::perms reachable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec;
  fs::permissions(here_.path(), reachable | fs::perms::others_write);
  fs::permissions(fonts_, fs::perms::owner_all);
  // Root may list any folder: the run is then another user's.
  const std::string asAnotherUser =
      geteuid() == 0 ? "exec setpriv --reuid=65534 --regid=65534 --clear-groups" : "";
  const ProgramRun run =
      testing::RunShell(asAnotherUser + " " + Quoted(testing::ProgramPath().string()) +
                            " --fonts fonts --output fresh --headless --preview -r",
                        here_.path());
  fs::permissions(fonts_, reachable);
  fs::permissions(here_.path(), reachable);
  EXPECT_EQ(run.exitStatus, 1) << run.err;
  EXPECT_EQ(run.err, "cellfont: fonts: cannot list the fonts folder: Permission denied\r\n");
  EXPECT_FALSE(fs::exists(here_.path() / "fresh"));
}

}  // namespace
}  // namespace cellfont
