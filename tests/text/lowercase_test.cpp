/*
 * Checks lower-casing at three levels: the table of pairs, the mapping of one code point, and
 * whole UTF-8 texts. The table's size and order are checked first, then the mapping is run over
 * the whole plane and must change as many codes as the table has pairs. Two parameterised suites
 * follow with chosen code points and byte strings, including malformed ones.
 */
#include "text/lowercase.h"

#include <gtest/gtest.h>

#include <string>

#include "support/case_name.h"

namespace cellfont {
namespace {

TEST(LowerCasePairsTest, HoldsUnicode51sMappingsOfThePlaneSortedAndOnce) {
  const auto pairs = LowerCasePairs();
  ASSERT_EQ(pairs.size(), 983u);
  // Strictly less also rules out duplicates, since equal neighbours would fail. The loop starts at
  // 1 because each pair is compared with the one before it.
  for (size_t i = 1; i < pairs.size(); ++i) {
    EXPECT_LT(pairs[i - 1].upper, pairs[i].upper) << "at index " << i;
  }
  int mapped = 0;
  // char32_t can hold 0x10000, which ends the loop; a 16-bit counter would wrap to 0 and run for
  // ever.
  for (char32_t code = 0; code <= 0xFFFF; ++code) {
    if (SimpleLowerCase(code) != code) ++mapped;
  }
  // A lookup that missed a single pair of the table would give 982.
  EXPECT_EQ(mapped, 983);
}

struct CodePointCase {
  char32_t code;
  char32_t lower;
  // Used in the test's name as well as in the failure message.
  const char* why;
};

class SimpleLowerCaseTest : public ::testing::TestWithParam<CodePointCase> {};

TEST_P(SimpleLowerCaseTest, MapsAsUnicode51) {
  // The casts make a failure print plain numbers.
  EXPECT_EQ(static_cast<uint32_t>(SimpleLowerCase(GetParam().code)),
            static_cast<uint32_t>(GetParam().lower))
      << GetParam().why;
}

// Where both codes are equal, the mapping must leave the character alone. U+2C70 and U+13A0 gained
// their lower case after Unicode 5.1, and U+10400 has one but lies beyond the plane that is
// covered.
INSTANTIATE_TEST_SUITE_P(
    Cases, SimpleLowerCaseTest,
    ::testing::Values(CodePointCase{U'A', U'a', "first ASCII capital"},
                      CodePointCase{U'Z', U'z', "last"}, CodePointCase{U'a', U'a', "already small"},
                      CodePointCase{U'@', U'@', "no letter"},
                      CodePointCase{U'[', U'[', "just after Z"},
                      CodePointCase{0xC0, 0xE0, "A with grave"},
                      CodePointCase{0x3A9, 0x3C9, "omega"},
                      CodePointCase{0x130, U'i', "capital I with dot above"},
                      CodePointCase{0x23A, 0x2C65, "small letter from a later block"},
                      CodePointCase{0x10A0, 0x2D00, "Georgian, lower case added in 4.1"},
                      CodePointCase{0x1E9E, 0xDF, "capital sharp s, added in 5.1"},
                      CodePointCase{0x370, 0x371, "heta, both added in 5.1"},
                      CodePointCase{0x2C70, 0x2C70, "turned alpha, added in 5.2"},
                      CodePointCase{0x13A0, 0x13A0, "Cherokee: its lower case came in 8.0"},
                      CodePointCase{0x10400, 0x10400, "beyond the plane: Deseret long I"},
                      CodePointCase{0xFFFF, 0xFFFF, "last of the plane"}),
    [](const auto& info) { return testing::CaseName(info.index, info.param.why); });

struct TextCase {
  std::string text;
  std::string lower;
  const char* why;
};

class LowerCaseUtf8Test : public ::testing::TestWithParam<TextCase> {};

// Malformed bytes must come out unchanged without stopping the work: in C3 C3 84 the first C3 is
// kept, and C3 84 after it is still read as a letter and lowered to C3 A4.
TEST_P(LowerCaseUtf8Test, LowersValidUtf8AndKeepsOtherBytes) {
  EXPECT_EQ(LowerCaseUtf8(GetParam().text), GetParam().lower) << GetParam().why;
}

// A result may differ in length from its input: C4 B0 shrinks to the single byte "i", and C8 BA
// grows to the three bytes E2 B1 A5. Some literals are split because a hex escape takes in all hex
// digits that follow, so the "B" after \xFF would otherwise become part of the number.
INSTANTIATE_TEST_SUITE_P(
    Cases, LowerCaseUtf8Test,
    ::testing::Values(TextCase{"", "", "empty"}, TextCase{"Foo.TTF", "foo.ttf", "ASCII"},
                      TextCase{"\xC3\x84RGER.TTF", "\xC3\xA4rger.ttf", "two-byte letter"},
                      TextCase{"\xC4\xB0x", "ix", "mapping to a shorter encoding"},
                      TextCase{"\xC8\xBA", "\xE2\xB1\xA5", "mapping to a longer encoding"},
                      TextCase{"\xCE\xA9\xE1\xBA\x9E", "\xCF\x89\xC3\x9F",
                               "omega, capital sharp s"},
                      TextCase{"\xF0\x90\x90\x80Z", "\xF0\x90\x90\x80z", "four-byte letter kept"},
                      TextCase{"A\xFF"
                               "B",
                               "a\xFF"
                               "b",
                               "byte never in UTF-8"},
                      TextCase{"\x80"
                               "A",
                               "\x80"
                               "a",
                               "stray continuation byte"},
                      TextCase{"\xC0\xAF"
                               "A",
                               "\xC0\xAF"
                               "a",
                               "overlong slash"},
                      TextCase{"\xE0\x80\x81", "\xE0\x80\x81", "overlong three-byte A"},
                      TextCase{"\xF0\x80\x81\x81", "\xF0\x80\x81\x81", "overlong four-byte A"},
                      TextCase{"\xED\xA0\x80", "\xED\xA0\x80", "surrogate"},
                      TextCase{"\xF4\x90\x80\x80", "\xF4\x90\x80\x80", "beyond U+10FFFF"},
                      TextCase{"\xC3"
                               "A",
                               "\xC3"
                               "a",
                               "lead byte cut short by a letter"},
                      TextCase{"\xE2\x82", "\xE2\x82", "truncated at the end"},
                      TextCase{"\xC3\xC3\x84", "\xC3\xC3\xA4", "truncated lead, then a letter"}),
    [](const auto& info) { return testing::CaseName(info.index, info.param.why); });

}  // namespace
}  // namespace cellfont
