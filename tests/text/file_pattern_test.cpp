/*
 * Checks how file names are matched against shell-style patterns, singly and in lists, and which
 * patterns are refused beforehand. Chosen pairs run as parameterised tests. The default pattern is
 * instead compared with HasTtfExtension over a generated set of names, so the two must agree on
 * what counts as a TTF name.
 */
#include "text/file_pattern.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/case_name.h"
#include "text/names.h"

namespace cellfont {
namespace {

struct PatternCase {
  std::string pattern;
  std::string name;
  bool matches;
};

// Adds nothing to the base class; it gives the suite its name and its parameter type.
class FilePatternTest : public ::testing::TestWithParam<PatternCase> {};

TEST_P(FilePatternTest, MatchesNamesAsTheShellDoesLetterCaseAside) {
  const PatternCase& c = GetParam();
  EXPECT_EQ(MatchesFilePattern(c.name, c.pattern), c.matches) << c.pattern << " " << c.name;
}

// The escaped star matches a real star and nothing else. The last pair shows that ignoring letter
// case stops at ASCII: a capital A with diaeresis (C3 84) does not match the small one (C3 A4).
INSTANTIATE_TEST_SUITE_P(
    Patterns, FilePatternTest,
    ::testing::Values(
        PatternCase{"*.otf", "Cantarell-Regular.otf", true},
        PatternCase{"*.otf", "CANTARELL.OTF", true}, PatternCase{"*.otf", "a.otf.bak", false},
        PatternCase{"*.ttc", "NotoSansCJK-Regular.ttc", true}, PatternCase{"*.ttc", "x.ttf", false},
        PatternCase{"*.[ot]tf", "a.OTF", true}, PatternCase{"*.[ot]tf", "a.ttf", true},
        PatternCase{"*.[ot]tf", "a.xtf", false},
        PatternCase{"Noto*Mono*", "notosansmono-bold.ttf", true},
        PatternCase{"Noto*Mono*", "NotoSans-Bold.ttf", false},
        PatternCase{"font?.ttf", "font1.ttf", true}, PatternCase{"font?.ttf", "font12.ttf", false},
        // A leading dot is matched like any other character.
        PatternCase{"*", ".hidden.ttf", true}, PatternCase{"?ttf", ".ttf", true},
        PatternCase{"\\*.ttf", "*.ttf", true}, PatternCase{"\\*.ttf", "a.ttf", false},
        // Bytes that are not UTF-8 stand for themselves.
        PatternCase{"*\xFF*", "bad\xFFname.ttf", true},
        PatternCase{"\xC3\x84*", "\xC3\xA4rger.ttf", false}),
    [](const auto& info) {
      return testing::CaseName(info.index, info.param.pattern + " " + info.param.name);
    });

// The default pattern takes exactly the names that end in ".ttf" in any
// letter case: every name of up to five characters from an alphabet of the
// letters that matter, pattern characters and a byte that is no UTF-8.
TEST(DefaultFontPattern, TakesExactlyTheNamesWithATtfExtension) {
  // Ten characters; the last two escapes are one backslash and the byte FF.
  const std::string alphabet = ".tTfFx*[\\\xFF";
  std::vector<std::string> names = {""};
  int checked = 0;
  // Each round appends every character to every name of the round before, so `names` holds all
  // strings of one length: 10, then 100, up to 100,000.
  for (int length = 1; length <= 5; ++length) {
    std::vector<std::string> longer;
    for (const std::string& name : names) {
      for (const char c : alphabet) longer.push_back(name + c);
    }
    for (const std::string& name : longer) {
      // ASSERT stops at the first mismatch, where EXPECT could report thousands.
      ASSERT_EQ(MatchesFilePattern(name, std::string(kDefaultFontPattern)), HasTtfExtension(name))
          << name;
      ++checked;
    }
    names = std::move(longer);
  }
  // The rounds add up to 10 + 100 + 1,000 + 10,000 + 100,000 = 111,110 names. An alphabet of nine
  // characters would give 66,429 and fail here, so the coverage cannot shrink unnoticed.
  EXPECT_GT(checked, 100000);
  // The generated names end at five characters, so longer ones are tried here, one of them with a
  // letter outside ASCII.
  for (const char* name : {"Body.TTF", "body.ttf", "x.tTf", ".ttf", "\xC3\x84RGER.TTF"}) {
    EXPECT_TRUE(MatchesFilePattern(name, std::string(kDefaultFontPattern))) << name;
  }
}

TEST(MatchesAnyFilePattern, TakesANameThatAnyPatternMatches) {
  const std::vector<std::string> patterns = {"*.ttf", "*.otf"};
  EXPECT_TRUE(MatchesAnyFilePattern("a.TTF", patterns));
  EXPECT_TRUE(MatchesAnyFilePattern("a.otf", patterns));
  EXPECT_FALSE(MatchesAnyFilePattern("a.ttc", patterns));
  // With no patterns at all, no name matches.
  EXPECT_FALSE(MatchesAnyFilePattern("a.ttf", {}));
}

TEST(CheckFilePattern, RefusesEmptyPatternsAndPaths) {
  struct Case {
    std::string pattern;
    std::string error;  // empty: taken
  };
  // A slash is refused inside brackets too, although it is one choice of several there.
  const Case cases[] = {
      {"*.otf", ""},
      {"[a/]", "a pattern is matched against file names, which hold no slash"},
      {"sub/*.ttf", "a pattern is matched against file names, which hold no slash"},
      {"", "an empty pattern takes no file"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(CheckFilePattern(c.pattern, error), c.error.empty()) << c.pattern;
    EXPECT_EQ(error, c.error) << c.pattern;
  }
}

}  // namespace
}  // namespace cellfont
