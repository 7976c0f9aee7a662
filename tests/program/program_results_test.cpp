// Runs the built program on Debian's fonts and checks what it leaves in
// "output", on standard output and on standard error.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/png_reader.h"
#include "support/program_runner.h"
#include "support/test_support.h"

namespace cellfont {
namespace {

namespace fs = std::filesystem;
using testing::DecodePng;
using testing::FolderEntries;
using testing::GoldenPath;
using testing::ProgramRun;
using testing::ReadFile;
using testing::RunProgramIn;
using testing::TempDir;

// The lines of a text, each with its CR LF, sorted: the listing order is the system's.
std::vector<std::string> SortedLines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t from = 0; from < text.size();) {
    const size_t end = text.find("\r\n", from);
    const size_t next = end == std::string::npos ? text.size() : end + 2;
    lines.push_back(text.substr(from, next - from));
    from = next;
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

// A program folder with "fonts" holding the given fonts under the given names.
class ProgramFolder {
 public:
  ProgramFolder(const std::vector<std::pair<std::string, fs::path>>& fonts, bool withOutput) {
    fs::create_directory(fonts_);
    for (const auto& [name, source] : fonts) fs::copy_file(source, fonts_ / name);
    if (withOutput) fs::create_directory(output_);
  }

  ProgramRun Run(const std::string& shellPrefix = "") {
    return RunProgramIn(dir_.path(), "/", shellPrefix);
  }
  const fs::path& root() const { return dir_.path(); }
  const fs::path& output() const { return output_; }

 private:
  TempDir dir_;
  fs::path fonts_ = dir_.path() / "fonts";
  fs::path output_ = dir_.path() / "output";
};

// Compares a result file with its golden counterpart: width files byte for
// byte, atlases pixel for pixel.
void ExpectSameResult(const fs::path& made, const std::string& goldenName) {
  const fs::path golden = GoldenPath(goldenName);
  if (golden.extension() == ".txt") {
    EXPECT_EQ(ReadFile(made), ReadFile(golden)) << made;
    return;
  }
  const auto ours = DecodePng(made);
  const auto theirs = DecodePng(golden);
  ASSERT_TRUE(ours.read) << made;
  ASSERT_TRUE(theirs.read) << golden;
  EXPECT_EQ(ours.width, theirs.width);
  EXPECT_EQ(ours.height, theirs.height);
  EXPECT_EQ(ours.colorType, theirs.colorType);
  EXPECT_EQ(ours.bitDepth, theirs.bitDepth);
  EXPECT_TRUE(ours.rows == theirs.rows) << made << " differs from " << golden;
}

TEST(ProgramResultsTest, DemoFontsGiveTheGoldenResults) {
  ProgramFolder folder({{"ProggyTiny.ttf", testing::kProggyTiny},
                        {"TerminusTTF-4.46.0.ttf", testing::kTerminus},
                        {"misaki_gothic.ttf", testing::kMisakiGothic},
                        {"DejaVuSans.ttf", testing::kDejaVuSans}},
                       true);
  const ProgramRun run = folder.Run();
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(SortedLines(run.out), SortedLines(ReadFile(GoldenPath("report-lines.txt"))));

  const std::set<std::string> expected = {"0_terminusttf-4.46.0.png", "0_terminusttf-4.46.0.txt",
                                          "175_proggytiny.png",       "175_proggytiny.txt",
                                          "60_misaki_gothic.png",     "60_misaki_gothic.txt"};
  ASSERT_EQ(FolderEntries(folder.output()), expected);
  for (const std::string& name : expected) ExpectSameResult(folder.output() / name, name);
}

// A run without arguments says of a file that is no font what it did with it,
// in one line on standard error; its results stay those of the built-in font.
TEST(ProgramResultsTest, AFileThatIsNoFontIsNamedOnStandardError) {
  TempDir text;
  std::ofstream(text.path() / "notes.ttf") << "not a font\n";
  ProgramFolder folder(
      {{"ProggyTiny.ttf", testing::kProggyTiny}, {"Notes \x1b.ttf", text.path() / "notes.ttf"}},
      true);
  const ProgramRun run = folder.Run();
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(SortedLines(run.out),
            SortedLines("ProggyTiny.ttf Best 5,9: 175\r\nNotes \\x1B.ttf Best 7,12: 0\r\n"));
  EXPECT_EQ(run.err,
            "cellfont: Notes \\x1B.ttf: not a font FreeType can read; measured with the built-in "
            "font\r\n");
  EXPECT_EQ(FolderEntries(folder.output()),
            (std::set<std::string>{"0_notes \x1b.png", "0_notes \x1b.txt", "175_proggytiny.png",
                                   "175_proggytiny.txt"}));
}

TEST(ProgramResultsTest, FontsWithTheSameStemShareOnePairOfFiles) {
  // Foo.ttf and FOO.TTF are one font: same gray count, same stem; foo.Ttf is
  // another font with another gray count.
  ProgramFolder folder({{"Foo.ttf", testing::kProggyTiny},
                        {"FOO.TTF", testing::kProggyTiny},
                        {"foo.Ttf", testing::kMisakiGothic}},
                       true);
  const ProgramRun run = folder.Run();
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(SortedLines(run.out), SortedLines("Foo.ttf Best 5,9: 175\r\nFOO.TTF Best 5,9: 175\r\n"
                                              "foo.Ttf Best 11,13: 60\r\n"));
  ASSERT_EQ(FolderEntries(folder.output()),
            (std::set<std::string>{"175_foo.png", "175_foo.txt", "60_foo.png", "60_foo.txt"}));
  ExpectSameResult(folder.output() / "175_foo.txt", "175_proggytiny.txt");
  ExpectSameResult(folder.output() / "175_foo.png", "175_proggytiny.png");
  ExpectSameResult(folder.output() / "60_foo.txt", "60_misaki_gothic.txt");
  ExpectSameResult(folder.output() / "60_foo.png", "60_misaki_gothic.png");
}

TEST(ProgramResultsTest, MissingOutputFolderIsReportedWithStatus1) {
  ProgramFolder folder({{"ProggyTiny.ttf", testing::kProggyTiny}}, false);
  const ProgramRun run = folder.Run();
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.out, "ProggyTiny.ttf Best 5,9: 175\r\n");
  EXPECT_EQ(run.err,
            "cellfont: cannot write output/175_proggytiny.txt: No such file or directory\r\n"
            "cellfont: cannot write output/175_proggytiny.png: No such file or directory\r\n");
  EXPECT_FALSE(fs::exists(folder.output()));
}

TEST(ProgramResultsTest, FolderInTheWayOfOneFileKeepsTheOther) {
  ProgramFolder folder({{"ProggyTiny.ttf", testing::kProggyTiny}}, true);
  fs::create_directory(folder.output() / "175_proggytiny.txt");
  const ProgramRun run = folder.Run();
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.out, "ProggyTiny.ttf Best 5,9: 175\r\n");
  EXPECT_EQ(run.err, "cellfont: cannot write output/175_proggytiny.txt: Is a directory\r\n");
  EXPECT_EQ(FolderEntries(folder.output()),
            (std::set<std::string>{"175_proggytiny.png", "175_proggytiny.txt"}));
  EXPECT_TRUE(fs::is_empty(folder.output() / "175_proggytiny.txt"));
  ExpectSameResult(folder.output() / "175_proggytiny.png", "175_proggytiny.png");
}

// A result's files are all of one run or none: where a folder stands in the
// way of the new atlas, the earlier run's descriptor, BDF font and header of
// that result go too, and only the new width file is left beside the folder.
TEST(ProgramResultsTest, AnAtlasThatCannotReplaceTheOldOneTakesTheOldExportsWithIt) {
  ProgramFolder folder({{"ProggyTiny.ttf", testing::kProggyTiny}}, true);
  const std::vector<std::string> args = {"--fonts", "fonts", "--output", "output",
                                         "--fnt",   "--bdf", "--gfx"};
  const ProgramRun first = testing::RunCellfont(args, folder.root());
  ASSERT_EQ(first.exitStatus, 0) << first.err;
  const std::set<std::string> all = {"175_proggytiny.bdf", "175_proggytiny.fnt", "175_proggytiny.h",
                                     "175_proggytiny.png", "175_proggytiny.txt"};
  ASSERT_EQ(FolderEntries(folder.output()), all);
  fs::remove(folder.output() / "175_proggytiny.png");
  fs::create_directories(folder.output() / "175_proggytiny.png" / "in the way");
  fs::remove(folder.output() / "175_proggytiny.txt");

  const ProgramRun second = testing::RunCellfont(args, folder.root());
  EXPECT_EQ(second.exitStatus, 1);
  EXPECT_EQ(second.out, "ProggyTiny.ttf Best 5,9: 175\r\n");
  EXPECT_TRUE(second.err.starts_with("cellfont: cannot write output/175_proggytiny.png: "))
      << second.err;
  EXPECT_EQ(std::count(second.err.begin(), second.err.end(), '\n'), 1) << second.err;
  EXPECT_EQ(FolderEntries(folder.output()),
            (std::set<std::string>{"175_proggytiny.png", "175_proggytiny.txt"}));
  ExpectSameResult(folder.output() / "175_proggytiny.txt", "175_proggytiny.txt");
}

TEST(ProgramResultsTest, FullDeviceEndsTheRunWithoutAPartialAtlas) {
  // Files may grow to 1024 bytes: the width file fits, the atlas does not.
  ProgramFolder folder({{"ProggyTiny.ttf", testing::kProggyTiny}}, true);
  const ProgramRun run = folder.Run("ulimit -f 1;");
  EXPECT_EQ(run.exitStatus, 255);
  EXPECT_EQ(run.out, "ProggyTiny.ttf Best 5,9: 175\r\n");
  EXPECT_EQ(run.err, "Error writing to stream\r\n");
  EXPECT_EQ(FolderEntries(folder.output()), std::set<std::string>{"175_proggytiny.txt"});
  ExpectSameResult(folder.output() / "175_proggytiny.txt", "175_proggytiny.txt");
}

}  // namespace
}  // namespace cellfont
