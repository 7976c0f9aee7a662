/*
 * Checks how the descriptor's form is chosen by name and how the sink turns one font result into a
 * file on disk. Each sink test works in a temporary folder, hands Take a record of what was
 * written beside a stem, then looks at the returned bool, the folder and the recorded error
 * output. The descriptor's content is not judged here: the written bytes are compared with a
 * direct BmFontDescriptor call.
 */
#include "export/bmfont.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/made_up_result.h"
#include "support/recording_events.h"
#include "support/test_support.h"
#include "support/written_result.h"

namespace cellfont {
namespace {

using testing::MadeUpResult;

// The match is exact and case-sensitive, so "XML" and the empty string give nullopt rather than a
// default form.
TEST(BmFontFormNamed, KnowsTheThreeFormsByTheirOptionValues) {
  EXPECT_EQ(BmFontFormNamed("text"), BmFontForm::kText);
  EXPECT_EQ(BmFontFormNamed("xml"), BmFontForm::kXml);
  EXPECT_EQ(BmFontFormNamed("binary"), BmFontForm::kBinary);
  EXPECT_EQ(BmFontFormNamed("XML"), std::nullopt);
  EXPECT_EQ(BmFontFormNamed(""), std::nullopt);
}

// The sink writes "<stem>.fnt" in its form beside the atlas, or says in one
// line why it could not, and writes nothing.
TEST(BmFontSinkTest, WritesTheDescriptorBesideTheAtlasOrOneLineWhy) {
  struct Case {
    BmFontForm form;
    std::string atlas;
    std::string error;  // empty: written
  };
  const Case cases[] = {
      {BmFontForm::kText, "42_a.png", ""},
      {BmFontForm::kXml, "42_a.png", ""},
      {BmFontForm::kBinary, "42_a\n.png", ""},
      {BmFontForm::kText, "42_a\n.png",
       "cellfont: cannot write STEM.fnt: the atlas name holds a line break, which no BMFont "
       "descriptor line can carry"},
      {BmFontForm::kXml, "42_a\x01.png",
       "cellfont: cannot write STEM.fnt: the atlas name holds a control character, which no XML "
       "descriptor can hold"},
  };
  const Geometry geometry = Geometry::Default();
  const FontResult result = MadeUpResult("a.ttf");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.atlas);
    // A new folder for each case keeps a .fnt from an earlier case from upsetting the check that a
    // refused one leaves no file.
    testing::TempDir dir;
    const std::string stem = (dir.path() / "42_a").string();
    testing::RecordingEvents events;
    BmFontSink sink(geometry, AdvanceRule::kInk, c.form, events);
    EXPECT_EQ(sink.Take(result, testing::WrittenBeside(stem, "", c.atlas)), c.error.empty());
    if (!c.error.empty()) {
      // The stem is known only at run time, so it replaces the four letters STEM; the recorded
      // line ends in CR LF.
      const std::string line = c.error.substr(0, c.error.find("STEM")) + stem +
                               c.error.substr(c.error.find("STEM") + 4) + "\r\n";
      EXPECT_EQ(events.err, line);
      EXPECT_FALSE(std::filesystem::exists(stem + ".fnt"));
      continue;
    }
    std::string expected;
    std::string error;
    ASSERT_TRUE(
        BmFontDescriptor(c.form, result, geometry, AdvanceRule::kInk, c.atlas, expected, error));
    EXPECT_EQ(testing::ReadFile(stem + ".fnt"), expected);
    EXPECT_EQ(events.err, "");
  }
}

TEST(BmFontSinkTest, AFontWithoutAnAtlasGetsNoDescriptor) {
  testing::TempDir dir;
  testing::RecordingEvents events;
  const Geometry geometry = Geometry::Default();
  BmFontSink sink(geometry, AdvanceRule::kInk, BmFontForm::kText, events);
  const std::string stem = (dir.path() / "42_a").string();
  // An empty atlas name stands for no atlas, which counts as success: Take returns true and
  // reports nothing.
  EXPECT_TRUE(sink.Take(MadeUpResult("a.ttf"), testing::WrittenBeside(stem, "", "")));
  EXPECT_TRUE(testing::FolderEntries(dir.path()).empty());
  EXPECT_EQ(events.err, "");
}

}  // namespace
}  // namespace cellfont
