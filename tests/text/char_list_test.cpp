/*
 * Checks two ways to a set of character codes, ParseCharList from a written list and CharsOfText
 * from sample text, and CodeName, which writes a code as text. Both ways are expected to give
 * ascending codes without repeats, and an error text that is empty on success.
 */
#include "text/char_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cellfont {
namespace {

// Both ends are included: Range(32, 34) gives 32, 33 and 34.
std::vector<int> Range(int first, int last) {
  std::vector<int> codes;
  for (int code = first; code <= last; ++code) codes.push_back(code);
  return codes;
}

TEST(ParseCharList, ReadsCodesAndRangesAscendingEachOnce) {
  struct Case {
    std::string list;
    std::vector<int> codes;
  };
  // 95 codes of printable ASCII and 96 from 160 up, 191 in all; 127 to 159 are left out.
  std::vector<int> latin1 = Range(32, 126);
  const std::vector<int> upper = Range(160, 255);
  latin1.insert(latin1.end(), upper.begin(), upper.end());
  // In "90,65,65-66,U+41" the code 65 is named three times, once in hex, and must come out once.
  const Case cases[] = {
      {"65", {65}},
      {"32-126,160-255", latin1},
      {"U+20-U+7E,U+A0-U+FF", latin1},
      {"u+41,66,u+0043", {65, 66, 67}},
      {"90,65,65-66,U+41", {65, 66, 90}},
      {"U+2500-U+2502,U+B0", {0xB0, 0x2500, 0x2501, 0x2502}},
      {"65535", {65535}},
      {"32-32", {32}},
  };
  for (const Case& c : cases) {
    std::vector<int> codes;
    std::string error;
    EXPECT_TRUE(ParseCharList(c.list, codes, error)) << c.list;
    EXPECT_EQ(codes, c.codes) << c.list;
    EXPECT_EQ(error, "") << c.list;
  }
}

TEST(ParseCharList, RefusesMalformedListsAndCodesOutOfRange) {
  struct Case {
    std::string list;
    std::string error;
  };
  // The messages show an item split at its first hyphen: "-5" has an empty first half, and
  // "65-70-80" leaves '70-80' as the second. The twenty-digit number exceeds 64 bits and must
  // still be reported as out of range, not wrapped into a valid code.
  const Case cases[] = {
      {"", "an empty item in the list"},
      {"65,", "an empty item in the list"},
      {"65,,66", "an empty item in the list"},
      {"A", "'A' is not a code (a decimal number or U+ and hex digits)"},
      {"U+", "'U+' is not a code (a decimal number or U+ and hex digits)"},
      {"65 ", "'65 ' is not a code (a decimal number or U+ and hex digits)"},
      {"-5", "'' is not a code (a decimal number or U+ and hex digits)"},
      {"31", "code 31 is out of range (32 to 65535)"},
      {"65536", "code 65536 is out of range (32 to 65535)"},
      {"U+10000", "code U+10000 is out of range (32 to 65535)"},
      {"99999999999999999999", "code 99999999999999999999 is out of range (32 to 65535)"},
      {"90-65", "range 90-65 runs backwards"},
      {"65-70-80", "'70-80' is not a code (a decimal number or U+ and hex digits)"},
  };
  for (const Case& c : cases) {
    std::vector<int> codes;
    std::string error;
    EXPECT_FALSE(ParseCharList(c.list, codes, error)) << c.list;
    EXPECT_EQ(error, c.error) << c.list;
  }
}

TEST(CharsOfText, TakesEveryDistinctPrintableCharacter) {
  std::vector<int> codes;
  std::string error;
  // Left out are the line breaks, the tab, the control U+009B, the line separator U+2028 and
  // U+1F600, which lies above 65535.
  EXPECT_TRUE(CharsOfText("baba\r\n\tc\xC2\xB0\xE2\x94\x80\xC2\x9B\xE2\x80\xA8\xF0\x9F\x98\x80",
                          codes, error));
  EXPECT_EQ(codes, (std::vector<int>{'a', 'b', 'c', 0xB0, 0x2500}));
  EXPECT_EQ(error, "");
  // `codes` still holds five codes from the call above, so this shows that the list is replaced
  // and not added to.
  EXPECT_TRUE(CharsOfText("\r\n", codes, error));
  EXPECT_TRUE(codes.empty());
  EXPECT_FALSE(CharsOfText("ab\xFF", codes, error));
  EXPECT_EQ(error, "not UTF-8 text");
}

TEST(CodeName, ShowsTheCharacterWhenPrintable) {
  EXPECT_EQ(CodeName('A'), "U+0041 'A'");
  EXPECT_EQ(CodeName(0xB0), "U+00B0 '\xC2\xB0'");
  EXPECT_EQ(CodeName(' '), "U+0020");
  EXPECT_EQ(CodeName(0x9B), "U+009B");
}

}  // namespace
}  // namespace cellfont
