#include "export/cell_metrics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>

#include "export/bdf.h"
#include "export/bmfont_content.h"
#include "export/gfx_font.h"
#include "support/made_up_result.h"

namespace cellfont {
namespace {

using testing::InkInCell;
using testing::MadeUpResult;

// A font that maps printable ASCII but neither 'B' nor 'q', and nothing of
// 127 to 176, with ink in 'A' and 'B' (the built-in font would have drawn it).
FontResult WithoutSome(FontStatus status) {
  const Geometry geometry = Geometry::Default();
  FontResult result = MadeUpResult("some.ttf");
  result.status = status;
  for (const int code : geometry.codes) {
    result.maps.push_back(code <= 126 && code != 'B' && code != 'q');
  }
  InkInCell(*result.atlas, 'A', 1, 1);
  InkInCell(*result.atlas, 'B', 1, 1);
  return result;
}

// The codes of the glyphs each format writes.
std::set<int> BdfCodes(const std::string& bdf, int& charsCount) {
  std::set<int> codes;
  std::istringstream lines(bdf);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("ENCODING ")) codes.insert(std::stoi(line.substr(9)));
    if (line.starts_with("CHARS ")) charsCount = std::stoi(line.substr(6));
  }
  return codes;
}

std::set<int> BmFontCodes(const BmFontContent& content) {
  std::set<int> codes;
  for (const BmFontChar& c : content.chars) codes.insert(static_cast<int>(c.id));
  return codes;
}

// The advance rule alone decides how far each glyph moves the pen and where
// its cell lies from the pen: the cell's width from the cell's edge, or from
// the font's own pen (the --place fit shift taken back out) the ink's width and
// one pixel (a blank's own advance) or the font's own advance, at least 1.
TEST(CellMetricsTest, TheAdvanceRuleSetsThePenAndTheCellsPlaceFromIt) {
  const Geometry geometry = Geometry::Default();
  FontResult result = MadeUpResult("some.ttf");
  const auto count = static_cast<size_t>(geometry.codeCount());
  result.widths.assign(count, 0);
  result.blankAdvances.assign(count, 0);
  result.fontAdvances.assign(count, 0);
  const int space = geometry.IndexOf(' ');
  const int letter = geometry.IndexOf('A');
  const int narrow = geometry.IndexOf('!');
  result.widths[static_cast<size_t>(space)] = 3;
  result.blankAdvances[static_cast<size_t>(space)] = 4;
  result.fontAdvances[static_cast<size_t>(space)] = 5;
  result.widths[static_cast<size_t>(letter)] = 7;
  result.fontAdvances[static_cast<size_t>(letter)] = 9;
  result.widths[static_cast<size_t>(narrow)] = 2;  // its font advance rounded to 0
  result.placeShift = {.x = 2, .y = 1};
  struct Case {
    AdvanceRule rule;
    int space, letter, narrow, cellLeft;
  };
  for (const Case& c :
       {Case{AdvanceRule::kInk, 4, 8, 3, -2}, Case{AdvanceRule::kCell, 16, 16, 16, 0},
        Case{AdvanceRule::kFont, 5, 9, 1, -2}}) {
    SCOPED_TRACE(static_cast<int>(c.rule));
    EXPECT_EQ(Advance(result, geometry, c.rule, space), c.space);
    EXPECT_EQ(Advance(result, geometry, c.rule, letter), c.letter);
    EXPECT_EQ(Advance(result, geometry, c.rule, narrow), c.narrow);
    EXPECT_EQ(CellLeftFromPen(result, c.rule), c.cellLeft);
    EXPECT_EQ(AdvancesByCell(c.rule), c.rule == AdvanceRule::kCell);
    const BmFontContent bmfont = DescribeBmFont(result, geometry, c.rule, "some.png");
    const auto described = std::find_if(bmfont.chars.begin(), bmfont.chars.end(),
                                        [](const BmFontChar& ch) { return ch.id == 'A'; });
    ASSERT_NE(described, bmfont.chars.end());
    EXPECT_EQ(described->xadvance, c.letter);
    EXPECT_EQ(described->xoffset, c.cellLeft);
  }
}

// Every format writes the glyphs of what the font maps, the blank space
// included, and none for what it lacks: a reader then falls back as it
// would. A file FreeType could not read keeps the built-in font's every cell.
TEST(CellMetricsTest, EveryFormatLeavesOutWhatTheFontLacks) {
  const Geometry geometry = Geometry::Default();
  struct Case {
    FontStatus status;
    size_t glyphs;  // of the 144 cells
  };
  for (const Case& c : {Case{FontStatus::kMeasured, 93}, Case{FontStatus::kUnreadable, 144}}) {
    SCOPED_TRACE(c.glyphs);
    const FontResult result = WithoutSome(c.status);
    std::set<int> expected;
    for (int index = 0; index < geometry.cellCount; ++index) {
      if (HasGlyph(result, geometry, index)) expected.insert(geometry.codes[index]);
    }
    ASSERT_EQ(expected.size(), c.glyphs);
    EXPECT_EQ(expected.contains(' '), true);
    EXPECT_EQ(expected.contains('B'), c.status == FontStatus::kUnreadable);

    int charsCount = -1;
    EXPECT_EQ(BdfCodes(BdfText(result, geometry, AdvanceRule::kInk), charsCount), expected);
    EXPECT_EQ(charsCount, static_cast<int>(c.glyphs));
    EXPECT_EQ(BmFontCodes(DescribeBmFont(result, geometry, AdvanceRule::kInk, "some.png")),
              expected);

    const GfxFont gfx = GfxFontOf(result, geometry, AdvanceRule::kInk);
    for (int index = 0; index < geometry.cellCount; ++index) {
      const int code = geometry.codes[index];
      SCOPED_TRACE(code);
      const GfxGlyph& glyph = gfx.glyphs.at(static_cast<size_t>(code - gfx.first));
      if (expected.contains(code)) {
        EXPECT_GE(glyph.xAdvance, 1);
      } else {
        EXPECT_EQ(glyph.width, 0);
        EXPECT_EQ(glyph.height, 0);
        EXPECT_EQ(glyph.xAdvance, 0);
      }
    }
  }
}

}  // namespace
}  // namespace cellfont
