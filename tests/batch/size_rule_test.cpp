#include "batch/size_rule.h"

#include <gtest/gtest.h>

#include "support/case_name.h"

namespace cellfont {
namespace {

// One size judged against the best so far (reach 9,11 with 40 fringe pixels)
// in the default 16 × 16 cell, under each rule.
struct RuleCase {
  const char* what;
  SizeMeasure size;
  bool specifiedAccepts;
  bool crispestAccepts;
  // Whether, part measured, the size can already be given up under each rule.
  bool specifiedRejects;
  bool crispestRejects;
};

FontResult BestSoFar() {
  FontResult best;
  best.bestSize = 13;
  best.bestMaxInkX = 9;
  best.bestMaxInkY = 11;
  best.bestGrayCount = 40;
  return best;
}

class SizeRuleTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(SizeRuleTest, JudgesTheSizeAgainstTheBest) {
  const RuleCase& c = GetParam();
  Geometry geometry = Geometry::Default();
  geometry.selection = SizeSelection::kSpecified;
  EXPECT_EQ(AcceptsSize(geometry, c.size, BestSoFar()), c.specifiedAccepts);
  EXPECT_EQ(CertainlyRejected(geometry, c.size, BestSoFar()), c.specifiedRejects);
  geometry.selection = SizeSelection::kCrispest;
  EXPECT_EQ(AcceptsSize(geometry, c.size, BestSoFar()), c.crispestAccepts);
  EXPECT_EQ(CertainlyRejected(geometry, c.size, BestSoFar()), c.crispestRejects);
  // A size that can be accepted is never given up part measured.
  EXPECT_FALSE(c.specifiedAccepts && c.specifiedRejects);
  EXPECT_FALSE(c.crispestAccepts && c.crispestRejects);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, SizeRuleTest,
    ::testing::Values(
        RuleCase{"further and crisper",
                 {.size = 14, .maxInkX = 10, .maxInkY = 11, .grayCount = 30},
                 true,
                 true,
                 false,
                 false},
        RuleCase{"further, same fringe",
                 {.size = 14, .maxInkX = 9, .maxInkY = 12, .grayCount = 40},
                 false,
                 true,
                 true,
                 false},
        RuleCase{"crisper, no further",
                 {.size = 14, .maxInkX = 9, .maxInkY = 11, .grayCount = 10},
                 false,
                 true,
                 false,
                 false},
        RuleCase{"further, more fringe",
                 {.size = 14, .maxInkX = 12, .maxInkY = 13, .grayCount = 41},
                 false,
                 false,
                 true,
                 true},
        RuleCase{"at the cell's last column and row",
                 {.size = 14, .maxInkX = 15, .maxInkY = 15, .grayCount = 0},
                 true,
                 true,
                 false,
                 false},
        RuleCase{"one column past the cell",
                 {.size = 14, .maxInkX = 16, .maxInkY = 11, .grayCount = 0},
                 false,
                 false,
                 true,
                 true},
        RuleCase{"one row past the cell",
                 {.size = 14, .maxInkX = 9, .maxInkY = 16, .grayCount = 0},
                 false,
                 false,
                 true,
                 true},
        // The probe shows nothing past the cell, yet a glyph's ink lies outside it.
        RuleCase{"ink outside the probe",
                 {.size = 14, .maxInkX = 12, .maxInkY = 12, .grayCount = 0, .inkOutside = true},
                 false,
                 false,
                 true,
                 true},
        RuleCase{"no ink", {.size = 14, .grayCount = 0}, false, false, false, false}),
    [](const auto& info) { return testing::CaseName(info.index, info.param.what); });

// Only the specified rule measures a size a font does not take as asked.
TEST(SizeRuleSelectionTest, OnlySpecifiedMeasuresSizesNotTakenAsAsked) {
  Geometry geometry = Geometry::Default();
  EXPECT_TRUE(MeasuresSizeNotTakenAsAsked(geometry));
  geometry.selection = SizeSelection::kCrispest;
  EXPECT_FALSE(MeasuresSizeNotTakenAsAsked(geometry));
}

}  // namespace
}  // namespace cellfont
