/*
 * Checks a value-to-name table in both directions, value to text and text back to value, and then
 * the joining of its names into lists, using tables of one, two and three rows.
 */
#include "text/value_names.h"

#include <gtest/gtest.h>

namespace cellfont {
namespace {

// kUnnamed has no row in kShades, so it serves both as the lookup miss and as a marker that no
// successful parse of that table can produce.
enum class Shade { kLight, kDark, kUnnamed };

constexpr ValueNames<Shade, 2> kShades = {{{Shade::kLight, "light"}, {Shade::kDark, "dark"}}};

TEST(ValueNames, NamesEachValueAndReadsBackOnlyTheNamesAsWritten) {
  EXPECT_EQ(NameOf(kShades, Shade::kDark), "dark");
  EXPECT_EQ(NameOf(kShades, Shade::kUnnamed), "light") << "a value without a name: the default's";
  Shade shade = Shade::kUnnamed;
  EXPECT_TRUE(ValueNamed(kShades, "dark", shade));
  EXPECT_EQ(shade, Shade::kDark);
  for (const char* other : {"Dark", "dark ", "", "ligh"}) {
    // Resets the kDark left by the successful read above, so the check below compares against a
    // known value.
    shade = Shade::kUnnamed;
    EXPECT_FALSE(ValueNamed(kShades, other, shade)) << other;
    EXPECT_EQ(shade, Shade::kUnnamed) << "a refused name leaves the value as it was";
  }
}

// The help's "a|b|c" and an error's "a, b or c" list every name once, in the
// table's order, whatever its length.
TEST(ValueNames, JoinsTheNamesInTheTablesOrder) {
  constexpr ValueNames<Shade, 1> kOne = {{{Shade::kDark, "dark"}}};
  constexpr ValueNames<Shade, 3> kThree = {
      {{Shade::kLight, "light"}, {Shade::kDark, "dark"}, {Shade::kUnnamed, "none"}}};
  EXPECT_EQ(HelpChoices(kOne), "dark");
  EXPECT_EQ(HelpChoices(kShades), "light|dark");
  EXPECT_EQ(HelpChoices(kThree), "light|dark|none");
  // Row count decides the separators: one name uses neither, two use only " or ", three use ", "
  // and then " or ".
  EXPECT_EQ(NamesJoined(kOne, ", ", " or "), "dark");
  EXPECT_EQ(NamesJoined(kShades, ", ", " or "), "light or dark");
  EXPECT_EQ(NamesJoined(kThree, ", ", " or "), "light, dark or none");
}

}  // namespace
}  // namespace cellfont
