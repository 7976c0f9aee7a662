/*
 * Checks the XML form of the BMFont descriptor by comparing its lines as written, without parsing
 * the XML. Xml asks BmFontDescriptor for that form and Lines cuts the result apart, so the tests
 * rely on fixed line positions. One test pins the layout, while the others feed in awkward names
 * to see what is escaped, replaced or refused.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "export/bmfont.h"
#include "support/made_up_result.h"

namespace cellfont {
namespace {

const Geometry kGeometry = Geometry::Default();

using testing::MadeUpResult;

bool Xml(const FontResult& result, const std::string& png, std::string& xml, std::string& error) {
  return BmFontDescriptor(BmFontForm::kXml, result, kGeometry, AdvanceRule::kInk, png, xml, error);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

TEST(BmFontXmlTest, SaysWhatTheTextFormSaysAsElements) {
  std::string error;
  std::string xml;
  ASSERT_TRUE(Xml(MadeUpResult("Made Up.ttf"), "42_made up.png", xml, error)) << error;
  const std::vector<std::string> lines = Lines(xml);
  // Eight lines come before the characters and two after them, hence 10 + 144, with the closing
  // chars tag at index 8 + 144 = 152.
  ASSERT_EQ(lines.size(), 10u + 144u);
  EXPECT_EQ(lines[0], "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  EXPECT_EQ(lines[1], "<font>");
  EXPECT_EQ(lines[2],
            "  <info face=\"Made Up\" size=\"15\" bold=\"0\" italic=\"0\" charset=\"\" "
            "unicode=\"1\" stretchH=\"100\" smooth=\"0\" aa=\"1\" padding=\"0,0,0,0\" "
            "spacing=\"0,0\"/>");
  EXPECT_EQ(lines[3],
            "  <common lineHeight=\"13\" base=\"10\" scaleW=\"192\" scaleH=\"192\" pages=\"1\" "
            "packed=\"0\"/>");
  EXPECT_EQ(lines[4], "  <pages>");
  EXPECT_EQ(lines[5], "    <page id=\"0\" file=\"42_made up.png\"/>");
  EXPECT_EQ(lines[6], "  </pages>");
  EXPECT_EQ(lines[7], "  <chars count=\"144\">");
  // The expected widths follow 1 + code % 7, and the advance adds one more. 'B' is 66 and 66 % 7 =
  // 3, so its width is 4 and its advance 5; code 175 leaves no remainder, so it has width 1 and
  // advance 2.
  EXPECT_EQ(lines[8 + 'B' - 32],
            "    <char id=\"66\" x=\"160\" y=\"32\" width=\"16\" height=\"16\" xoffset=\"0\" "
            "yoffset=\"0\" xadvance=\"" +
                std::to_string(1 + 'B' % 7 + 1) + "\" page=\"0\" chnl=\"15\"/>");
  EXPECT_EQ(lines[8 + 143],
            "    <char id=\"175\" x=\"176\" y=\"176\" width=\"16\" height=\"16\" "
            "xoffset=\"0\" yoffset=\"0\" xadvance=\"" +
                std::to_string(1 + 175 % 7 + 1) + "\" page=\"0\" chnl=\"15\"/>");
  EXPECT_EQ(lines[152], "  </chars>");
  EXPECT_EQ(lines.back(), "</font>");
}

struct NameCase {
  std::string file;
  std::string png;
  std::string face;  // the info element's face attribute as written
  std::string page;  // the page element's file attribute as written; empty when refused
};

class BmFontXmlNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(BmFontXmlNameTest, EscapesTheNameOrRefusesIt) {
  const NameCase& name = GetParam();
  std::string error;
  std::string xml;
  const bool written = Xml(MadeUpResult(name.file), name.png, xml, error);
  if (name.page.empty()) {
    EXPECT_FALSE(written) << xml;
    EXPECT_NE(error, "");
    // The message has to stay on one line, since the sink adds the line end itself.
    EXPECT_EQ(error.find('\n'), std::string::npos);
    return;
  }
  ASSERT_TRUE(written) << error;
  const std::vector<std::string> lines = Lines(xml);
  // A line break left raw in a name would raise this count and shift the lines indexed below.
  ASSERT_EQ(lines.size(), 10u + 144u) << "no line was broken or added";
  EXPECT_TRUE(lines[2].starts_with("  <info face=\"" + name.face + "\" size=\"15\" ")) << lines[2];
  EXPECT_EQ(lines[5], "    <page id=\"0\" file=\"" + name.page + "\"/>");
}

// The file attribute must give back the exact name, so special characters become entities or
// character references; an XML parser would turn a raw tab or line break in an attribute into a
// space. An "&amp;" already in the name becomes "&amp;amp;" and so reads back unchanged.
// Apostrophes can stay because the attributes use double quotes. The face may lose detail instead:
// a double quote becomes an apostrophe, a tab or line break a question mark.
INSTANTIATE_TEST_SUITE_P(
    Names, BmFontXmlNameTest,
    ::testing::Values(
        NameCase{"plain.ttf", "175_plain.png", "plain", "175_plain.png"},
        NameCase{"say \"hi\".ttf", "175_say \"hi\".png", "say 'hi'", "175_say &quot;hi&quot;.png"},
        NameCase{"<b>&amp;'x'.ttf", "175_<b>&amp;'x'.png", "&lt;b&gt;&amp;amp;'x'",
                 "175_&lt;b&gt;&amp;amp;'x'.png"},
        // A listed name holds no '/' but between folders: the face is its last part.
        NameCase{"\"/><page id=\"1.ttf", "175_\"/><page id=\"1.png", "&gt;&lt;page id='1",
                 "175_&quot;/&gt;&lt;page id=&quot;1.png"},
        NameCase{"line\nbreak.ttf", "175_line\nbreak.png", "line?break", "175_line&#10;break.png"},
        NameCase{"tab\tcr\r.ttf", "175_tab\tcr\r.png", "tab?cr?", "175_tab&#9;cr&#13;.png"},
        NameCase{"\xC3\x84rger.ttf", "175_\xC3\xA4rger.png", "\xC3\x84rger",
                 "175_\xC3\xA4rger.png"},
        // XML holds neither bytes that are not UTF-8 nor most control characters.
        NameCase{"bad\xFF.ttf", "175_bad\xFF.png", "", ""},
        NameCase{"ctl\x01.ttf", "175_ctl\x01.png", "", ""},
        NameCase{"esc\x1B.ttf", "175_esc\x1B.png", "", ""},
        NameCase{"cut\xC3.ttf", "175_cut\xC3.png", "", ""}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// The face is only informative: what XML cannot hold is replaced, never refused.
TEST(BmFontXmlTest, AFaceXmlCannotHoldIsReplaced) {
  std::string error;
  std::string xml;
  // The atlas name is plain here, so nothing in it can cause a refusal; the two bytes in the face
  // become one '?' each.
  ASSERT_TRUE(Xml(MadeUpResult("bad\xFF\x01.ttf"), "175_bad.png", xml, error)) << error;
  EXPECT_TRUE(Lines(xml)[2].starts_with("  <info face=\"bad??\" ")) << Lines(xml)[2];
}

}  // namespace
}  // namespace cellfont
