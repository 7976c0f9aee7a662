#include "batch/placement.h"

#include <gtest/gtest.h>

#include "support/case_name.h"

namespace cellfont {
namespace {

// The ink of a size's measured characters together, relative to the pen, and
// the shift --place fit gives it in a 8 × 16 cell.
struct ShiftCase {
  const char* what;
  PixelBox ink;
  PlaceShift shift;
};

class FitShiftTest : public ::testing::TestWithParam<ShiftCase> {};

TEST_P(FitShiftTest, MovesTheInkByTheLeastThatBringsItInside) {
  const ShiftCase& c = GetParam();
  EXPECT_EQ(FitShift(c.ink, 8, 16), c.shift);
  Geometry geometry = Geometry::Default();
  geometry.cellWidth = 8;
  geometry.place = PlaceRule::kFit;
  EXPECT_EQ(ShiftFor(geometry, c.ink), c.shift);
  geometry.place = PlaceRule::kFont;
  EXPECT_EQ(ShiftFor(geometry, c.ink), PlaceShift{});
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, FitShiftTest,
    ::testing::Values(ShiftCase{"inside", {0, 0, 8, 16}, {0, 0}}, ShiftCase{"no ink", {}, {0, 0}},
                      ShiftCase{"left of the pen", {-2, 3, 5, 12}, {2, 0}},
                      ShiftCase{"above the line", {1, -3, 5, 12}, {0, 3}},
                      ShiftCase{"past the right edge", {2, 0, 10, 16}, {-2, 0}},
                      // The descenders of a font whose ascent rounds short: 4 rows too low.
                      ShiftCase{"below the bottom", {0, 6, 7, 20}, {0, -4}},
                      // Moved left no further than the ink's first column.
                      ShiftCase{"wider than the room left of it", {1, 0, 10, 16}, {-1, 0}},
                      ShiftCase{"both axes", {-1, 18, 4, 22}, {1, -6}},
                      // Larger than the cell: starts at its first pixel, and does not fit.
                      ShiftCase{"wider than the cell, left of the pen", {-3, 0, 7, 16}, {3, 0}},
                      ShiftCase{"taller than the cell", {0, 2, 8, 20}, {0, -2}}),
    [](const auto& info) { return testing::CaseName(info.index, info.param.what); });

TEST(PlacementTest, InsideCellTakesEveryEdgeOfTheCell) {
  Geometry geometry = Geometry::Default();
  geometry.cellWidth = 8;
  struct Case {
    PixelBox ink;
    bool inside;
  };
  const Case cases[] = {{{0, 0, 8, 16}, true},    {{}, true},
                        {{-1, 0, 8, 16}, false},  {{0, -1, 8, 16}, false},
                        {{0, 0, 9, 16}, false},   {{0, 0, 8, 17}, false},
                        {{40, 40, 41, 41}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.ink.left << "," << c.ink.top << " " << c.ink.right << "," << c.ink.bottom);
    EXPECT_EQ(InsideCell(geometry, c.ink), c.inside);
    EXPECT_TRUE(InsideCell(geometry, Shifted(c.ink, FitShift(c.ink, 8, 16))) ||
                c.ink.right - c.ink.left > 8 || c.ink.bottom - c.ink.top > 16);
  }
}

}  // namespace
}  // namespace cellfont
