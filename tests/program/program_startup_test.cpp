/*
 * Runs the cellfont program as a process and checks which folders it uses and what it does when
 * there is no font to measure. Each test lays out a temporary home folder, hands it to
 * RunProgramIn, and then compares the exit status, both output streams and the files left in the
 * output folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/program_runner.h"
#include "support/test_support.h"

namespace cellfont {
namespace {

namespace fs = std::filesystem;

TEST(Program, FindsItsFoldersBesideTheProgramFileWhereverItIsStarted) {
  testing::TempDir home;
  testing::TempDir elsewhere;
  fs::create_directories(home.path() / "fonts");
  fs::create_directories(home.path() / "output");
  fs::copy_file(testing::kTerminus, home.path() / "fonts" / "TerminusTTF-4.46.0.ttf");
  // A folder of the same name where the program is started must not be used.
  fs::create_directories(elsewhere.path() / "fonts");
  fs::create_directories(elsewhere.path() / "output");
  fs::copy_file(testing::kProggyTiny, elsewhere.path() / "fonts" / "ProggyTiny.ttf");

  // The two folders hold different fonts, so the result line shows which one was read:
  // ProggyTiny's name here would mean that the starting folder was used.
  const testing::ProgramRun run = testing::RunProgramIn(home.path(), elsewhere.path());
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.out, "TerminusTTF-4.46.0.ttf Best 5,11: 0\r\n");
  EXPECT_TRUE(fs::exists(home.path() / "output" / "0_terminusttf-4.46.0.txt"));
  EXPECT_TRUE(fs::exists(home.path() / "output" / "0_terminusttf-4.46.0.png"));
  EXPECT_TRUE(fs::is_empty(elsewhere.path() / "output"));
}

// Without fonts the run ends with status 0 and writes nothing; only a missing
// fonts folder gets one line, saying where it was looked for.
TEST(Program, EndsWithStatus0WithoutFontsToProcess) {
  struct Case {
    const char* name;
    void (*layOut)(const fs::path&);
    bool saysWhere;
  };
  const Case cases[] = {
      {"no fonts folder", [](const fs::path&) {}, true},
      {"empty fonts folder", [](const fs::path& home) { fs::create_directory(home / "fonts"); },
       false},
      {"a file named fonts", [](const fs::path& home) { std::ofstream(home / "fonts") << "x"; },
       true},
      {"only other files",
       [](const fs::path& home) {
         fs::create_directory(home / "fonts");
         // A copy of a real font under another extension: passing it over shows that the choice
         // goes by the file's name, not by its content.
         fs::copy_file(testing::kTerminus, home / "fonts" / "terminus.otf");
         std::ofstream(home / "fonts" / "readme.txt") << "x";
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir home;
    // is_empty below throws for a path that does not exist, so the output folder must be there
    // even if the program creates none.
    fs::create_directory(home.path() / "output");
    c.layOut(home.path());
    const testing::ProgramRun run = testing::RunProgramIn(home.path());
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.saysWhere ? "cellfont: no fonts folder in " + home.path().string() +
                                         "; nothing to do (see cellfont --help)\r\n"
                                   : "");
    EXPECT_TRUE(fs::is_empty(home.path() / "output"));
  }
}

}  // namespace
}  // namespace cellfont
