/*
 * Checks Hex with fewer, as many and more digits than the value needs; when cut, the high digits
 * go, so 0x1F600 in 4 digits is F600.
 */
#include "text/hex.h"

#include <gtest/gtest.h>

#include <string>

namespace cellfont {
namespace {

TEST(Hex, WritesUpperCaseDigitsPaddedOrCutToTheCountAsked) {
  const struct {
    unsigned value;
    int digits;
    std::string hex;
  } cases[] = {
      {0, 2, "00"},           {0xAB, 2, "AB"},      {0x7, 4, "0007"},  {0xFFFF, 4, "FFFF"},
      {0x1F600, 6, "01F600"}, {0x1F600, 4, "F600"}, {0xC0FFEE, 0, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Hex(c.value, c.digits), c.hex) << c.value;
}

}  // namespace
}  // namespace cellfont
