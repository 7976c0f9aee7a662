#include "text/names.h"

#include <gtest/gtest.h>

#include <string>

namespace cellfont {
namespace {

TEST(HasTtfExtension, TakesNamesEndingInDotTtfInAnyCase) {
  for (const char* name : {"Body.TTF", "body.ttf", "x.tTf", ".ttf", "a::b.ttf", "ÄRGER.TTF"}) {
    EXPECT_TRUE(HasTtfExtension(name)) << name;
  }
  for (const char* name :
       {"body.ttf.bak", "body.otf", "ttf", "bodyttf", ".", "..", "", "TTF", "x.ttc", "x,ttf"}) {
    EXPECT_FALSE(HasTtfExtension(name)) << name;
  }
}

TEST(WithoutTtfExtension, CutsOnlyAFinalExtension) {
  EXPECT_EQ(WithoutTtfExtension("Foo.TTF"), "Foo");
  EXPECT_EQ(WithoutTtfExtension("a.ttf.ttf"), "a.ttf");
  EXPECT_EQ(WithoutTtfExtension(".ttf"), "");
  EXPECT_EQ(WithoutTtfExtension("a.ttf.bak"), "a.ttf.bak");
}

TEST(IsControlCharacter, IsC0DelAndC1) {
  for (const char32_t c : {0x00u, 0x0Au, 0x1Bu, 0x1Fu, 0x7Fu, 0x80u, 0x9Bu, 0x9Fu}) {
    EXPECT_TRUE(IsControlCharacter(c)) << static_cast<unsigned>(c);
  }
  for (const char32_t c : {0x20u, 0x41u, 0x7Eu, 0xA0u, 0xC4u, 0x2028u, 0xFFFDu}) {
    EXPECT_FALSE(IsControlCharacter(c)) << static_cast<unsigned>(c);
  }
}

// A printed name can neither forge a line nor steer the terminal: C0, DEL and
// C1 controls, as lone bytes or as UTF-8, are escaped byte by byte; other
// text, valid or not, is kept as it is.
TEST(PrintableName, EscapesEveryControlCharacter) {
  struct Case {
    std::string name;
    std::string printed;
  };
  const Case cases[] = {
      {"Plain.ttf", "Plain.ttf"},
      {"a\nb.ttf", "a\\x0Ab.ttf"},
      {"a\r\n.ttf", "a\\x0D\\x0A.ttf"},
      {"\x1B[31mred.ttf", "\\x1B[31mred.ttf"},
      {"del\x7F.ttf", "del\\x7F.ttf"},
      {"csi\xC2\x9B"
       "2J.ttf",
       "csi\\xC2\\x9B2J.ttf"},  // C1 as UTF-8
      {"csi\x9B"
       "2J.ttf",
       "csi\\x9B2J.ttf"},  // C1 as an 8-bit byte
      {"\xC2\x80.ttf", "\\xC2\\x80.ttf"},
      {"\xC2\xA0nbsp.ttf", "\xC2\xA0nbsp.ttf"},  // U+00A0 is no control
      {"ÄRGER.TTF", "ÄRGER.TTF"},
      {"latin1-\xC4.ttf", "latin1-\xC4.ttf"},  // not UTF-8, no control: kept
      {std::string("nul\0.ttf", 8), "nul\\x00.ttf"},
  };
  for (const Case& c : cases) EXPECT_EQ(PrintableName(c.name), c.printed) << c.printed;
}

TEST(FolderOf, CutsBeforeTheLastSlash) {
  EXPECT_EQ(FolderOf("/opt/cellfont/cellfont"), "/opt/cellfont");
  EXPECT_EQ(FolderOf("/cellfont"), "/");
  EXPECT_EQ(FolderOf("a/b"), "a");
  EXPECT_EQ(FolderOf("cellfont"), ".");
}

TEST(Message, CarriesTheProgramsName) {
  EXPECT_EQ(Message("--cell 3x3: too small"), "cellfont: --cell 3x3: too small");
}

}  // namespace
}  // namespace cellfont
