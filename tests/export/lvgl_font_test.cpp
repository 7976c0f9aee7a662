#include "export/lvgl_font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "batch/atomic_file.h"
#include "support/recording_events.h"
#include "support/test_support.h"
#include "support/written_result.h"

namespace cellfont {
namespace {

Geometry GeometryOf(int width, int height, std::vector<int> codes) {
  Geometry geometry = Geometry::Default();
  geometry.cellWidth = width;
  geometry.cellHeight = height;
  geometry.codes = std::move(codes);
  geometry.cellCount = geometry.codeCount();
  geometry.columns = std::min(geometry.cellCount, 64);
  return geometry;
}

// A result whose every cell has `alpha` on the pixels `inked` takes, white.
template <typename Inked>
FontResult ResultOf(const Geometry& geometry, Inked inked) {
  FontResult result;
  result.file = "Made Up.ttf";
  result.bestSize = 9;
  result.bestMaxInkY = geometry.cellHeight - 1;
  result.atlas =
      std::make_shared<TPixmap>(geometry.atlasWidth(), geometry.atlasHeight(), PF_RGBA8888);
  result.widths.assign(static_cast<size_t>(geometry.codeCount()), 0);
  for (int index = 0; index < geometry.cellCount; ++index) {
    const CellCorner corner = geometry.CellInAtlas(index);
    for (int y = 0; y < geometry.cellHeight; ++y) {
      for (int x = 0; x < geometry.cellWidth; ++x) {
        const uint32_t alpha = inked(index, x, y);
        if (alpha == 0) continue;
        result.atlas->WritePixel(corner.x + x, corner.y + y, alpha << 24 | 0xFFFFFFu);
        int& width = result.widths[static_cast<size_t>(index)];
        width = std::max(width, x + 1);
      }
    }
  }
  return result;
}

FontResult InkedResult(const Geometry& geometry) {
  return ResultOf(geometry, [](int, int x, int y) { return x == 1 && y == 1 ? 255u : 0u; });
}

std::vector<int> Codes(std::initializer_list<std::pair<int, int>> ranges) {
  std::vector<int> codes;
  for (const auto& [first, last] : ranges) {
    for (int code = first; code <= last; ++code) codes.push_back(code);
  }
  return codes;
}

// Runs of ten codes or more get a map of the whole range; the shorter runs
// between two of them share one sparse map, which spans no code of a range
// map and at most 65535 codes; a short run alone is a range of its own.
TEST(LvglFontOf, RangeMapsForLongRunsSparseMapsForTheRest) {
  struct Case {
    std::string what;
    std::vector<int> codes;
    std::vector<LvglCmap> cmaps;
  };
  const Case cases[] = {
      {"ASCII", Codes({{32, 126}}), {{32, 95, 1, {}}}},
      {"ASCII and Latin-1", Codes({{32, 126}, {160, 255}}), {{32, 95, 1, {}}, {160, 96, 96, {}}}},
      {"a short run alone", Codes({{65, 67}}), {{65, 3, 1, {}}}},
      {"nine codes are short, ten long",
       Codes({{32, 40}, {50, 59}}),
       {{32, 9, 1, {}}, {50, 10, 10, {}}}},
      {"scattered symbols after a range",
       Codes({{32, 126}, {0xB0, 0xB0}, {0xB5, 0xB5}, {0xD7, 0xD7}}),
       {{32, 95, 1, {}}, {0xB0, 0xD7 - 0xB0 + 1, 96, {0, 5, 0xD7 - 0xB0}}}},
      {"short runs on both sides of a range",
       Codes({{0x20, 0x21}, {0x25, 0x26}, {0x30, 0x39}, {0x41, 0x41}, {0x2500, 0x2502}}),
       {{0x20, 7, 1, {0, 1, 5, 6}},
        {0x30, 10, 5, {}},
        {0x41, 0x2502 - 0x41 + 1, 15, {0, 0x2500 - 0x41, 0x2501 - 0x41, 0x2502 - 0x41}}}},
      {"a sparse map spans at most 65535 codes",
       Codes({{0x20, 0x20}, {0x22, 0x22}, {0x10020, 0x10020}, {0x10022, 0x10022}}),
       {{0x20, 3, 1, {0, 2}}, {0x10020, 3, 3, {0, 2}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Geometry geometry = GeometryOf(4, 4, c.codes);
    const LvglFont font = LvglFontOf(InkedResult(geometry), geometry, AdvanceRule::kInk, 1);
    ASSERT_EQ(font.cmaps.size(), c.cmaps.size());
    for (size_t i = 0; i < c.cmaps.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(font.cmaps[i].rangeStart, c.cmaps[i].rangeStart);
      EXPECT_EQ(font.cmaps[i].rangeLength, c.cmaps[i].rangeLength);
      EXPECT_EQ(font.cmaps[i].glyphIdStart, c.cmaps[i].glyphIdStart);
      EXPECT_EQ(font.cmaps[i].codes, c.cmaps[i].codes);
    }
  }
}

// A character the font does not map has no glyph and no code in a map; the
// glyphs of the others follow each other from id 1.
TEST(LvglFontOf, CharactersTheFontDoesNotMapAreLeftOut) {
  const Geometry geometry = GeometryOf(4, 4, Codes({{65, 70}}));
  FontResult result = InkedResult(geometry);
  result.openedByFreeType = true;
  result.maps = {true, false, true, true, false, true};
  const LvglFont font = LvglFontOf(result, geometry, AdvanceRule::kInk, 1);
  std::vector<int> codes;
  for (const LvglGlyph& glyph : font.glyphs) codes.push_back(glyph.code);
  EXPECT_EQ(codes, (std::vector<int>{65, 67, 68, 70}));
  ASSERT_EQ(font.cmaps.size(), 1u);
  EXPECT_EQ(font.cmaps[0].codes, (std::vector<int>{0, 2, 3, 5}));
}

// The pixels of a box, row after row without padding, at each depth; the
// coverage quantised to the nearest level.
TEST(LvglFontOf, BoxPixelsArePackedAtTheFontsDepth) {
  // A 3 × 2 box at (1, 1) of a 4 × 4 cell: coverage by column, the second row
  // the first reversed.
  const uint32_t coverage[2][3] = {{255, 128, 17}, {17, 128, 255}};
  const Geometry geometry = GeometryOf(4, 4, {65});
  FontResult result = ResultOf(geometry, [&](int, int x, int y) {
    return x >= 1 && y >= 1 && y <= 2 ? coverage[y - 1][x - 1] : 0u;
  });
  result.bestMaxInkY = 2;  // the baseline under row 2
  struct Case {
    int bpp;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      // Levels 3 2 0 / 0 2 3: 11 10 00 00 | 10 11 (0000).
      {2, {0xE0, 0xB0}},
      // Levels F 8 1 / 1 8 F.
      {4, {0xF8, 0x11, 0x8F}},
      {8, {0xFF, 0x80, 0x11, 0x11, 0x80, 0xFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bpp);
    const LvglFont font = LvglFontOf(result, geometry, AdvanceRule::kInk, c.bpp);
    ASSERT_EQ(font.glyphs.size(), 1u);
    const LvglGlyph& glyph = font.glyphs[0];
    EXPECT_EQ(font.bitmap, c.bytes);
    EXPECT_EQ(glyph.boxW, 3);
    EXPECT_EQ(glyph.boxH, 2);
    EXPECT_EQ(glyph.ofsX, 1);
    EXPECT_EQ(glyph.ofsY, 0) << "the box's bottom row sits on the baseline";
    EXPECT_EQ(glyph.advW, 16 * 5) << "the ink's width and a pixel, in 1/16 px";
    EXPECT_EQ(font.lineHeight, 4);
    EXPECT_EQ(font.baseLine, 1);
  }
  // At one bit, the ink alone (coverage above 128): 1 0 0 / 0 0 1, a box of 3 × 2.
  const LvglFont ink = LvglFontOf(result, geometry, AdvanceRule::kInk, 1);
  EXPECT_EQ(ink.bitmap, (std::vector<uint8_t>{0x84}));
}

// A font whose figures LVGL's fields cannot hold is refused with the first
// that does not fit.
TEST(LvglFontSource, AFontBeyondTheFieldsIsRefusedByName) {
  struct Case {
    std::string what;
    Geometry geometry;
    int bpp;
    std::string error;
  };
  // 300 full 64 × 64 cells at 8 bits: 4096 bytes each, past the 20-bit index at glyph 257.
  std::vector<int> many(300);
  std::iota(many.begin(), many.end(), 0x100);
  // 530 runs of ten codes, each a map of its own.
  std::vector<int> runs;
  for (int run = 0; run < 530; ++run) {
    for (int i = 0; i < 10; ++i) runs.push_back(0x100 + 11 * run + i);
  }
  const Case cases[] = {
      {"bitmap", GeometryOf(64, 64, many), 8,
       "U+0200's bitmap index is 1048576, outside the 0..1048575 an LVGL font holds"},
      {"maps", GeometryOf(4, 4, runs), 1,
       "the count of character maps is 530, outside the 0..511 an LVGL font holds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FontResult result = ResultOf(c.geometry, [](int, int, int) { return 255u; });
    std::string source, error;
    EXPECT_FALSE(
        LvglFontSource(result, c.geometry, AdvanceRule::kInk, c.bpp, "name", source, error));
    EXPECT_EQ(error, c.error);
  }
  // An advance past 4095/16 px.
  const Geometry geometry = GeometryOf(4, 4, {32});
  FontResult wide = ResultOf(geometry, [](int, int, int) { return 0u; });
  wide.blankAdvances = {256};
  std::string source, error;
  EXPECT_FALSE(LvglFontSource(wide, geometry, AdvanceRule::kInk, 1, "name", source, error));
  EXPECT_EQ(error, "U+0020's advance in 1/16 px is 4096, outside the 0..4095 an LVGL font holds");
  wide.blankAdvances = {255};
  EXPECT_TRUE(LvglFontSource(wide, geometry, AdvanceRule::kInk, 1, "name", source, error)) << error;
}

// A firmware links every file of a run together: a name is given once in the
// whole run, whatever the folder. A font beyond the fields gets one line naming
// its file and the reason, and no file; the next is written as usual; a
// result without an atlas gets no file.
TEST(LvglFontSinkTest, NamesEachFontOnceInTheRunAndRefusesAFontBeyondTheFields) {
  const testing::TempDir out;
  std::filesystem::create_directories(out.path() / "sub");
  const Geometry geometry = GeometryOf(4, 4, {32, 65});
  testing::RecordingEvents events;
  LvglFontSink sink(geometry, AdvanceRule::kInk, 1, events);
  struct Case {
    std::string file;
    std::string folder;
    std::string stem;
    int blankAdvance;
    std::string name;  // empty: refused
  };
  const Case cases[] = {
      {"a-b.ttf", "", "0_a-b", 3, "a_b_4x4"},
      {"sub/a_b.ttf", "sub", "sub/0_a_b", 3, "a_b_4x4_2"},
      {"wide.ttf", "", "0_wide", 256, ""},
      {"sub/a b.ttf", "sub", "sub/0_a b", 3, "a_b_4x4_3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    FontResult result = InkedResult(geometry);
    result.file = c.file;
    result.blankAdvances = {c.blankAdvance, 0};
    const std::string stem = (out.path() / c.stem).string();
    EXPECT_EQ(sink.Take(result, testing::WrittenBeside(stem, c.folder, "x.png")), !c.name.empty());
    if (c.name.empty()) {
      EXPECT_FALSE(std::filesystem::exists(stem + ".c"));
      continue;
    }
    EXPECT_NE(testing::ReadFile(stem + ".c").find("\nconst lv_font_t " + c.name + " = {"),
              std::string::npos);
  }
  EXPECT_EQ(events.err, "cellfont: " +
                            CannotWrite((out.path() / "0_wide.c").string(),
                                        "U+0020's advance in 1/16 px is 4096, outside the "
                                        "0..4095 an LVGL font holds") +
                            "\r\n");
  ASSERT_TRUE(sink.Take(InkedResult(geometry),
                        testing::WrittenBeside((out.path() / "0_none").string(), "", "")));
  EXPECT_FALSE(std::filesystem::exists(out.path() / "0_none.c"));
}

}  // namespace
}  // namespace cellfont
