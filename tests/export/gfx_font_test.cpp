#include "export/gfx_font.h"

// GCC with AddressSanitizer takes members inside std::regex for uninitialised
// (GCC bug 105616); the build without sanitizers keeps the warning.
#if defined(__SANITIZE_ADDRESS__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "batch/atomic_file.h"
#include "export/cell_metrics.h"
#include "support/bitmap_font_reader.h"
#include "support/recording_events.h"
#include "support/test_support.h"
#include "support/written_result.h"

namespace cellfont {
namespace {

using testing::CellPicture;
using testing::CellPixels;
using testing::TempDir;

// Ink in a rectangle of a code's cell, corners inclusive.
struct InkRect {
  int code;
  int left, top, right, bottom;
};

Geometry GeometryOf(int width, int height, std::vector<int> codes, int cellCount) {
  Geometry geometry = Geometry::Default();
  geometry.cellWidth = width;
  geometry.cellHeight = height;
  geometry.codes = std::move(codes);
  geometry.cellCount = cellCount;
  return geometry;
}

// A font result whose cells hold `ink`, each width the cell's ink reach as
// the measurement makes it.
FontResult ResultWithInk(const Geometry& geometry, const std::vector<InkRect>& ink) {
  FontResult result;
  result.file = "Made Up.ttf";
  result.bestSize = 13;
  result.bestMaxInkY = geometry.cellHeight - 1;
  result.bestGrayCount = 7;
  result.atlas =
      std::make_shared<TPixmap>(geometry.atlasWidth(), geometry.atlasHeight(), PF_RGBA8888);
  result.widths.assign(static_cast<size_t>(geometry.codeCount()), 0);
  for (const InkRect& rect : ink) {
    const int index = geometry.IndexOf(rect.code);
    const CellCorner corner = geometry.CellInAtlas(index);
    for (int y = rect.top; y <= rect.bottom; ++y) {
      for (int x = rect.left; x <= rect.right; ++x) {
        result.atlas->WritePixel(corner.x + x, corner.y + y, 0xFFFFFFFFu);
      }
    }
    int& width = result.widths[static_cast<size_t>(index)];
    width = std::max(width, rect.right + 1);
  }
  return result;
}

// Cells that differ from code to code: a pattern within a box that moves
// about the cell, some reaching its edges, every ninth cell blank.
FontResult PatternResult(const Geometry& geometry, int baseline) {
  FontResult result = ResultWithInk(geometry, {{'H', 1, 0, 1, baseline - 1}});
  for (int index = 0; index < geometry.cellCount; ++index) {
    const int code = geometry.codes[index];
    if (code == 'H' || index % 9 == 4) continue;
    const int left = index % 3 == 0 ? 0 : index % geometry.cellWidth / 2;
    const int top = index % 5 == 0 ? 0 : index % geometry.cellHeight / 2;
    const int right = index % 4 == 0 ? geometry.cellWidth - 1 : left + index % 7;
    const int bottom = index % 6 == 0 ? geometry.cellHeight - 1 : top + index % 11;
    const CellCorner corner = geometry.CellInAtlas(index);
    int reach = 0;
    for (int y = top; y <= std::min(bottom, geometry.cellHeight - 1); ++y) {
      for (int x = left; x <= std::min(right, geometry.cellWidth - 1); ++x) {
        // The box's corners always, so that it is the ink box; a pattern within.
        const bool onCorner = (x == left || x == right) && (y == top || y == bottom);
        if (!onCorner && (x * 3 + y * 5 + index) % 4 != 0) continue;
        result.atlas->WritePixel(corner.x + x, corner.y + y, 0xFFFFFFFFu);
        reach = std::max(reach, x + 1);
      }
    }
    result.widths[static_cast<size_t>(index)] = reach;
  }
  if (const int space = geometry.IndexOf(' '); space >= 0) {
    result.widths[static_cast<size_t>(space)] = 3;
  }
  return result;
}

CellPixels AtlasCellOf(const FontResult& result, const Geometry& geometry, int index) {
  CellPixels pixels;
  for (int y = 0; y < geometry.cellHeight; ++y) {
    for (int x = 0; x < geometry.cellWidth; ++x) {
      pixels.push_back(IsAtlasInk(result, geometry, index, x, y) ? 1 : 0);
    }
  }
  return pixels;
}

// Draws `code` as the format's readers do: the cursor at the cell's left
// edge on the baseline, `width` bits to a row from the glyph's offset, the
// bits of one byte most significant first. Ink falling outside the cell is
// counted in `outside`.
CellPixels DrawGlyph(const GfxFont& font, int code, int cellWidth, int cellHeight, int baseline,
                     int& outside) {
  CellPixels pixels(static_cast<size_t>(cellWidth * cellHeight), 0);
  const GfxGlyph& glyph = font.glyphs.at(static_cast<size_t>(code - font.first));
  size_t offset = static_cast<size_t>(glyph.bitmapOffset);
  unsigned bits = 0;
  int bit = 0;
  for (int yy = 0; yy < glyph.height; ++yy) {
    for (int xx = 0; xx < glyph.width; ++xx) {
      if ((bit++ & 7) == 0) bits = font.bitmap.at(offset++);
      if (bits & 0x80) {
        const int x = glyph.xOffset + xx;
        const int y = baseline + glyph.yOffset + yy;
        if (x < 0 || y < 0 || x >= cellWidth || y >= cellHeight) {
          ++outside;
        } else {
          pixels[static_cast<size_t>(y * cellWidth + x)] = 1;
        }
      }
      bits <<= 1;
    }
  }
  return pixels;
}

// ---------------------------------------------------------------- glyphs

struct CellCase {
  int width;
  int height;
  int baseline;  // the row under the 'H'
  std::vector<int> codes;
  int cellCount;
};

std::vector<int> Codes(std::initializer_list<std::pair<int, int>> ranges) {
  std::vector<int> codes;
  for (const auto& [from, to] : ranges) {
    for (int code = from; code <= to; ++code) codes.push_back(code);
  }
  return codes;
}

class GfxGlyphTest : public ::testing::TestWithParam<CellCase> {
 protected:
  Geometry geometry =
      GeometryOf(GetParam().width, GetParam().height, GetParam().codes, GetParam().cellCount);
  FontResult result = PatternResult(geometry, GetParam().baseline);
  GfxFont font = GfxFontOf(result, geometry, AdvanceRule::kInk);
};

TEST_P(GfxGlyphTest, EveryCodeDrawsAsItsAtlasCellAndAdvancesAsTheOtherFormats) {
  ASSERT_EQ(Baseline(result, geometry), GetParam().baseline);
  EXPECT_EQ(font.first, geometry.codes.front());
  EXPECT_EQ(font.last, geometry.codes[geometry.cellCount - 1]);
  EXPECT_EQ(font.yAdvance, geometry.cellHeight);
  ASSERT_EQ(font.glyphs.size(), static_cast<size_t>(font.last - font.first + 1));
  std::string error;
  EXPECT_TRUE(GfxFontFits(font, error)) << error;
  int blank = 0;
  for (int code = font.first; code <= font.last; ++code) {
    SCOPED_TRACE("code " + std::to_string(code));
    const int index = geometry.IndexOf(code);
    const GfxGlyph& glyph = font.glyphs[static_cast<size_t>(code - font.first)];
    int outside = 0;
    const CellPixels drawn = DrawGlyph(font, code, geometry.cellWidth, geometry.cellHeight,
                                       GetParam().baseline, outside);
    EXPECT_EQ(outside, 0);
    if (index < 0) {  // not measured: nothing, and no advance
      EXPECT_EQ(glyph.width + glyph.height + glyph.xAdvance, 0);
      continue;
    }
    EXPECT_EQ(glyph.xAdvance, Advance(result, geometry, AdvanceRule::kInk, index));
    const CellPixels cell = AtlasCellOf(result, geometry, index);
    EXPECT_EQ(CellPicture(drawn, geometry.cellWidth), CellPicture(cell, geometry.cellWidth));
    if (std::count(cell.begin(), cell.end(), 1) == 0) {
      ++blank;
      EXPECT_EQ(glyph.width + glyph.height, 0) << "a blank cell has no box";
    }
  }
  EXPECT_GT(blank, 0) << "the pattern has blank cells";
}

// The ink boxes are the tightest, and their bits follow one another without
// a gap: each glyph starts on the byte after the previous one's last.
TEST_P(GfxGlyphTest, PacksTheTightestBoxesWithoutPadding) {
  size_t offset = 0;
  for (int code = font.first; code <= font.last; ++code) {
    SCOPED_TRACE("code " + std::to_string(code));
    const GfxGlyph& glyph = font.glyphs[static_cast<size_t>(code - font.first)];
    EXPECT_EQ(static_cast<size_t>(glyph.bitmapOffset), offset);
    offset += static_cast<size_t>(glyph.width * glyph.height + 7) / 8;
    if (glyph.width == 0) continue;
    int outside = 0;
    const CellPixels drawn = DrawGlyph(font, code, geometry.cellWidth, geometry.cellHeight,
                                       GetParam().baseline, outside);
    const auto inkAt = [&](int x, int y) {
      return drawn[static_cast<size_t>((GetParam().baseline + glyph.yOffset + y) *
                                           geometry.cellWidth +
                                       glyph.xOffset + x)] != 0;
    };
    bool top = false, bottom = false, left = false, right = false;
    for (int x = 0; x < glyph.width; ++x) top |= inkAt(x, 0), bottom |= inkAt(x, glyph.height - 1);
    for (int y = 0; y < glyph.height; ++y) left |= inkAt(0, y), right |= inkAt(glyph.width - 1, y);
    EXPECT_TRUE(top && bottom && left && right) << "ink on every edge of the box";
  }
  EXPECT_EQ(font.bitmap.size(), offset);
  EXPECT_EQ(GfxFlashBytes(font),
            static_cast<int>(offset) + 7 * static_cast<int>(font.glyphs.size()) + 9);
}

INSTANTIATE_TEST_SUITE_P(
    Cells, GfxGlyphTest,
    ::testing::Values(
        // The default: 176 is measured without a cell, so the range ends at 175.
        CellCase{16, 16, 10, Codes({{32, 176}}), 144},
        CellCase{16, 16, 16, Codes({{32, 176}}), 144},
        // Latin-1 around the controls, which are not measured.
        CellCase{8, 16, 12, Codes({{32, 126}, {160, 255}}), 191},
        CellCase{8, 8, 7, Codes({{32, 126}}), 95},
        CellCase{12, 20, 1, Codes({{32, 90}, {0x2500, 0x2503}}), 63},
        CellCase{64, 64, 50, Codes({{32, 126}}), 95}),
    [](const auto& info) {
      return std::to_string(info.param.width) + "x" + std::to_string(info.param.height) + "_base" +
             std::to_string(info.param.baseline) + "_codes" + std::to_string(info.param.cellCount);
    });

// ---------------------------------------------------------------- the header

// A whole header, small enough to read: 'A' with ink, 'B' not measured, 'C'
// blank, 'D' measured without a cell. No 'H': the baseline is under the
// furthest ink row.
TEST(GfxFontHeaderTest, WritesTheFormatsThreeDefinitionsGuardedAndDescribed) {
  const Geometry geometry = GeometryOf(4, 4, {'A', 'C', 'D'}, 2);
  FontResult result = ResultWithInk(geometry, {{'A', 1, 0, 2, 1}, {'A', 0, 2, 3, 2}});
  result.bestMaxInkY = 2;  // the baseline is row 3
  std::string header, error;
  ASSERT_TRUE(GfxFontHeader(result, geometry, AdvanceRule::kInk, "Made_Up_4x4", header, error))
      << error;
  const std::string advanceOfA = std::to_string(Advance(result, geometry, AdvanceRule::kInk, 0));
  const std::string advanceOfC = std::to_string(Advance(result, geometry, AdvanceRule::kInk, 1));
  EXPECT_EQ(header,
            "// Made_Up_4x4: a GFX font made by cellfont.\n"
            "// Font file \"Made Up.ttf\", cell 4x4, best size 13 px;\n"
            "// hinting auto (FreeType's auto-hinter), render threshold (ink where the coverage "
            "is above 128).\n"
            "// Characters U+0041 to U+0043, 3 glyphs.\n"
            "// 32 bytes of flash on an 8-bit AVR: 2 of bitmaps, 3 glyphs of 7, a font record of "
            "9.\n"
            "// Include it after the declarations of GFXglyph and GFXfont.\n"
            "\n"
            "#ifndef CELLFONT_Made_Up_4x4_H\n"
            "#define CELLFONT_Made_Up_4x4_H\n"
            "\n"
            "#ifndef PROGMEM\n"
            "#define PROGMEM\n"
            "#endif\n"
            "\n"
            "const uint8_t Made_Up_4x4Bitmaps[] PROGMEM = {\n"
            "  0x66, 0xF0\n"
            "};\n"
            "\n"
            "const GFXglyph Made_Up_4x4Glyphs[] PROGMEM = {\n"
            "  { 0, 4, 3, " +
                advanceOfA + ", 0, -3 }, // U+0041 'A'\n" +
                "  { 2, 0, 0, 0, 0, 0 }, // U+0042 'B'\n" + "  { 2, 0, 0, " + advanceOfC +
                ", 0, 0 }  // U+0043 'C'\n" +
                "};\n"
                "\n"
                "const GFXfont Made_Up_4x4 PROGMEM = {\n"
                "  (uint8_t *)Made_Up_4x4Bitmaps, (GFXglyph *)Made_Up_4x4Glyphs,\n"
                "  0x41, 0x43, 4\n"
                "};\n"
                "\n"
                "#endif\n");
}

// The header says how the pixels were made: the font's hinting and the run's
// render. From a gray atlas it takes the coverage above 128 for ink.
TEST(GfxFontHeaderTest, SaysTheHintingAndRenderAndTakesGrayInkAboveHalf) {
  struct Case {
    Hinting hinting;
    RenderMode render;
    std::string line;
  };
  const Case cases[] = {
      {Hinting::kNative, RenderMode::kGray,
       "// hinting native (the font's own hinting), render gray (the atlas keeps the coverage; "
       "ink here where it is above 128).\n"},
      {Hinting::kNone, RenderMode::kMono,
       "// hinting none (unhinted outlines), render mono (FreeType's monochrome rasteriser).\n"},
      {Hinting::kLight, RenderMode::kThreshold,
       "// hinting light (FreeType's light hinting), render threshold (ink where the coverage is "
       "above 128).\n"},
  };
  for (const Case& c : cases) {
    Geometry geometry = GeometryOf(4, 4, {'A'}, 1);
    geometry.render = c.render;
    FontResult result = ResultWithInk(geometry, {{'A', 0, 0, 3, 0}});
    result.hinting = c.hinting;
    // Row 1: coverage 128 (no ink) then 129 (ink) at columns 1 and 2.
    result.atlas->WritePixel(1, 1, 0x80FFFFFFu);
    result.atlas->WritePixel(2, 1, 0x81FFFFFFu);
    result.widths[0] = 4;
    std::string header, error;
    ASSERT_TRUE(GfxFontHeader(result, geometry, AdvanceRule::kInk, "Gray", header, error)) << error;
    EXPECT_NE(header.find(c.line), std::string::npos) << header;
    // The ink box is rows 0 and 1, four columns: 0xF2 holds row 0 and column 2 of row 1.
    EXPECT_NE(header.find("GrayBitmaps[] PROGMEM = {\n  0xF2"), std::string::npos) << header;
  }
}

TEST(GfxFontHeaderTest, AFontWithoutInkKeepsOneByteForCsArray) {
  const Geometry geometry = GeometryOf(4, 4, {' '}, 1);
  const FontResult result = ResultWithInk(geometry, {});
  std::string header, error;
  ASSERT_TRUE(GfxFontHeader(result, geometry, AdvanceRule::kInk, "Blank_4x4", header, error))
      << error;
  EXPECT_NE(header.find("Blank_4x4Bitmaps[] PROGMEM = {\n  0x00\n};"), std::string::npos) << header;
  EXPECT_NE(header.find("// 17 bytes of flash"), std::string::npos) << header;
}

// The comment names the file as printable ASCII, and no comment line can end
// in a backslash or a trigraph, which would carry it into the next line.
TEST(GfxFontHeaderTest, NoNameOrCharacterBreaksACommentLine) {
  const Geometry geometry = GeometryOf(4, 4, Codes({{32, 126}}), 95);
  FontResult result = ResultWithInk(geometry, {{'\\', 0, 0, 3, 3}, {'?', 1, 1, 1, 1}});
  result.file = "sub/caf\xC3\xA9\nx\x7F\\?\?/";
  std::string header, error;
  ASSERT_TRUE(GfxFontHeader(result, geometry, AdvanceRule::kInk, "x", header, error)) << error;
  EXPECT_NE(header.find("// Font file \"sub/caf\\xC3\\xA9\\x0Ax\\x7F\\?\?/\", cell"),
            std::string::npos)
      << header;
  EXPECT_NE(header.find("// U+005C\n"), std::string::npos);
  EXPECT_NE(header.find("// U+003F\n"), std::string::npos);
  EXPECT_NE(header.find("// U+0041 'A'\n"), std::string::npos);
  for (size_t end = header.find('\n'); end != std::string::npos; end = header.find('\n', end + 1)) {
    ASSERT_GT(end, 0u);
    EXPECT_NE(header[end - 1], '\\') << header.substr(0, end);
    EXPECT_FALSE(header.compare(end >= 3 ? end - 3 : 0, 3, "?\?/") == 0);
  }
  for (const char c : header) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c <= 0x7E)) << int(c);
}

// ---------------------------------------------------------------- limits

struct LimitCase {
  std::string what;
  int width;
  int height;
  std::vector<InkRect> ink;  // 'A' and 'H'; 'H' sets the baseline
  int widthOfA;              // 0: the ink's reach
  std::string error;         // empty when the font fits
};

class GfxLimitTest : public ::testing::TestWithParam<LimitCase> {};

TEST_P(GfxLimitTest, RefusesAFigureItsFieldCannotHold) {
  const LimitCase& c = GetParam();
  Geometry geometry = GeometryOf(c.width, c.height, {'A', 'H'}, 2);
  geometry.columns = 1;
  FontResult result = ResultWithInk(geometry, c.ink);
  if (c.widthOfA > 0) result.widths[0] = c.widthOfA;
  std::string header, error;
  EXPECT_EQ(GfxFontHeader(result, geometry, AdvanceRule::kInk, "n", header, error),
            c.error.empty());
  EXPECT_EQ(error, c.error);
}

INSTANTIATE_TEST_SUITE_P(
    Limits, GfxLimitTest,
    ::testing::Values(
        LimitCase{"width255", 300, 8, {{'A', 10, 0, 264, 0}, {'H', 0, 0, 0, 7}}, 100, ""},
        LimitCase{"width256",
                  300,
                  8,
                  {{'A', 10, 0, 265, 0}, {'H', 0, 0, 0, 7}},
                  100,
                  "U+0041's width is 256, outside the 0..255 a GFX font holds"},
        LimitCase{"height256",
                  8,
                  300,
                  {{'A', 0, 0, 0, 255}, {'H', 0, 0, 0, 255}},
                  0,
                  "U+0041's height is 256, outside the 0..255 a GFX font holds"},
        LimitCase{"lineHeight256",
                  8,
                  256,
                  {{'A', 0, 250, 0, 255}, {'H', 0, 250, 0, 255}},
                  0,
                  "the line height is 256, outside the 0..255 a GFX font holds"},
        LimitCase{"advance255", 8, 8, {{'A', 0, 0, 0, 7}, {'H', 0, 0, 0, 7}}, 254, ""},
        LimitCase{"advance256",
                  8,
                  8,
                  {{'A', 0, 0, 0, 7}, {'H', 0, 0, 0, 7}},
                  255,
                  "U+0041's advance is 256, outside the 0..255 a GFX font holds"},
        LimitCase{"xOffset127", 200, 8, {{'A', 127, 0, 130, 7}, {'H', 0, 0, 0, 7}}, 0, ""},
        LimitCase{"xOffset128",
                  200,
                  8,
                  {{'A', 128, 0, 130, 7}, {'H', 0, 0, 0, 7}},
                  100,
                  "U+0041's x offset is 128, outside the -128..127 a GFX font holds"},
        // 'H' stands on row 149: ink 128 rows above the baseline fits, 129 does not.
        LimitCase{"yOffsetMinus128", 8, 200, {{'A', 0, 22, 0, 30}, {'H', 0, 22, 0, 149}}, 0, ""},
        LimitCase{"yOffsetMinus129",
                  8,
                  200,
                  {{'A', 0, 21, 0, 30}, {'H', 0, 22, 0, 149}},
                  0,
                  "U+0041's y offset is -129, outside the -128..127 a GFX font holds"},
        // 'H' stands on row 0: ink starting 127 rows below the baseline fits.
        LimitCase{"yOffset127", 8, 200, {{'A', 0, 128, 0, 130}, {'H', 0, 0, 0, 0}}, 0, ""},
        LimitCase{"yOffset128",
                  8,
                  200,
                  {{'A', 0, 129, 0, 130}, {'H', 0, 0, 0, 0}},
                  0,
                  "U+0041's y offset is 128, outside the -128..127 a GFX font holds"}),
    [](const auto& info) { return info.param.what; });

// 127 full 64 × 64 cells take 65,024 bytes; a 63 × 64 box 504 more and a
// 7 × 8 box 7: 65,535 bytes, the most a 16-bit offset reaches. One more
// pixel needs one more byte.
TEST(GfxLimitTest, TheBitmapMayTake65535BytesAndNoMore) {
  const Geometry geometry = GeometryOf(64, 64, Codes({{32, 32 + 129}}), 130);
  std::vector<InkRect> ink;
  for (int code = 32; code < 32 + 127; ++code) ink.push_back({code, 0, 0, 63, 63});
  ink.push_back({32 + 127, 0, 0, 62, 63});
  ink.push_back({32 + 128, 0, 0, 6, 7});
  std::string header, error;
  EXPECT_TRUE(
      GfxFontHeader(ResultWithInk(geometry, ink), geometry, AdvanceRule::kInk, "n", header, error))
      << error;
  EXPECT_EQ(GfxFontOf(ResultWithInk(geometry, ink), geometry, AdvanceRule::kInk).bitmap.size(),
            65535u);

  ink.push_back({32 + 129, 0, 0, 0, 0});
  EXPECT_FALSE(
      GfxFontHeader(ResultWithInk(geometry, ink), geometry, AdvanceRule::kInk, "n", header, error));
  EXPECT_EQ(error,
            "its bitmaps take 65536 bytes, more than the 65535 a GFX font's 16-bit offsets reach");
}

// ---------------------------------------------------------------- names

struct NameCase {
  std::string file;
  std::string cell;  // "WxH"
  std::string name;
};

class GfxNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(GfxNameTest, ReducesTheFileAndTheCellToACIdentifier) {
  Geometry geometry = Geometry::Default();
  geometry.cellWidth = std::stoi(GetParam().cell);
  geometry.cellHeight = std::stoi(GetParam().cell.substr(GetParam().cell.find('x') + 1));
  const std::string name = GfxFontName(GetParam().file, geometry);
  EXPECT_EQ(name, GetParam().name);
  EXPECT_TRUE(std::regex_match(name, std::regex("[A-Za-z]([A-Za-z0-9]|_[A-Za-z0-9])*"))) << name;
}

INSTANTIATE_TEST_SUITE_P(
    Names, GfxNameTest,
    ::testing::Values(NameCase{"TerminusTTF-4.46.0.ttf", "8x16", "TerminusTTF_4_46_0_8x16"},
                      NameCase{"ProggyTiny.TTF", "16x16", "ProggyTiny_16x16"},
                      NameCase{"8bit font.ttf", "8x8", "font_8bit_font_8x8"},
                      NameCase{"Pair.ttc", "32x32", "Pair_ttc_32x32"},
                      // One '_' for any run of other characters, whatever their bytes.
                      NameCase{"caf\xC3\xA9 \xE7\xBE\x8E.ttf", "16x16", "caf_16x16"},
                      NameCase{"bad\xFF\xC3.ttf", "16x16", "bad_16x16"},
                      NameCase{"it's<b>&amp;\"q\".ttf", "16x16", "it_s_b_amp_q_16x16"},
                      NameCase{"a.ttf.ttf", "16x16", "a_ttf_16x16"},
                      // Names C or C++ keep for themselves are not given.
                      NameCase{".ttf", "16x16", "font_16x16"},
                      NameCase{"_.ttf", "16x16", "font_16x16"},
                      NameCase{"__X.ttf", "16x16", "X_16x16"},
                      NameCase{"_Cap.ttf", "16x16", "Cap_16x16"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// ---------------------------------------------------------------- the sink

struct Written {
  std::string file;
  std::string folder;  // below the output folder
  std::string stem;
};

TEST(GfxFontSinkTest, NamesEachFontOnceInTheRunAndSkipsWhatHasNoAtlas) {
  const TempDir out;
  std::filesystem::create_directories(out.path() / "sub");
  const Geometry geometry = Geometry::Default();
  testing::RecordingEvents events;
  GfxFontSink sink(geometry, AdvanceRule::kInk, events);
  const std::vector<Written> fonts = {{"a-b.ttf", "", "0_a-b"},
                                      {"a_b.ttf", "", "0_a_b"},
                                      {"sub/a b.ttf", "sub", "sub/0_a b"},
                                      {"A-b.ttf", "", "0_a-b2"},
                                      {"a%b.ttf", "", "0_a%b"}};
  // The font in the sub-folder is in the same run: it cannot share a name either.
  const std::vector<std::string> names = {"a_b_16x16", "a_b_16x16_2", "a_b_16x16_3", "A_b_16x16",
                                          "a_b_16x16_4"};
  for (size_t i = 0; i < fonts.size(); ++i) {
    FontResult result = PatternResult(geometry, 10);
    result.file = fonts[i].file;
    const std::string stem = (out.path() / fonts[i].stem).string();
    ASSERT_TRUE(sink.Take(result, testing::WrittenBeside(stem, fonts[i].folder, "x.png")));
    const std::string header = testing::ReadFile(stem + ".h");
    EXPECT_NE(header.find("const GFXfont " + names[i] + " PROGMEM"), std::string::npos)
        << fonts[i].file << "\n"
        << header.substr(0, 300);
  }
  // No atlas, no header.
  ASSERT_TRUE(sink.Take(PatternResult(geometry, 10),
                        testing::WrittenBeside((out.path() / "0_none").string(), "", "")));
  EXPECT_FALSE(std::filesystem::exists(out.path() / "0_none.h"));
  EXPECT_EQ(events.err, "");
}

// A font beyond the format's limits gets one line naming its header and the
// reason, and no file; the next font's header is written as usual.
TEST(GfxFontSinkTest, ReportsAFontBeyondTheLimitsAndGoesOn) {
  const TempDir out;
  Geometry geometry = GeometryOf(8, 8, {'A', 'H'}, 2);
  testing::RecordingEvents events;
  GfxFontSink sink(geometry, AdvanceRule::kInk, events);
  FontResult wide = ResultWithInk(geometry, {{'A', 0, 0, 7, 7}, {'H', 0, 0, 0, 7}});
  wide.widths[0] = 300;
  const std::string wideStem = (out.path() / "0_wide").string();
  EXPECT_FALSE(sink.Take(wide, testing::WrittenBeside(wideStem, "", "0_wide.png")));
  const std::string reason = "U+0041's advance is " +
                             std::to_string(Advance(wide, geometry, AdvanceRule::kInk, 0)) +
                             ", outside the 0..255 a GFX font holds";
  EXPECT_EQ(events.err, "cellfont: " + CannotWrite(wideStem + ".h", reason) + "\r\n");
  EXPECT_FALSE(std::filesystem::exists(wideStem + ".h"));

  const FontResult plain = ResultWithInk(geometry, {{'A', 0, 0, 7, 7}, {'H', 0, 0, 0, 7}});
  const std::string plainStem = (out.path() / "0_plain").string();
  EXPECT_TRUE(sink.Take(plain, testing::WrittenBeside(plainStem, "", "0_plain.png")));
  EXPECT_TRUE(std::filesystem::exists(plainStem + ".h"));
  EXPECT_EQ(std::count(events.err.begin(), events.err.end(), '\n'), 1);
}

}  // namespace
}  // namespace cellfont
