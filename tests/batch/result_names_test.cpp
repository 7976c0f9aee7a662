// The names and lines of the result files: the report line, the files' stem
// and the width line.

#include "batch/result_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/case_name.h"

namespace cellfont {
namespace {

// Checks the text helpers that turn a font's file name and figures into a report line, split a
// listed path, build the path stem of a result and write the width line. The name helpers are
// compared directly with literal strings, which pin them byte for byte. Width lines are also taken
// apart again by Split, so numbers and group spacing can be checked separately. Both width line
// tests share kGeometry, whose 145 characters are the codes 32 to 176.
const Geometry kGeometry = Geometry::Default();

// Widths of the default geometry's 145 characters, all `width`.
std::vector<int> Widths(int width = 0) { return std::vector<int>(145, width); }

TEST(ReportLineTest, JoinsNameAndFiguresAsTheyStand) {
  EXPECT_EQ(ReportLine("Foo.TTF", 6, 11, 312), "Foo.TTF Best 6,11: 312");
  EXPECT_EQ(ReportLine("x.ttf", 15, 0, 0), "x.ttf Best 15,0: 0");
  // The two UTF-8 bytes of the first letter pass through unescaped: bytes from 0x80 up do not
  // count as control characters here.
  EXPECT_EQ(ReportLine("\xC3\x84RGER.TTF", 10, 9, 499), "\xC3\x84RGER.TTF Best 10,9: 499");
}

// A line break in a file name must not split the report into two lines, so each control byte
// becomes a backslash, an x and two upper-case hex digits.
TEST(ReportLineTest, WritesControlCharactersOfTheNameAsHexEscapes) {
  EXPECT_EQ(ReportLine("x.ttf Best 15,15: 499\r\nevil.ttf", 5, 9, 175),
            "x.ttf Best 15,15: 499\\x0D\\x0Aevil.ttf Best 5,9: 175");
  // 0x7F is escaped as well, although it lies above the printable ASCII characters rather than
  // below them.
  EXPECT_EQ(ReportLine("\x1b[31mred\x7f\t.ttf", 1, 2, 3), "\\x1B[31mred\\x7F\\x09.ttf Best 1,2: 3");
}

struct BaseNameCase {
  std::string file;
  std::string base;
};

class BaseNameTest : public ::testing::TestWithParam<BaseNameCase> {};

TEST_P(BaseNameTest, LowersThenRemovesEveryTtf) {
  EXPECT_EQ(BaseName(GetParam().file), GetParam().base);
}

// For "Old.TTF.ttf", lowering gives "old.ttf.ttf" and removing both matches leaves "old". A byte
// that is not valid UTF-8 stays in place while the letters around it are lowered.
INSTANTIATE_TEST_SUITE_P(
    Names, BaseNameTest,
    ::testing::Values(BaseNameCase{"Foo.TTF", "foo"}, BaseNameCase{"MyFont.Ttf", "myfont"},
                      BaseNameCase{"Old.TTF.ttf", "old"}, BaseNameCase{"A.TTFx.ttf", "ax"},
                      BaseNameCase{".ttf", ""}, BaseNameCase{".TTF.ttf.Ttf", ""},
                      // One pass: a match formed by the removal stays.
                      BaseNameCase{".t.TTFtf", ".ttf"},
                      BaseNameCase{"\xC3\x84RGER.TTF", "\xC3\xA4rger"},
                      BaseNameCase{"\xCE\xA9mega.ttf", "\xCF\x89mega"},
                      BaseNameCase{"Bad\xFFName.TTF", "bad\xFFname"},
                      BaseNameCase{"\xF0\x90\x90\x80.ttf", "\xF0\x90\x90\x80"}),
    [](const auto& info) { return testing::CaseName(info.index, info.param.file); });

TEST(BaseNameTest, KeepsExtensionsOtherThanTtf) {
  EXPECT_EQ(BaseName("Cantarell-Regular.otf"), "cantarell-regular.otf");
  EXPECT_EQ(BaseName("NotoSansCJK.TTC"), "notosanscjk.ttc");
  // The match need not be at the end: ".ttf" goes from the middle and ".ttc" stays.
  EXPECT_EQ(BaseName("Pair.ttf.ttc"), "pair.ttc");
}

TEST(SplitListedPathTest, CutsAtTheLastSlash) {
  struct Case {
    std::string file, folder, name;
  };
  for (const Case& c : {Case{"Foo.ttf", "", "Foo.ttf"}, Case{"sub/Foo.ttf", "sub", "Foo.ttf"},
                        Case{"a b/c.d/Foo Bar.TTF", "a b/c.d", "Foo Bar.TTF"},
                        Case{"x.ttf/y.ttf", "x.ttf", "y.ttf"}}) {
    const ListedPath listed = SplitListedPath(c.file);
    EXPECT_EQ(listed.folder, c.folder) << c.file;
    EXPECT_EQ(listed.name, c.name) << c.file;
  }
}

TEST(ResultStemTest, PutsGrayCountBeforeBaseName) {
  EXPECT_EQ(ResultStem("output", 312, "foo"), "output/312_foo");
  EXPECT_EQ(ResultStem("output", 0, "foo"), "output/0_foo");
  EXPECT_EQ(ResultStem("output", 312, ""), "output/312_");
  // A folder that already ends in a slash gets no second one.
  EXPECT_EQ(ResultStem("/tmp/out/", 7, "a b"), "/tmp/out/7_a b");
}

// ---------------------------------------------------------------- width line

// Splits a width line at its commas, noting after which numbers a space followed.
struct SplitLine {
  std::vector<std::string> numbers;
  std::vector<int> spacedAfter;  // indices into numbers
};

// The space right after a comma is skipped and noted; a space elsewhere stays in the number's text
// and fails the comparison. "6,7, 8" gives 6, 7, 8 and the index 1.
SplitLine Split(const std::string& line) {
  SplitLine split;
  std::string number;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == ',') {
      split.numbers.push_back(number);
      number.clear();
      if (i + 1 < line.size() && line[i + 1] == ' ') {
        split.spacedAfter.push_back(static_cast<int>(split.numbers.size()) - 1);
        ++i;
      }
    } else {
      number += line[i];
    }
  }
  // No comma follows the last number, so it is added after the loop.
  split.numbers.push_back(number);
  return split;
}

TEST(WidthLineTest, ListsCodes32To176WithSpacesAfterTheGroups) {
  std::vector<int> widths;
  // Each width equals its own code, so a value out of place shows up.
  for (int code = 32; code <= 176; ++code) widths.push_back(code);
  const std::string line = WidthLine(widths, kGeometry);

  const SplitLine split = Split(line);
  ASSERT_EQ(split.numbers.size(), 145u);
  for (int i = 0; i < 145; ++i) EXPECT_EQ(split.numbers[i], std::to_string(32 + i));
  // Last codes before a space, less 32 to make indices: '/' is 47 and gives 15, '9' is 57 and
  // gives 25.
  const std::vector<int> groupEnds = {47 - 32, 57 - 32, 64 - 32, 90 - 32, 96 - 32, 122 - 32};
  EXPECT_EQ(split.spacedAfter, groupEnds);
  EXPECT_EQ(std::count(line.begin(), line.end(), ','), 144);
  EXPECT_EQ(std::count(line.begin(), line.end(), ' '), 6);
  EXPECT_NE(line.find("47, 48,"), std::string::npos);
  EXPECT_TRUE(line.ends_with(",176"));
}

TEST(WidthLineTest, ReproducesTheExampleLine) {
  const std::string example =
      "2,2,4,7,6,7,7,2,3,3,5,6,2,5,2,5, 6,6,6,6,6,6,6,6,6,6, 2,2,6,6,6,6,7, "
      "7,6,6,6,6,6,7,6,2,5,6,5,7,6,7,6,7,6,6,6,6,7,7,7,7,6, 3,5,3,6,7,3, "
      "6,6,5,6,6,4,6,6,2,3,5,2,7,6,6,6,6,4,5,4,6,6,7,6,6,5, "
      "4,2,4,7,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,"
      "2,6,6,6,6,2,6,4,7,4,6,6,5,7,7,5";
  // 145 one-digit numbers, 144 commas and 6 spaces make 295, which catches a slip in the literal.
  ASSERT_EQ(example.size(), 295u);
  std::vector<int> widths = Widths();
  const SplitLine split = Split(example);
  // Must stop the test on a mismatch, since the loop below indexes both vectors up to 144.
  ASSERT_EQ(split.numbers.size(), 145u);
  for (int i = 0; i < 145; ++i) widths[i] = std::stoi(split.numbers[i]);
  EXPECT_EQ(WidthLine(widths, kGeometry), example);
}

}  // namespace
}  // namespace cellfont
