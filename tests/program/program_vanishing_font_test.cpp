// A font file that goes between the listing and its reading (renamed or
// deleted meanwhile, here in a recursive run with two jobs) is a font the
// system would not let the program read: one line and no results, never the
// built-in font's results under its name.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "support/program_runner.h"
#include "support/test_support.h"

namespace cellfont {
namespace {

namespace fs = std::filesystem;
using testing::FolderEntries;
using testing::ProgramRun;
using testing::Quoted;
using testing::TempDir;

TEST(VanishingFontTest, AFontGoneBeforeItIsReadFailsAloneWithOneLine) {
  TempDir here;
  const fs::path fonts = here.path() / "fonts";
  fs::create_directories(fonts / "sub");
  fs::copy_file(testing::kProggyTiny, fonts / "ProggyTiny.ttf");
  fs::copy_file(testing::kTerminus, fonts / "sub/Gone.ttf");
  // The fault injection removes the file as the program opens it to read.
  const ProgramRun run =
      testing::RunShell(testing::WithFaults("FAULT_INJECT_VANISH=/sub/Gone.ttf") + " " +
                            Quoted(testing::ProgramPath().string()) +
                            " --fonts fonts --output out --headless -r -j 2 --fnt --bdf",
                        here.path());
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.out, "ProggyTiny.ttf Best 5,9: 175\r\n");
  EXPECT_EQ(run.err,
            "cellfont: cannot measure sub/Gone.ttf: cannot read it: No such file or directory\r\n");
  EXPECT_FALSE(fs::exists(fonts / "sub/Gone.ttf")) << "the fault did not act";
  EXPECT_EQ(FolderEntries(here.path() / "out"),
            (std::set<std::string>{"175_proggytiny.bdf", "175_proggytiny.fnt", "175_proggytiny.png",
                                   "175_proggytiny.txt"}));
}

// A link in the fonts folder to nothing that can be read (its target gone,
// or a loop) names no file: one line with the reason and status 1, never the
// built-in font's results under its name; the fonts beside it are measured.
TEST(VanishingFontTest, ALinkToNothingFailsAloneWithOneLine) {
  struct Case {
    const char* target;  // relative to the fonts folder
    const char* reason;
  };
  for (const Case& c : {Case{"nowhere.ttf", "No such file or directory"},
                        Case{"Link.ttf", "Too many levels of symbolic links"}}) {
    SCOPED_TRACE(c.target);
    TempDir here;
    const fs::path fonts = here.path() / "fonts";
    fs::create_directories(fonts);
    fs::copy_file(testing::kProggyTiny, fonts / "ProggyTiny.ttf");
    fs::create_symlink(c.target, fonts / "Link.ttf");
    const ProgramRun run =
        testing::RunCellfont({"--fonts", "fonts", "--output", "out", "--headless"}, here.path());
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.out, "ProggyTiny.ttf Best 5,9: 175\r\n");
    EXPECT_EQ(run.err, std::string("cellfont: cannot measure Link.ttf: cannot read it: ") +
                           c.reason + "\r\n");
    EXPECT_EQ(FolderEntries(here.path() / "out"),
              (std::set<std::string>{"175_proggytiny.png", "175_proggytiny.txt"}));
  }
}

}  // namespace
}  // namespace cellfont
