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

// With several hintings, each one's trials follow its name in the order tried,
// the one whose best size gave the results marked; the verdict and the
// coverage end the line as before.
TEST(TraceLine, ShowsEachHintingsTrialsAndWhichWon) {
  const Geometry geometry = Geometry::Default();
  FontResult result;
  result.file = "Foo.ttf";
  result.hinting = Hinting::kNative;
  result.sizes = {
      SizeMeasure{.size = 12, .maxInkX = 5, .maxInkY = 9, .grayCount = 0, .accepted = true}};
  result.bestSize = 12;
  result.bestMaxInkX = 5;
  result.bestMaxInkY = 9;
  result.bestGrayCount = 0;
  result.maps.assign(geometry.codes.size(), true);
  result.hintingTrials = {
      {.hinting = Hinting::kAuto,
       .sizes = {SizeMeasure{
                     .size = 12, .maxInkX = 5, .maxInkY = 9, .grayCount = 7, .accepted = true},
                 SizeMeasure{.size = 13, .maxInkX = 6, .maxInkY = 9, .grayCount = 40}}},
      {.hinting = Hinting::kNative, .sizes = result.sizes, .chosen = true},
      {.hinting = Hinting::kNone, .sizes = {}}};
  EXPECT_EQ(TraceLine(result, geometry),
            "Foo.ttf: auto: 12:5,9/7* 13:6,9/40; native (chosen): 12:5,9/0*; none: -> best size "
            "12; maps 145/145");
}

// Under --place fit a font with results tells how far its best size's glyphs
// were moved, right and down, after the verdict; without results, nothing.
TEST(TraceLine, ShowsTheChosenSizesMoveUnderPlaceFit) {
  Geometry geometry = Geometry::Default();
  geometry.place = PlaceRule::kFit;
  FontResult result;
  result.file = "Pixel.ttf";
  result.sizes = {SizeMeasure{
      .size = 16, .maxInkX = 7, .maxInkY = 15, .grayCount = 0, .accepted = true, .shift = {2, -1}}};
  result.bestSize = 16;
  result.bestMaxInkX = 7;
  result.bestMaxInkY = 15;
  result.bestGrayCount = 0;
  result.placeShift = {2, -1};
  result.maps.assign(geometry.codes.size(), true);
  EXPECT_EQ(TraceLine(result, geometry),
            "Pixel.ttf: 16:7,15/0* -> best size 16 (glyphs moved +2,-1); maps 145/145");
  result.placeShift = {0, 0};
  EXPECT_EQ(TraceLine(result, geometry),
            "Pixel.ttf: 16:7,15/0* -> best size 16 (glyphs moved 0,0); maps 145/145");
  geometry.place = PlaceRule::kFont;
  EXPECT_EQ(TraceLine(result, geometry), "Pixel.ttf: 16:7,15/0* -> best size 16; maps 145/145");
  geometry.place = PlaceRule::kFit;
  result.bestGrayCount = 600;
  EXPECT_EQ(TraceLine(result, geometry),
            "Pixel.ttf: 16:7,15/0* -> no result: best size 16 has 600 fringe pixels (499 "
            "allowed); maps 145/145");
}

}  // namespace
}  // namespace cellfont
