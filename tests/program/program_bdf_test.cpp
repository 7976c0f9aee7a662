// The BDF fonts of real runs, read by the programs people read them with:
// FreeType reads each .bdf, and the .pcf, .otb and .psf that the README's
// commands make of it, and every glyph must be its atlas cell, pixel for pixel,
// at the width table's advance on the descriptor's baseline. With the default
// cell and with the console's 8 × 16 and the small displays' 8 × 8.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/geometry_options.h"
#include "batch/geometry.h"
#include "support/bitmap_font_reader.h"
#include "support/case_name.h"
#include "support/freetype_reference.h"
#include "support/png_reader.h"
#include "support/program_runner.h"
#include "support/readme_commands.h"
#include "support/test_support.h"
#include "text/lowercase.h"

namespace cellfont {
namespace {

namespace fs = std::filesystem;
using testing::CellPicture;
using testing::CellPixels;
using testing::FreeTypeBitmapFont;
using testing::ProgramRun;
using testing::TempDir;

// The fonts of every run, under names that test what each format must carry.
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

// One result of a run: its atlas, widths and descriptor as the program wrote them.
struct Result {
  std::string stem;  // the name without extension
  testing::DecodedPng atlas;
  std::vector<int> widths;      // of every measured character
  int base = 0;                 // the descriptor's baseline
  std::map<int, int> xadvance;  // the descriptor's advance of each character
  std::set<int> mapped;         // the codes with cells its source font maps, as FreeType reads it
};

// Which of `codes` the source of the result `stem` ("<fringe>_<name>") maps, asked of FreeType
// apart from the program.
std::set<int> MappedBySource(const std::string& stem, const std::vector<int>& codes) {
  for (const auto& [name, source] : kFonts) {
    if (stem.substr(stem.find('_') + 1) != LowerCaseUtf8(name.substr(0, name.size() - 4))) {
      continue;
    }
    const testing::ReferenceFace face(source, 16);
    std::set<int> mapped;
    for (const int code : codes) {
      if (face.GlyphOf(static_cast<FT_ULong>(code)) != 0) mapped.insert(code);
    }
    return mapped;
  }
  ADD_FAILURE() << "no source font for " << stem;
  return {};
}

// The xadvance of every "char" line of a text descriptor, by id.
std::map<int, int> DescriptorAdvances(const std::string& descriptor) {
  std::map<int, int> advances;
  std::istringstream lines(descriptor);
  for (std::string line; std::getline(lines, line);) {
    const size_t id = line.find(" id="), advance = line.find(" xadvance=");
    if (!line.starts_with("char ") || id == std::string::npos || advance == std::string::npos) {
      continue;
    }
    advances[std::stoi(line.substr(id + 4))] = std::stoi(line.substr(advance + 10));
  }
  return advances;
}

// One run with --fnt --bdf and a cell, made once and shared by the tests of that cell.
struct CellRun {
  std::string cell;
  Geometry geometry;
  TempDir folder;
  ProgramRun run;
  std::vector<Result> results;

  fs::path Out() const { return folder.path() / "out"; }
};

std::vector<Result> ResultsIn(const fs::path& out, const Geometry& geometry) {
  std::vector<Result> results;
  for (const std::string& name : testing::FolderEntries(out)) {
    if (!name.ends_with(".png")) continue;
    Result result;
    result.stem = name.substr(0, name.size() - 4);
    result.atlas = testing::DecodePng(out / name);
    const std::string widthLine = testing::ReadFile(out / (result.stem + ".txt"));
    result.widths = WidthsFrom(widthLine.substr(0, widthLine.find('\r')));
    const std::string descriptor = testing::ReadFile(out / (result.stem + ".fnt"));
    result.base = DescriptorValue(descriptor, "common", "base");
    result.xadvance = DescriptorAdvances(descriptor);
    result.mapped = MappedBySource(
        result.stem, {geometry.codes.begin(), geometry.codes.begin() + geometry.cellCount});
    results.push_back(std::move(result));
  }
  return results;
}

const CellRun& RunWithCell(const std::string& cell) {
  static std::map<std::string, std::unique_ptr<CellRun>> runs;
  std::unique_ptr<CellRun>& run = runs[cell];
  if (run) return *run;
  run = std::make_unique<CellRun>();
  run->cell = cell;
  std::string error;
  if (!GeometryFromOptions({.cell = cell}, run->geometry, error)) ADD_FAILURE() << error;
  fs::create_directories(run->folder.path() / "fonts");
  for (const auto& [name, source] : kFonts) {
    fs::copy_file(source, run->folder.path() / "fonts" / name);
  }
  run->run = testing::RunCellfont(
      {"--fonts", "fonts", "--output", "out", "--headless", "--fnt", "--bdf", "--cell", cell},
      run->folder.path());
  run->results = ResultsIn(run->Out(), run->geometry);
  return *run;
}

class ProgramBdfTest : public ::testing::TestWithParam<std::string> {
 protected:
  const CellRun& cellRun = RunWithCell(GetParam());
  const Geometry& geometry = cellRun.geometry;

  // Every cell of `result` whose character the source font maps is the glyph
  // of its code in `font`, placed by the glyph's own metrics on the
  // descriptor's baseline; a character it lacks is no glyph of `font`, nor of
  // the descriptor.
  void ExpectCellsAsGlyphs(const Result& result, const FreeTypeBitmapFont& font) const {
    ASSERT_EQ(font.error, "");
    ASSERT_TRUE(result.atlas.read);
    int inked = 0;
    for (int index = 0; index < geometry.cellCount; ++index) {
      const int code = geometry.codes[index];
      SCOPED_TRACE("code " + std::to_string(code));
      if (!result.mapped.contains(code)) {
        EXPECT_EQ(font.glyphs.count(code), 0u) << "a character the font lacks";
        EXPECT_EQ(result.xadvance.count(code), 0u) << "a character the font lacks";
        continue;
      }
      ASSERT_EQ(font.glyphs.count(code), 1u);
      const testing::CellGlyph& glyph = font.glyphs.at(code);
      const CellPixels cell = testing::AtlasCell(result.atlas, geometry, index);
      // A cell with ink advances by its width and one; one without, as the
      // font itself does (the test of the spaces checks that figure), alike
      // in every format.
      const bool hasInk = std::count(cell.begin(), cell.end(), 1) > 0;
      if (hasInk) {
        EXPECT_EQ(glyph.advance, result.widths.at(static_cast<size_t>(index)) + 1);
      }
      EXPECT_GE(glyph.advance, 1);
      EXPECT_EQ(glyph.advance, result.xadvance.at(code));
      EXPECT_EQ(glyph.inkOutside, 0);
      EXPECT_EQ(CellPicture(glyph.pixels, geometry.cellWidth),
                CellPicture(cell, geometry.cellWidth));
      inked += hasInk;
    }
    EXPECT_GT(inked, 90) << "a font of blank cells proves nothing";
  }

  FreeTypeBitmapFont Read(const fs::path& path, const Result& result) const {
    return testing::ReadWithFreeType(path, geometry.cellWidth, geometry.cellHeight, result.base);
  }
};

TEST_P(ProgramBdfTest, EveryResultGetsItsBdf) {
  EXPECT_EQ(cellRun.run.exitStatus, 0) << cellRun.run.err;
  EXPECT_EQ(cellRun.run.err, "");
  ASSERT_FALSE(cellRun.results.empty()) << "no font gave results in the " << GetParam() << " cell";
  for (const Result& result : cellRun.results) {
    EXPECT_TRUE(fs::is_regular_file(cellRun.Out() / (result.stem + ".bdf"))) << result.stem;
  }
  const size_t bdfs =
      std::ranges::count_if(testing::FolderEntries(cellRun.Out()),
                            [](const std::string& name) { return name.ends_with(".bdf"); });
  EXPECT_EQ(bdfs, cellRun.results.size());
}

TEST_P(ProgramBdfTest, FreeTypeReadsEachBdfAsItsAtlasCells) {
  for (const Result& result : cellRun.results) {
    SCOPED_TRACE(result.stem);
    const FreeTypeBitmapFont font = Read(cellRun.Out() / (result.stem + ".bdf"), result);
    ExpectCellsAsGlyphs(result, font);
    EXPECT_EQ(font.ascent, result.base);
    EXPECT_EQ(font.ascent + font.descent, geometry.cellHeight);
    EXPECT_EQ(font.glyphs.size(), result.mapped.size())
        << "one glyph for each cell the font maps, none for a character without one";
    EXPECT_LT(result.mapped.size(), geometry.codes.size()) << "a font that lacks none";
    if (result.stem == "175_proggytiny") {
      EXPECT_EQ(font.family, "ProggyTinyTT") << "its name table's";
    }
  }
}

// The conversions, each run as the README gives it, in a folder of its own.
TEST_P(ProgramBdfTest, FreeTypeReadsThePcfOfBdftopcfAsTheAtlasCells) {
  for (const Result& result : cellRun.results) {
    SCOPED_TRACE(result.stem);
    const TempDir here;
    fs::copy_file(cellRun.Out() / (result.stem + ".bdf"), here.path() / (result.stem + ".bdf"));
    const ProgramRun conversion = testing::RunReadmeCommand("bdftopcf", result.stem, here.path());
    ASSERT_EQ(conversion.exitStatus, 0) << conversion.err;
    EXPECT_EQ(conversion.err + conversion.out, "") << "a warning";
    const FreeTypeBitmapFont font = Read(here.path() / (result.stem + ".pcf"), result);
    ExpectCellsAsGlyphs(result, font);
    EXPECT_EQ(font.ascent, result.base);
  }
}

TEST_P(ProgramBdfTest, FreeTypeReadsTheOtbOfFonttosfntAsTheAtlasCells) {
  for (const Result& result : cellRun.results) {
    SCOPED_TRACE(result.stem);
    const TempDir here;
    fs::copy_file(cellRun.Out() / (result.stem + ".bdf"), here.path() / (result.stem + ".bdf"));
    const ProgramRun conversion = testing::RunReadmeCommand("fonttosfnt", result.stem, here.path());
    ASSERT_EQ(conversion.exitStatus, 0) << conversion.err;
    EXPECT_EQ(conversion.err + conversion.out, "") << "a warning";
    const FreeTypeBitmapFont font = Read(here.path() / (result.stem + ".otb"), result);
    ExpectCellsAsGlyphs(result, font);
    EXPECT_EQ(font.ascent, result.base);
  }
}

// The console takes a cell as it is: 8 pixels wide in text mode, any width
// up to 32 on a framebuffer.
TEST_P(ProgramBdfTest, Bdf2psfMakesAConsoleFontOfTheCells) {
  for (const Result& result : cellRun.results) {
    SCOPED_TRACE(result.stem);
    const TempDir here;
    fs::copy_file(cellRun.Out() / (result.stem + ".bdf"), here.path() / (result.stem + ".bdf"));
    const ProgramRun conversion = testing::RunReadmeCommand("bdf2psf", result.stem, here.path());
    ASSERT_EQ(conversion.exitStatus, 0) << conversion.err;
    EXPECT_EQ(conversion.err + conversion.out, "") << "a warning";
    const testing::PsfFont psf = testing::ReadPsf(here.path() / (result.stem + ".psf"));
    ASSERT_EQ(psf.error, "");
    EXPECT_EQ(psf.width, geometry.cellWidth);
    EXPECT_EQ(psf.height, geometry.cellHeight);
    for (int code = ' '; code <= '~'; ++code) {
      ASSERT_EQ(psf.glyphs.count(code), 1u) << "code " << code;
      const CellPixels cell = testing::AtlasCell(result.atlas, geometry, geometry.IndexOf(code));
      EXPECT_EQ(CellPicture(psf.glyphs.at(code), psf.width), CellPicture(cell, geometry.cellWidth))
          << "code " << code;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cells, ProgramBdfTest, ::testing::Values("16x16", "8x16", "8x8"),
                         [](const auto& info) {
                           return testing::CaseName(info.index, std::string(info.param));
                         });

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
  // One line says the file is no font, one that the descriptor cannot name the atlas.
  EXPECT_TRUE(run.err.starts_with("cellfont: line\\x0Abreak-X.ttf: not a font")) << run.err;
  EXPECT_NE(run.err.find("\ncellfont: cannot write "), std::string::npos) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << run.err;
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
