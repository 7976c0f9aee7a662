#include "text/json_text.h"

#include <gtest/gtest.h>

#include <string>

#include "support/case_name.h"

namespace cellfont {
namespace {

const std::string kFffd = "\xEF\xBF\xBD";

struct JsonCase {
  std::string input;
  std::string json;  // JsonString
  bool utf8;         // IsUtf8
  std::string hex;   // JsonHexBytes
};

class JsonTextTest : public ::testing::TestWithParam<JsonCase> {};

TEST_P(JsonTextTest, StringsAreJsonWhateverTheBytes) {
  const JsonCase& c = GetParam();
  EXPECT_EQ(JsonString(c.input), c.json);
  EXPECT_EQ(IsUtf8(c.input), c.utf8);
  EXPECT_EQ(JsonHexBytes(c.input), c.hex);
  // Nothing in the literal but printable ASCII and whole UTF-8 characters.
  const std::string json = JsonString(c.input);
  EXPECT_TRUE(IsUtf8(json)) << json;
  for (const char byte : json) EXPECT_GE(static_cast<unsigned char>(byte), 0x20) << json;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, JsonTextTest,
    ::testing::Values(
        JsonCase{"", "\"\"", true, "\"\""},
        JsonCase{"ProggyTiny.ttf", "\"ProggyTiny.ttf\"", true, "\"50726f67677954696e792e747466\""},
        // Quote and backslash are escaped; '/' and markup need nothing.
        JsonCase{"a\"b\\c/<d>", "\"a\\\"b\\\\c/<d>\"", true, "\"6122625c632f3c643e\""},
        // Line breaks and tabs in their short forms, other C0 controls and DEL as \u.
        JsonCase{"l\nr\rt\tb\x01\x1b\x7f", "\"l\\nr\\rt\\tb\\u0001\\u001b\\u007f\"", true,
                 "\"6c0a720d740962011b7f\""},
        // A C1 control written in UTF-8 is a control too.
        JsonCase{"c1\xC2\x85", "\"c1\\u0085\"", true, "\"6331c285\""},
        // Other characters stay as they are, U+2028 and astral ones included.
        JsonCase{"caf\xC3\xA9 \xE2\x80\xA8 \xF0\x9F\x98\x80",
                 "\"caf\xC3\xA9 \xE2\x80\xA8 \xF0\x9F\x98\x80\"", true,
                 "\"636166c3a920e280a820f09f9880\""},
        // Each byte that starts no UTF-8 character is one U+FFFD: a stray byte, a
        // sequence cut short, an overlong form, an encoded surrogate.
        JsonCase{"bad\xFF\xFE", "\"bad" + kFffd + kFffd + "\"", false, "\"626164fffe\""},
        JsonCase{"cut\xE2\x82", "\"cut" + kFffd + kFffd + "\"", false, "\"637574e282\""},
        JsonCase{"\xC0\xAF", "\"" + kFffd + kFffd + "\"", false, "\"c0af\""},
        JsonCase{"\xED\xA0\x80", "\"" + kFffd + kFffd + kFffd + "\"", false, "\"eda080\""},
        // A NUL inside is a character like any other control.
        JsonCase{std::string("a\0b", 3), "\"a\\u0000b\"", true, "\"610062\""}),
    [](const ::testing::TestParamInfo<JsonCase>& info) {
      return testing::CaseName(info.index, info.param.input);
    });

}  // namespace
}  // namespace cellfont
