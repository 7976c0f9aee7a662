/*
 * Checks the forms in which a text enters a page: escaped for HTML, as a JSON string inside a
 * script, and as a relative link. One table gives each input with both escaped forms, and a
 * general check for leftover markup runs on top of the exact comparison. The link functions are
 * tested apart, because they must keep the bytes that the other forms replace.
 */
#include "text/html_escape.h"

#include <gtest/gtest.h>

#include <string>

#include "support/case_name.h"

namespace cellfont {
namespace {

const std::string kHostile = "<img src=x onerror=alert(1)>";
// Written into a script element unescaped, this would end that element and start another.
const std::string kBreakout = "</script><script>alert(1)</script><!--";
// The replacement character U+FFFD in UTF-8.
const std::string kFffd = "\xEF\xBF\xBD";

// ---------------------------------------------------------------- escaping

struct EscapeCase {
  std::string input;
  std::string html;
  // The whole literal, its surrounding quotes included.
  std::string json;
};

class EscapeTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeTest, HtmlAndScriptFormsHoldNoMarkup) {
  const EscapeCase& c = GetParam();
  EXPECT_EQ(HtmlEscaped(c.input), c.html);
  EXPECT_EQ(ScriptJsonString(c.input), c.json);
  // Does not depend on the table, so an expected value that wrongly held a bracket would fail
  // here.
  for (const std::string& escaped : {HtmlEscaped(c.input), ScriptJsonString(c.input)}) {
    EXPECT_EQ(escaped.find('<'), std::string::npos) << escaped;
    EXPECT_EQ(escaped.find('>'), std::string::npos) << escaped;
  }
  // Quotes are checked in the HTML form alone, since the JSON form is itself enclosed in double
  // quotes and leaves the single quote as it is.
  EXPECT_EQ(HtmlEscaped(c.input).find_first_of("\"'"), std::string::npos);
}

// Malformed input gives one U+FFFD for each byte, so the surrogate ED A0 80 gives three, while the
// control U+0085, valid as C2 85, gives one. The last input passes its length of 10 because a
// plain C string would end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Texts, EscapeTest,
    ::testing::Values(
        EscapeCase{"ProggyTiny.ttf", "ProggyTiny.ttf", "\"ProggyTiny.ttf\""},
        EscapeCase{kHostile, "&lt;img src=x onerror=alert(1)&gt;",
                   R"("\u003cimg src=x onerror=alert(1)\u003e")"},
        EscapeCase{
            kBreakout, "&lt;/script&gt;&lt;script&gt;alert(1)&lt;/script&gt;&lt;!--",
            R"("\u003c/script\u003e\u003cscript\u003ealert(1)\u003c/script\u003e\u003c!--")"},
        EscapeCase{"a&b\"c'd\\e", "a&amp;b&quot;c&#39;d\\e", R"("a\u0026b\"c'd\\e")"},
        EscapeCase{"&lt;", "&amp;lt;", R"("\u0026lt;")"},
        // Valid UTF-8 stays; U+2028 and U+2029 end lines in old script parsers.
        EscapeCase{"\xC3\x84rger \xE2\x80\xA8\xE2\x80\xA9 \xF0\x9F\x98\x80",
                   "\xC3\x84rger \xE2\x80\xA8\xE2\x80\xA9 \xF0\x9F\x98\x80",
                   "\"\xC3\x84rger \\u2028\\u2029 \xF0\x9F\x98\x80\""},
        // Bytes that are not UTF-8 and control characters show as U+FFFD.
        EscapeCase{"bad\xFF", "bad" + kFffd, "\"bad" + kFffd + "\""},
        EscapeCase{"\xC0\xBC", kFffd + kFffd, "\"" + kFffd + kFffd + "\""},
        EscapeCase{"\xE2\x80", kFffd + kFffd, "\"" + kFffd + kFffd + "\""},
        EscapeCase{"\xED\xA0\x80", kFffd + kFffd + kFffd, "\"" + kFffd + kFffd + kFffd + "\""},
        EscapeCase{std::string("a\nb\tc\0d\x7F\xC2\x85", 10),
                   "a" + kFffd + "b" + kFffd + "c" + kFffd + "d" + kFffd + kFffd,
                   "\"a" + kFffd + "b" + kFffd + "c" + kFffd + "d" + kFffd + kFffd + "\""}),
    [](const auto& info) { return testing::CaseName(info.index, info.param.input); });

TEST(FileNameUrlTest, KeepsTheExactBytesAsARelativePath) {
  EXPECT_EQ(FileNameUrl("175_proggytiny.png"), "175_proggytiny.png");
  EXPECT_EQ(FileNameUrl("175_" + kHostile + ".png"),
            "175_%3Cimg%20src%3Dx%20onerror%3Dalert%281%29%3E.png");
  EXPECT_EQ(FileNameUrl("0_a%b#c?d&e\"f'g:h.png"), "0_a%25b%23c%3Fd%26e%22f%27g%3Ah.png");
  // An encoded colon keeps the name from being read as a URL scheme.
  EXPECT_EQ(FileNameUrl("javascript:alert(1)"), "javascript%3Aalert%281%29");
  // The byte FF is encoded as it stands and not replaced, so the link still names the same file.
  EXPECT_EQ(FileNameUrl("\xC3\xA4\xFF~-_."), "%C3%A4%FF~-_.");
}

TEST(FilePathUrlTest, KeepsTheSlashesBetweenFoldersAndEncodesEachPart) {
  EXPECT_EQ(FilePathUrl("0_foo.png"), "0_foo.png");
  EXPECT_EQ(FilePathUrl("sub dir/mono/0_foo.png"), "sub%20dir/mono/0_foo.png");
  EXPECT_EQ(FilePathUrl("a:b/c?d/#e.png"), "a%3Ab/c%3Fd/%23e.png");
  // The empty part between two slashes is kept.
  EXPECT_EQ(FilePathUrl("javascript:alert(1)//x.png"), "javascript%3Aalert%281%29//x.png");
}

}  // namespace
}  // namespace cellfont
