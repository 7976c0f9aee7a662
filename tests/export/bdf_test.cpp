/*
 * Draws made-up fonts in memory, turns them into BDF text and checks that text in two ways: line
 * by line against values worked out here, and through outside readers such as FreeType and the
 * converters that the README names. MadeUpResult fills the atlas and the widths, BdfText writes
 * them out, and ExpectedCell reads the same atlas for the pixels that a reader must give back. The
 * parameterised suites vary the cell, the baseline and the family name; single cases cover
 * spacing, the default character and overlong names.
 */
#include "export/bdf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "export/cell_metrics.h"
#include "support/bitmap_font_reader.h"
#include "support/readme_commands.h"
#include "support/test_support.h"

namespace cellfont {
namespace {

using testing::CellPicture;
using testing::CellPixels;
using testing::FreeTypeBitmapFont;
using testing::ReadPsf;
using testing::ReadWithFreeType;
using testing::TempDir;

// The character codes stay those of the default geometry, so each cell size is tested with the
// same 144 glyphs.
Geometry CellGeometry(int width, int height) {
  Geometry geometry = Geometry::Default();
  geometry.cellWidth = width;
  geometry.cellHeight = height;
  return geometry;
}

// The cells of a made-up font: a pattern that differs from cell to cell and
// reaches the cell's last column and row, within the character's width.
bool PatternInk(const Geometry& geometry, int index, int x, int y) {
  // The width runs from 1 to the full cell and starts again: in an 8-wide cell, index 0 has width
  // 1, index 7 has width 8 and index 8 is back at 1.
  const int width = 1 + index % geometry.cellWidth;
  // The index shifts the pattern: in column 0, index 0 inks rows 0, 4, 8 and so on, index 1 rows
  // 3, 7, 11.
  return x < width && (x * 3 + y * 5 + index) % 4 == 0;
}

// A font whose 'H' stands on row `baseline - 1`; every width is its cell's ink
// reach, as the measurement makes it.
FontResult MadeUpResult(const Geometry& geometry, int baseline) {
  FontResult result;
  result.file = "Made Up.ttf";
  result.familyName = "Made Up";
  result.bestSize = 13;
  result.bestMaxInkX = geometry.cellWidth - 1;
  result.bestMaxInkY = geometry.cellHeight - 1;
  result.bestGrayCount = 42;
  result.atlas =
      std::make_shared<TPixmap>(geometry.atlasWidth(), geometry.atlasHeight(), PF_RGBA8888);
  // One width for each code rather than for each cell, as the last code has a width but no cell.
  result.widths.assign(static_cast<size_t>(geometry.codeCount()), 0);
  for (int index = 0; index < geometry.cellCount; ++index) {
    const int code = geometry.codes[index];
    const bool isH = code == 'H';
    const CellCorner corner = geometry.CellInAtlas(index);
    int reach = 0;
    for (int y = 0; y < geometry.cellHeight; ++y) {
      for (int x = 0; x < geometry.cellWidth; ++x) {
        // The 'H' is a single stroke in column 1 from the top row down to row `baseline - 1`, so
        // its lowest ink fixes where the baseline must be found.
        const bool ink = isH ? (x == 1 && y < baseline) : PatternInk(geometry, index, x, y);
        if (!ink) continue;
        result.atlas->WritePixel(corner.x + x, corner.y + y, 0xFFFFFFFFu);
        // The reach is one past the rightmost inked column, so ink in column 0 alone gives 1.
        reach = std::max(reach, x + 1);
      }
    }
    result.widths[static_cast<size_t>(index)] = reach;
  }
  // The width of the space is set by hand and differs from its ink: the pattern reaches 1 there,
  // the width says 3. A geometry whose codes leave out the space gives a negative index and is
  // skipped.
  if (const int space = geometry.IndexOf(' '); space >= 0) {
    result.widths[static_cast<size_t>(space)] = 3;
  }
  result.widths.back() = 5;  // measured, without a cell
  return result;
}

// Asks IsAtlasInk instead of PatternInk, so that the 'H' needs no case of its own. The pixels run
// row by row from the top, left to right.
CellPixels ExpectedCell(const FontResult& result, const Geometry& geometry, int index) {
  CellPixels pixels;
  for (int y = 0; y < geometry.cellHeight; ++y) {
    for (int x = 0; x < geometry.cellWidth; ++x) {
      pixels.push_back(IsAtlasInk(result, geometry, index, x, y) ? 1 : 0);
    }
  }
  return pixels;
}

// The LF that ends the text yields no empty last element, but a blank line after ENDFONT would,
// and lines.back() would then show it.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// The value after "NAME " on the first line that starts with it.
std::string Field(const std::string& text, const std::string& name) {
  for (const std::string& line : Lines(text)) {
    // Searching back from position 0 can match at the start of the line alone, so SIZE does not
    // find PIXEL_SIZE. The added space keeps FONT from finding FONT_ASCENT.
    if (line.rfind(name + " ", 0) == 0) return line.substr(name.size() + 1);
  }
  // A missing field marks the test as failed but lets it run on with an empty value.
  ADD_FAILURE() << "no " << name << " line";
  return {};
}

// The stream is a temporary that closes at the end of its statement, so the file is complete when
// its path is handed to a reader. Binary mode keeps the bytes as they are.
std::filesystem::path WriteText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// ---------------------------------------------------------------- geometries

struct CellCase {
  int width;
  int height;
  int baseline;  // the row under the 'H'
};

// The members are initialised in the order of their declaration, and each needs the one before it:
// the result is drawn for the geometry, and the text is written from both. Moving one up would use
// a member that is not yet built.
class BdfCellTest : public ::testing::TestWithParam<CellCase> {
 protected:
  Geometry geometry = CellGeometry(GetParam().width, GetParam().height);
  FontResult result = MadeUpResult(geometry, GetParam().baseline);
  std::string text = BdfText(result, geometry, AdvanceRule::kInk);
};

TEST_P(BdfCellTest, DescribesTheCellAndTheBaselineOfTheDescriptor) {
  const CellCase& cell = GetParam();
  // The rows below the baseline: a 16x16 cell with baseline 10 has 6 of them, so its box is "16 16
  // 0 -6". With baseline 16 none are left and the offset is a plain 0.
  const int descent = cell.height - cell.baseline;
  const std::string box = std::to_string(cell.width) + " " + std::to_string(cell.height) + " 0 " +
                          std::to_string(-descent);
  const std::vector<std::string> lines = Lines(text);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "STARTFONT 2.1");
  EXPECT_EQ(lines.back(), "ENDFONT");
  EXPECT_EQ(Field(text, "FONTBOUNDINGBOX"), box);
  EXPECT_EQ(Field(text, "FONT_ASCENT"), std::to_string(cell.baseline));
  EXPECT_EQ(Field(text, "FONT_DESCENT"), std::to_string(descent));
  EXPECT_EQ(Baseline(result, geometry), cell.baseline);
  EXPECT_EQ(Field(text, "PIXEL_SIZE"), "13");
  EXPECT_EQ(Field(text, "SIZE"), "13 72 72");
  // BDF gives this width in tenths of a pixel, so a 16-wide cell has 160.
  EXPECT_EQ(Field(text, "AVERAGE_WIDTH"), std::to_string(10 * cell.width));
  // 63 is the code of '?', which has a cell in this geometry.
  EXPECT_EQ(Field(text, "DEFAULT_CHAR"), "63");
  EXPECT_EQ(Field(text, "SPACING"), "\"P\"");
  EXPECT_EQ(Field(text, "FONT"), "-misc-Made Up-Medium-R-Normal-" + std::to_string(cell.width) +
                                     "x" + std::to_string(cell.height) + "-13-130-72-72-P-" +
                                     std::to_string(10 * cell.width) + "-ISO10646-1");
  EXPECT_EQ(Field(text, "CHARS"), "144");
  // Each glyph is written with the whole cell as its box, not cropped to its ink, hence 144 equal
  // lines.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "BBX " + box), 144);
  // The file ends without a blank line, and every line ends in LF alone.
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(text.find('\r'), std::string::npos);
}

TEST_P(BdfCellTest, GivesEveryCellItsCodeAdvanceAndRowsInCodeOrder) {
  const std::vector<std::string> lines = Lines(text);
  // Rows are padded to whole bytes: 8 pixels take one byte, 12 take two and 24 take three.
  const int rowBytes = (GetParam().width + 7) / 8;
  auto line = std::find(lines.begin(), lines.end(), "CHARS 144");
  ASSERT_NE(line, lines.end());
  for (int index = 0; index < geometry.cellCount; ++index) {
    const int code = geometry.codes[index];
    SCOPED_TRACE("code " + std::to_string(code));
    // `line` stands on the line before the glyph. Seven fixed lines and one for each row follow,
    // which makes 8 + height with the line itself; checking that first keeps the increments below
    // inside the vector.
    ASSERT_GE(lines.end() - line, 8 + GetParam().height);
    char name[32];
    std::snprintf(name, sizeof name, "STARTCHAR uni%04X", static_cast<unsigned>(code));
    EXPECT_EQ(*++line, name);
    EXPECT_EQ(*++line, "ENCODING " + std::to_string(code));
    // By the ink rule, a character advances by its width and one blank column.
    const int advance = result.widths[static_cast<size_t>(index)] + 1;
    // The scalable width is in thousandths of the size, here 13, and adding 6 rounds to the
    // nearest. The space advances 4, and 4006 / 13 gives 308, where 4000 / 13 would be cut to 307.
    EXPECT_EQ(*++line, "SWIDTH " + std::to_string((advance * 1000 + 6) / 13) + " 0");
    EXPECT_EQ(*++line, "DWIDTH " + std::to_string(advance) + " 0");
    ++line;  // BBX, checked above
    EXPECT_EQ(*++line, "BITMAP");
    for (int y = 0; y < GetParam().height; ++y) {
      unsigned long bits = 0;
      // Counts up to the padded width, so the bits right of the cell are zero. The leftmost pixel
      // ends in the highest bit: column 0 alone in a 12-wide row gives 8000.
      for (int x = 0; x < 8 * rowBytes; ++x) {
        bits = bits << 1 | (x < GetParam().width && IsAtlasInk(result, geometry, index, x, y));
      }
      char row[32];
      // Two hexadecimal digits for each byte, with leading zeros kept, as a shorter row would no
      // longer say how wide it is.
      std::snprintf(row, sizeof row, "%0*lX", 2 * rowBytes, bits);
      EXPECT_EQ(*++line, row) << "row " << y;
    }
    EXPECT_EQ(*++line, "ENDCHAR");
  }
  EXPECT_EQ(*++line, "ENDFONT");
}

// FreeType, which terminals, desktops and display toolkits read BDF with.
TEST_P(BdfCellTest, FreeTypeReadsEveryCellPixelForPixel) {
  const TempDir folder;
  const FreeTypeBitmapFont font =
      ReadWithFreeType(WriteText(folder.path() / "made.bdf", text), GetParam().width,
                       GetParam().height, GetParam().baseline);
  ASSERT_EQ(font.error, "");
  EXPECT_EQ(font.family, "Made Up");
  EXPECT_EQ(font.ascent, GetParam().baseline);
  EXPECT_EQ(font.ascent + font.descent, GetParam().height);
  ASSERT_EQ(font.glyphs.size(), 144u) << "code 176 has no cell, hence no glyph";
  for (int index = 0; index < geometry.cellCount; ++index) {
    const int code = geometry.codes[index];
    ASSERT_EQ(font.glyphs.count(code), 1u) << "code " << code;
    const testing::CellGlyph& glyph = font.glyphs.at(code);
    EXPECT_EQ(glyph.advance, result.widths[static_cast<size_t>(index)] + 1) << "code " << code;
    // The pixels compared below cover the cell alone, so ink that a reader puts beyond its edges
    // has to be counted separately.
    EXPECT_EQ(glyph.inkOutside, 0) << "code " << code;
    EXPECT_EQ(CellPicture(glyph.pixels, GetParam().width),
              CellPicture(ExpectedCell(result, geometry, index), GetParam().width))
        << "code " << code;
  }
}

// The widths need one, two and three bytes a row, 12 being the one that ends inside a byte. The
// baselines run from 1, just under the top row, to 16, where nothing is left below.
INSTANTIATE_TEST_SUITE_P(Cells, BdfCellTest,
                         ::testing::Values(CellCase{16, 16, 10}, CellCase{16, 16, 16},
                                           CellCase{8, 16, 12}, CellCase{8, 8, 7},
                                           CellCase{12, 20, 1}, CellCase{24, 24, 20}),
                         [](const auto& info) {
                           // The baseline belongs in the name because 16x16 occurs twice, and
                           // GoogleTest wants names within a suite to differ.
                           return std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height) + "_base" +
                                  std::to_string(info.param.baseline);
                         });

// ---------------------------------------------------------------- the console

struct ConsoleCase {
  int height;
  int baseline;
};

class BdfConsoleTest : public ::testing::TestWithParam<ConsoleCase> {};

// The console's cells are 8 pixels wide: an 8-wide cell becomes a console font
// through the README's command, and each glyph read back from it is its cell.
TEST_P(BdfConsoleTest, Bdf2psfMakesAConsoleFontOfTheCells) {
  const Geometry geometry = CellGeometry(8, GetParam().height);
  const FontResult result = MadeUpResult(geometry, GetParam().baseline);
  const TempDir folder;
  WriteText(folder.path() / "made up.bdf", BdfText(result, geometry, AdvanceRule::kInk));
  const testing::ProgramRun run = testing::RunReadmeCommand("bdf2psf", "made up", folder.path());
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  // Anything on standard error fails the case, so a warning counts as well as an error.
  EXPECT_EQ(run.err, "");
  const testing::PsfFont psf = ReadPsf(folder.path() / "made up.psf");
  ASSERT_EQ(psf.error, "");
  EXPECT_EQ(psf.width, 8);
  EXPECT_EQ(psf.height, GetParam().height);
  // Compares the 95 codes from space to tilde; the other 49 cells are left out here.
  for (int code = ' '; code <= '~'; ++code) {
    ASSERT_EQ(psf.glyphs.count(code), 1u) << "code " << code;
    EXPECT_EQ(CellPicture(psf.glyphs.at(code), 8),
              CellPicture(ExpectedCell(result, geometry, geometry.IndexOf(code)), 8))
        << "code " << code;
  }
}

INSTANTIATE_TEST_SUITE_P(EightWide, BdfConsoleTest,
                         ::testing::Values(ConsoleCase{16, 12}, ConsoleCase{8, 7},
                                           ConsoleCase{8, 8}),
                         [](const auto& info) {
                           return "8x" + std::to_string(info.param.height) + "_base" +
                                  std::to_string(info.param.baseline);
                         });

// ---------------------------------------------------------------- spacing

TEST(BdfTest, SpacingIsCharacterCellWhenEveryAdvanceIsEqual) {
  const Geometry geometry = Geometry::Default();
  FontResult result = MadeUpResult(geometry, 10);
  // Equal advances are enough for "C". Here each is 7 + 1 = 8, half the cell's width of 16.
  result.widths.assign(result.widths.size(), 7);
  EXPECT_EQ(Field(BdfText(result, geometry, AdvanceRule::kInk), "SPACING"), "\"C\"");
  // The average width stays at the cell's 160 tenths and does not follow the advances, which would
  // give 80.
  EXPECT_NE(Field(BdfText(result, geometry, AdvanceRule::kInk), "FONT").find("-C-160-"),
            std::string::npos);

  // The reference stays good because the vector is not resized below, so each change through it
  // shows in the next BdfText.
  int& tilde = result.widths[static_cast<size_t>(geometry.IndexOf('~'))];
  tilde = 6;
  EXPECT_EQ(Field(BdfText(result, geometry, AdvanceRule::kInk), "SPACING"), "\"P\"");
  // The width of the character without a cell has no glyph to space.
  tilde = 7;
  result.widths.back() = 2;
  EXPECT_EQ(Field(BdfText(result, geometry, AdvanceRule::kInk), "SPACING"), "\"C\"");
}

TEST(BdfTest, DefaultCharIsTheFirstCharacterWithoutAQuestionMarkCell) {
  Geometry geometry = Geometry::Default();
  // Drops the 32 codes before '@', the question mark and the space among them, so code 64 comes
  // first.
  geometry.codes.erase(geometry.codes.begin(), geometry.codes.begin() + ('@' - ' '));
  // The last code still goes without a cell, so the count has to be taken again after the erase:
  // 113 codes are left, and 112 cells.
  geometry.cellCount = static_cast<int>(geometry.codes.size()) - 1;
  const FontResult result = MadeUpResult(geometry, 10);
  const std::string text = BdfText(result, geometry, AdvanceRule::kInk);
  EXPECT_EQ(Field(text, "DEFAULT_CHAR"), "64");
  EXPECT_EQ(Field(text, "CHARS"), std::to_string(geometry.cellCount));
}

// ---------------------------------------------------------------- names

struct NameCase {
  std::string family;  // from the name table
  std::string file;
  std::string field;  // in FONT and FAMILY_NAME
};

class BdfNameTest : public ::testing::TestWithParam<NameCase> {};

// In an XLFD name '-' separates the fields, so one inside the family would shift those after it. A
// line break would start a new line in the file, which the line count shows: 144 glyphs of 7 + 16
// lines and 25 others make 3337.
TEST_P(BdfNameTest, KeepsTheFamilyWithinOneXlfdField) {
  const Geometry geometry = Geometry::Default();
  FontResult result = MadeUpResult(geometry, 10);
  result.familyName = GetParam().family;
  result.file = GetParam().file;
  const std::string text = BdfText(result, geometry, AdvanceRule::kInk);
  EXPECT_EQ(Field(text, "FONT"),
            "-misc-" + GetParam().field + "-Medium-R-Normal-16x16-13-130-72-72-P-160-ISO10646-1");
  EXPECT_EQ(Field(text, "FAMILY_NAME"), "\"" + GetParam().field + "\"");
  // Nothing was added: the same lines as a font with a plain name.
  EXPECT_EQ(Lines(text).size(), 4u + 19u + 1u + 144u * (7u + 16u) + 1u);

  // FreeType reads the name back as it is written.
  const TempDir folder;
  const FreeTypeBitmapFont font =
      ReadWithFreeType(WriteText(folder.path() / "name.bdf", text), 16, 16, 10);
  ASSERT_EQ(font.error, "");
  EXPECT_EQ(font.family, GetParam().field);
  EXPECT_EQ(font.glyphs.size(), 144u);
}

// A valid character beyond ASCII becomes one underscore however many bytes it has, while bytes
// that form no character become one each. Names taken from the file are also put in lower case and
// lose their extension, even a doubled one.
INSTANTIATE_TEST_SUITE_P(
    Names, BdfNameTest,
    ::testing::Values(NameCase{"DejaVu Sans Mono", "x.ttf", "DejaVu Sans Mono"},
                      NameCase{"Noto-Sans", "x.ttf", "Noto_Sans"},
                      NameCase{"a?b*c,d\"e", "x.ttf", "a_b_c_d_e"},
                      NameCase{"line\nbreak\rFONT x", "x.ttf", "line_break_FONT x"},
                      NameCase{"tab\tdel\x7F", "x.ttf", "tab_del_"},
                      NameCase{"<b>&amp;'q'", "x.ttf", "<b>&amp;'q'"},
                      NameCase{"\xC3\x84rger \xE7\xBE\x8E", "x.ttf", "_rger _"},
                      NameCase{"bad \xFF\xC3 bytes", "x.ttf", "bad __ bytes"},
                      // Without a family name, the base name of the file.
                      NameCase{"", "Proggy Tiny.TTF", "proggy tiny"},
                      NameCase{"", "say \"hi\"-now.ttf.ttf", "say _hi__now"},
                      NameCase{"", "nl\nENDFONT.ttf", "nl_endfont"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// A family too long for the XLFD is cut so that the FONT name is at most 254
// characters, the longest FreeType opens: every reader then takes the font.
TEST(BdfLongNameTest, ALongFamilyIsCutSoThatEveryReaderOpensTheFont) {
  const Geometry geometry = Geometry::Default();
  const std::string frame = "-Medium-R-Normal-16x16-13-130-72-72-P-160-ISO10646-1";
  // What is left for the family: 254 less 6 for "-misc-" and 52 for the frame is 196.
  const size_t room = 254 - std::string("-misc-").size() - frame.size();
  ASSERT_EQ(room, 196u);
  std::string letters;
  while (letters.size() < 32700) letters += "abcdefghijklmnopqrstuvwxyz";
  // 196 letters still fit whole and 197 is the first length to be cut. The longer ones must come
  // out as the same 196.
  for (const size_t length : {room, room + 1, size_t{1000}, size_t{32700}}) {
    SCOPED_TRACE(length);
    FontResult result = MadeUpResult(geometry, 10);
    result.familyName = letters.substr(0, length);
    const std::string kept = letters.substr(0, std::min(length, room));
    const std::string text = BdfText(result, geometry, AdvanceRule::kInk);
    EXPECT_EQ(Field(text, "FONT"), "-misc-" + kept + frame);
    EXPECT_EQ(Field(text, "FONT").size(), 254u);
    EXPECT_EQ(Field(text, "FAMILY_NAME"), "\"" + kept + "\"");
    // 5 is the length of "FONT ", so no line may be longer than the FONT line at its limit.
    for (const std::string& line : Lines(text)) EXPECT_LE(line.size(), 5u + 254u);

    const TempDir folder;
    const std::string stem = "long " + std::to_string(length);
    const std::filesystem::path bdf = WriteText(folder.path() / (stem + ".bdf"), text);
    const FreeTypeBitmapFont font = ReadWithFreeType(bdf, 16, 16, 10);
    ASSERT_EQ(font.error, "");
    EXPECT_EQ(font.family, kept);
    EXPECT_EQ(font.glyphs.size(), 144u);
    // Debian's converters, as the README runs them, and Pillow.
    for (const char* tool : {"bdftopcf", "fonttosfnt", "bdf2psf"}) {
      const testing::ProgramRun run = testing::RunReadmeCommand(tool, stem, folder.path());
      EXPECT_EQ(run.exitStatus, 0) << tool << ": " << run.err;
      // The converters must be silent on both streams, as a complaint about the long name need not
      // change the exit status.
      EXPECT_EQ(run.err + run.out, "") << tool;
    }
    // Reads the .pcf that bdftopcf left under the same stem, so the name has to survive the
    // conversion too.
    EXPECT_EQ(ReadWithFreeType(folder.path() / (stem + ".pcf"), 16, 16, 10).family, kept);
    // The path goes in as an argument and not as part of the Python text. It is quoted for the
    // shell because the stem holds a space.
    const testing::ProgramRun pillow = testing::RunShell(
        "/usr/bin/python3 -c 'import sys; from PIL import BdfFontFile; "
        "print(len(BdfFontFile.BdfFontFile(open(sys.argv[1], \"rb\")).glyph))' " +
        testing::Quoted(bdf.string()));
    EXPECT_EQ(pillow.exitStatus, 0) << pillow.err;
    EXPECT_NE(pillow.out, "") << pillow.err;
  }
}

}  // namespace
}  // namespace cellfont
