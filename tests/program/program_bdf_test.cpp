// The BDF fonts of real runs, read by the programs people read them with:
// FreeType reads each .bdf, and the .pcf, .otb and .psf that the README's
// commands make of it, and every glyph must be its atlas cell, pixel for pixel,
// at the width table's advance on the descriptor's baseline.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "batch/geometry.h"
#include "support/bitmap_font_reader.h"
#include "support/png_reader.h"
#include "support/program_runner.h"
#include "support/readme_commands.h"
#include "support/test_support.h"

namespace cellfont {
namespace {

namespace fs = std::filesystem;
using testing::CellPicture;
using testing::CellPixels;
using testing::FreeTypeBitmapFont;
using testing::ProgramRun;
using testing::TempDir;

// The fonts of a run, under names that test what each format must carry.
const std::map<std::string, std::string> kFonts = {
    {"ProggyTiny.ttf", testing::kProggyTiny},
    {"TerminusTTF-4.46.0.ttf", testing::kTerminus},
    {"misaki_gothic.ttf", testing::kMisakiGothic},
    {"it's<b>&amp;\"q\".ttf", testing::kProggyTiny},
    {"caf\xC3\xA9 \xFF\xFE.ttf", testing::kTerminus},
};

std::vector<int> WidthsFrom(const std::string& line) {
  std::vector<int> widths;
  std::istringstream stream(line);
  for (std::string field; std::getline(stream, field, ',');) widths.push_back(std::stoi(field));
  return widths;
}

// The value of `key` on the descriptor's line of `tag`.
int DescriptorValue(const std::string& descriptor, const std::string& tag, const std::string& key) {
  std::istringstream lines(descriptor);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(tag + " ", 0) != 0) continue;
    const size_t at = line.find(" " + key + "=");
    if (at != std::string::npos) return std::stoi(line.substr(at + key.size() + 2));
  }
  ADD_FAILURE() << "no " << key << " on the " << tag << " line";
  return -1;
}

// One result of the run: its atlas, widths and descriptor as the program wrote them.
struct Result {
  std::string stem;  // the name without extension
  testing::DecodedPng atlas;
  std::vector<int> widths;  // of every measured code
  int base = 0;             // the descriptor's baseline
};

class ProgramBdfTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TempDir;
    fs::create_directories(folder_->path() / "fonts");
    for (const auto& [name, source] : kFonts)
      fs::copy_file(source, folder_->path() / "fonts" / name);
    run_ = new ProgramRun(testing::RunCellfont(
        {"--fonts", "fonts", "--output", "out", "--headless", "--fnt", "--bdf"}, folder_->path()));
  }
  static void TearDownTestSuite() {
    delete run_;
    delete folder_;
  }

  static fs::path Out() { return folder_->path() / "out"; }

  static std::vector<Result> Results() {
    std::vector<Result> results;
    for (const std::string& name : testing::FolderEntries(Out())) {
      if (!name.ends_with(".png")) continue;
      Result result;
      result.stem = name.substr(0, name.size() - 4);
      result.atlas = testing::DecodePng(Out() / name);
      const std::string widthLine = testing::ReadFile(Out() / (result.stem + ".txt"));
      result.widths = WidthsFrom(widthLine.substr(0, widthLine.find('\r')));
      result.base =
          DescriptorValue(testing::ReadFile(Out() / (result.stem + ".fnt")), "common", "base");
      results.push_back(std::move(result));
    }
    return results;
  }

  // Every cell of `result` is the glyph of its code in `font`, placed by the
  // glyph's own metrics on the descriptor's baseline.
  static void ExpectCellsAsGlyphs(const Result& result, const FreeTypeBitmapFont& font) {
    const Geometry geometry = Geometry::Default();
    ASSERT_EQ(font.error, "");
    ASSERT_TRUE(result.atlas.read);
    int inked = 0;
    for (int index = 0; index < geometry.cellCount; ++index) {
      const int code = geometry.codes[index];
      SCOPED_TRACE("code " + std::to_string(code));
      ASSERT_EQ(font.glyphs.count(code), 1u);
      const testing::CellGlyph& glyph = font.glyphs.at(code);
      const CellPixels cell = testing::AtlasCell(result.atlas, geometry, index);
      EXPECT_EQ(glyph.advance, result.widths.at(index) + 1);
      EXPECT_EQ(glyph.inkOutside, 0);
      EXPECT_EQ(CellPicture(glyph.pixels, geometry.cellWidth),
                CellPicture(cell, geometry.cellWidth));
      inked += std::count(cell.begin(), cell.end(), 1) > 0;
    }
    EXPECT_GT(inked, 90) << "a font of blank cells proves nothing";
  }

  static TempDir* folder_;
  static ProgramRun* run_;
};

TempDir* ProgramBdfTest::folder_ = nullptr;
ProgramRun* ProgramBdfTest::run_ = nullptr;

TEST_F(ProgramBdfTest, EveryResultGetsItsBdf) {
  EXPECT_EQ(run_->exitStatus, 0) << run_->err;
  EXPECT_EQ(run_->err, "");
  const std::vector<Result> results = Results();
  EXPECT_EQ(results.size(), kFonts.size());
  for (const Result& result : results) {
    EXPECT_TRUE(fs::is_regular_file(Out() / (result.stem + ".bdf"))) << result.stem;
  }
}

TEST_F(ProgramBdfTest, FreeTypeReadsEachBdfAsItsAtlasCells) {
  for (const Result& result : Results()) {
    SCOPED_TRACE(result.stem);
    const FreeTypeBitmapFont font =
        testing::ReadWithFreeType(Out() / (result.stem + ".bdf"), 16, 16, result.base);
    ExpectCellsAsGlyphs(result, font);
    EXPECT_EQ(font.ascent, result.base);
    EXPECT_EQ(font.ascent + font.descent, 16);
    EXPECT_EQ(font.glyphs.size(), 144u) << "one glyph for each cell, none for code 176";
    if (result.stem == "175_proggytiny")
      EXPECT_EQ(font.family, "ProggyTinyTT") << "its name table's";
  }
}

// The three conversions, each run as the README gives it, in its own folder.
class ProgramBdfConversionTest : public ProgramBdfTest,
                                 public ::testing::WithParamInterface<std::string> {};

TEST_P(ProgramBdfConversionTest, FreeTypeReadsTheConvertedFontAsTheAtlasCells) {
  const std::string tool = GetParam();
  const std::string extension = tool == "bdftopcf" ? ".pcf" : ".otb";
  for (const Result& result : Results()) {
    SCOPED_TRACE(result.stem);
    const TempDir here;
    fs::copy_file(Out() / (result.stem + ".bdf"), here.path() / (result.stem + ".bdf"));
    const ProgramRun conversion = testing::RunReadmeCommand(tool, result.stem, here.path());
    ASSERT_EQ(conversion.exitStatus, 0) << conversion.err;
    EXPECT_EQ(conversion.err, "") << "a warning";
    EXPECT_EQ(conversion.out, "");
    const FreeTypeBitmapFont font =
        testing::ReadWithFreeType(here.path() / (result.stem + extension), 16, 16, result.base);
    ExpectCellsAsGlyphs(result, font);
    EXPECT_EQ(font.ascent, result.base);
  }
}

INSTANTIATE_TEST_SUITE_P(Tools, ProgramBdfConversionTest,
                         ::testing::Values("bdftopcf", "fonttosfnt"));

// The console's framebuffer takes a 16-wide cell as it is.
TEST_F(ProgramBdfTest, Bdf2psfMakesAConsoleFontOfTheCells) {
  const Geometry geometry = Geometry::Default();
  for (const Result& result : Results()) {
    SCOPED_TRACE(result.stem);
    const TempDir here;
    fs::copy_file(Out() / (result.stem + ".bdf"), here.path() / (result.stem + ".bdf"));
    const ProgramRun conversion = testing::RunReadmeCommand("bdf2psf", result.stem, here.path());
    ASSERT_EQ(conversion.exitStatus, 0) << conversion.err;
    EXPECT_EQ(conversion.err, "") << "a warning";
    const testing::PsfFont psf = testing::ReadPsf(here.path() / (result.stem + ".psf"));
    ASSERT_EQ(psf.error, "");
    EXPECT_EQ(psf.width, 16);
    EXPECT_EQ(psf.height, 16);
    for (int code = ' '; code <= '~'; ++code) {
      ASSERT_EQ(psf.glyphs.count(code), 1u) << "code " << code;
      const int index = geometry.IndexOf(code);
      EXPECT_EQ(CellPicture(psf.glyphs.at(code), 16),
                CellPicture(testing::AtlasCell(result.atlas, geometry, index), 16))
          << "code " << code;
    }
  }
}

// A name no descriptor can carry costs the descriptor alone: the BDF of the
// same font is written and read like any other. A file FreeType cannot read
// is measured with the built-in font, which has no family name: the BDF's
// family is then the base name, kept within its XLFD field.
TEST(ProgramBdfNames, ALineBreakInTheNameLeavesTheBdfWhole) {
  const TempDir here;
  fs::create_directories(here.path() / "fonts");
  std::ofstream(here.path() / "fonts" / "line\nbreak-X.ttf") << "not a font";
  const ProgramRun run = testing::RunCellfont(
      {"--fonts", "fonts", "--output", "out", "--headless", "--fnt", "--bdf"}, here.path());
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_TRUE(run.err.starts_with("cellfont: cannot write ")) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_EQ(
      testing::FolderEntries(here.path() / "out"),
      (std::set<std::string>{"0_line\nbreak-x.bdf", "0_line\nbreak-x.png", "0_line\nbreak-x.txt"}));
  const FreeTypeBitmapFont font =
      testing::ReadWithFreeType(here.path() / "out" / "0_line\nbreak-x.bdf", 16, 16, 16);
  EXPECT_EQ(font.error, "");
  EXPECT_EQ(font.family, "line_break_x");
  EXPECT_EQ(font.ascent + font.descent, 16);
  EXPECT_EQ(font.glyphs.size(), 144u);
}

}  // namespace
}  // namespace cellfont
