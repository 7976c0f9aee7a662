#include "canvas/blend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace cellfont {
namespace {

// RoundAlpha stands in for std::lround wherever an alpha is worked out: it
// must give the same whole number for every value an alpha can take.
TEST(RoundAlphaTest, GivesWhatLroundGivesForEveryAlpha) {
  for (const double value : {0.0, -0.0, 0.49999999999999994, 0.5, 0.5000000000000001, 1.5, 2.5,
                             127.49999999999999, 127.5, 254.5, 254.99999999999997, 255.0}) {
    EXPECT_EQ(RoundAlpha(value), std::lround(value)) << value;
  }
  // As the canvas and the images work them out: a coverage byte times a scale
  // in 0..1 in double, and 255 times a scale in float.
  std::mt19937 random(19);
  std::uniform_real_distribution<double> scales(0.0, 1.0);
  for (int i = 0; i < 2000; ++i) {
    const double scale = scales(random);
    for (int coverage = 0; coverage <= 255; ++coverage) {
      ASSERT_EQ(RoundAlpha(coverage * scale), std::lround(coverage * scale))
          << coverage << " x " << scale;
    }
    const float alpha = static_cast<float>(scale) * 255.0f;
    ASSERT_EQ(RoundAlpha(alpha), std::lround(alpha)) << alpha;
  }
  // Every half between two whole alphas, and the nearest doubles either side.
  for (int whole = 0; whole < 255; ++whole) {
    const double half = whole + 0.5;
    for (const double value : {std::nextafter(half, 0.0), half, std::nextafter(half, 256.0)}) {
      ASSERT_EQ(RoundAlpha(value), std::lround(value)) << value;
    }
  }
  EXPECT_EQ(RoundAlpha(std::numeric_limits<double>::quiet_NaN()), 0);
}

}  // namespace
}  // namespace cellfont
