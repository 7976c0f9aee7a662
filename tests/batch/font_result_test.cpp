// What a font's result says of it: whether it yields result files.

#include "batch/font_result.h"

#include <gtest/gtest.h>

namespace cellfont {
namespace {

const Geometry kGeometry = Geometry::Default();

TEST(AcceptanceTest, NeedsAnAcceptedSizeAndFewerThan500GrayPixels) {
  const auto passes = [](int bestSize, int bestGrayCount) {
    FontResult result;
    result.bestSize = bestSize;
    result.bestGrayCount = bestGrayCount;
    return result.HasResults(kGeometry);
  };
  EXPECT_TRUE(passes(12, 499));
  EXPECT_TRUE(passes(18, 0));
  EXPECT_FALSE(passes(12, 500));
  EXPECT_FALSE(passes(0, 0));
  EXPECT_FALSE(passes(0, 499));
}

}  // namespace
}  // namespace cellfont
