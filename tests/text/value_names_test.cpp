#include "text/value_names.h"

#include <gtest/gtest.h>

namespace cellfont {
namespace {

enum class Shade { kLight, kDark, kUnnamed };

constexpr ValueNames<Shade, 2> kShades = {{{Shade::kLight, "light"}, {Shade::kDark, "dark"}}};

TEST(ValueNames, NamesEachValueAndReadsBackOnlyTheNamesAsWritten) {
  EXPECT_EQ(NameOf(kShades, Shade::kDark), "dark");
  EXPECT_EQ(NameOf(kShades, Shade::kUnnamed), "light") << "a value without a name: the default's";
  Shade shade = Shade::kUnnamed;
  EXPECT_TRUE(ValueNamed(kShades, "dark", shade));
  EXPECT_EQ(shade, Shade::kDark);
  for (const char* other : {"Dark", "dark ", "", "ligh"}) {
    shade = Shade::kUnnamed;
    EXPECT_FALSE(ValueNamed(kShades, other, shade)) << other;
    EXPECT_EQ(shade, Shade::kUnnamed) << "a refused name leaves the value as it was";
  }
}

}  // namespace
}  // namespace cellfont
