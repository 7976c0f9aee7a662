/*
 * Checks how text becomes a C identifier and how repeated names are kept apart. CIdentifier is
 * tested on single texts, while CNameRegistry is tested as a sequence, since what Unused gives
 * depends on the names passed to Take before.
 */
#include "export/c_names.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support/case_name.h"

namespace cellfont {
namespace {

struct IdentifierCase {
  std::string text;
  std::string identifier;
};

// GoogleTest finds this through the parameter's type and prints the text instead of the struct's
// raw bytes.
void PrintTo(const IdentifierCase& c, std::ostream* os) { *os << c.text; }

class CIdentifierTest : public ::testing::TestWithParam<IdentifierCase> {};

// What C and C++ both take, and keep for no one: a letter first, no "__".
TEST_P(CIdentifierTest, GivesAnIdentifierNeitherLanguageKeeps) {
  const std::string identifier = CIdentifier(GetParam().text);
  EXPECT_EQ(identifier, GetParam().identifier);
  // An underscore needs a letter or digit after it unless it is the last character, so "caf_"
  // passes.
  EXPECT_TRUE(std::regex_match(identifier, std::regex("[A-Za-z]([A-Za-z0-9]|_[A-Za-z0-9])*_?")))
      << identifier;
}

// A run of other bytes or underscores becomes one underscore: "a - b__c" gives "a_b_c". The
// "font_" prefix goes before a leading digit, a keyword of either language, or text with nothing
// usable; "integer" merely starts with a keyword and stays.
INSTANTIATE_TEST_SUITE_P(
    Texts, CIdentifierTest,
    ::testing::Values(
        IdentifierCase{"TerminusTTF-4.46.0_8x16", "TerminusTTF_4_46_0_8x16"},
        IdentifierCase{"_16x16", "font_16x16"}, IdentifierCase{"__16x16", "font_16x16"},
        IdentifierCase{"_Upper_16x16", "Upper_16x16"},
        IdentifierCase{"1lead_16x16", "font_1lead_16x16"},
        IdentifierCase{"_1lead_16x16", "font_1lead_16x16"}, IdentifierCase{"a - b__c", "a_b_c"},
        IdentifierCase{"caf\xC3\xA9 \xE7\xBE\x8E", "caf_"}, IdentifierCase{"\xFF\xFE", "font_"},
        IdentifierCase{"", "font_"}, IdentifierCase{"int", "font_int"},
        IdentifierCase{"class", "font_class"}, IdentifierCase{"restrict", "font_restrict"},
        IdentifierCase{"integer", "integer"}),
    [](const auto& info) { return testing::CaseName(info.index, info.param.text); });

// "x_16x16_2" is already taken when it is asked for, so it gets its own suffix, and the next
// "x_16x16" moves on to 3. Names differing in case are distinct.
TEST(CNameRegistryTest, GivesEachNameOnceWithTheFirstFreeNumber) {
  CNameRegistry registry;
  const std::vector<std::pair<std::string, std::string>> steps = {
      {"x_16x16", "x_16x16"},   {"x_16x16", "x_16x16_2"}, {"x_16x16_2", "x_16x16_2_2"},
      {"x_16x16", "x_16x16_3"}, {"X_16x16", "X_16x16"},
  };
  for (const auto& [wanted, given] : steps) {
    const std::string name = registry.Unused(wanted);
    EXPECT_EQ(name, given) << wanted;
    registry.Take(name);
  }
  // Asking alone takes nothing: a name not taken stays free.
  EXPECT_EQ(registry.Unused("y_8x8"), "y_8x8");
  EXPECT_EQ(registry.Unused("y_8x8"), "y_8x8");
}

}  // namespace
}  // namespace cellfont
