#include "app/trace.h"

#include <gtest/gtest.h>

#include <string>

namespace cellfont {
namespace {

// The trace line ends with the verdict and then the coverage, which scripts
// cut off at "; maps ".
TEST(TraceLine, EndsWithTheVerdictAndHowManyMeasuredCharactersTheFontMaps) {
  const Geometry geometry = Geometry::Default();
  FontResult result;
  result.file = "sub dir/Foo.ttf";
  result.sizes = {
      SizeMeasure{.size = 12, .maxInkX = 4, .maxInkY = 7, .grayCount = 1493, .accepted = true},
      SizeMeasure{.size = 13, .maxInkX = 4, .maxInkY = 8, .grayCount = 1624}};
  result.bestSize = 12;
  result.bestGrayCount = 1493;
  result.maps.assign(geometry.codes.size(), false);
  for (int index = 0; index < 12; ++index) result.maps[index] = true;
  EXPECT_EQ(TraceLine(result, geometry),
            "sub dir/Foo.ttf: 12:4,7/1493* 13:4,8/1624 -> no result: best size 12 has 1493 "
            "fringe pixels (499 allowed); maps 12/145");

  result.missingRequired = {'A', 'B'};
  EXPECT_EQ(TraceLine(result, geometry),
            "sub dir/Foo.ttf: 12:4,7/1493* 13:4,8/1624 -> no result: does not map U+0041 'A' "
            "(and 1 more); maps 12/145");

  FontResult failed;
  failed.file = "x\n.ttf";
  failed.status = FontStatus::kFailed;
  failed.failure = "out of memory";
  EXPECT_EQ(TraceLine(failed, geometry), "x\\x0A.ttf: -> failed: out of memory; maps 0/145");
}

}  // namespace
}  // namespace cellfont
