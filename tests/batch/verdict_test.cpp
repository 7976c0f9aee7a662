#include "batch/verdict.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace cellfont {
namespace {

const Geometry kGeometry = Geometry::Default();

// A font whose best size 14 has the given fringe count.
FontResult Measured(int grayCount, std::vector<int> missingRequired = {},
                    FontStatus status = FontStatus::kMeasured) {
  FontResult result;
  result.status = status;
  result.sizes = {SizeMeasure{.size = 14, .maxInkX = 6, .maxInkY = 11, .grayCount = grayCount}};
  result.bestSize = 14;
  result.bestGrayCount = grayCount;
  result.missingRequired = std::move(missingRequired);
  return result;
}

std::vector<int> Codes(int first, int last) {
  std::vector<int> codes;
  for (int code = first; code <= last; ++code) codes.push_back(code);
  return codes;
}

struct VerdictCase {
  const char* what;
  FontResult result;
  std::string verdict;
};

class VerdictTest : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(VerdictTest, SaysWhyTheFontGaveWhatItGave) {
  EXPECT_EQ(Verdict(GetParam().result, kGeometry), GetParam().verdict);
}

INSTANTIATE_TEST_SUITE_P(
    Fonts, VerdictTest,
    ::testing::Values(
        VerdictCase{"results", Measured(312), "best size 14"},
        VerdictCase{"too much fringe", Measured(2031),
                    "no result: best size 14 has 2031 fringe pixels (499 allowed)"},
        VerdictCase{"one character missing", Measured(0, {'A'}),
                    "no result: does not map U+0041 'A'"},
        VerdictCase{"41 missing", Measured(0, Codes('A', 'A' + 40)),
                    "no result: does not map U+0041 'A' (and 40 more)"},
        VerdictCase{"the space missing", Measured(0, {32, 33}),
                    "no result: does not map U+0020 (and 1 more)"},
        VerdictCase{"missing comes before the fringe", Measured(2031, {0x4E00}),
                    "no result: does not map U+4E00 '\xE4\xB8\x80'"},
        VerdictCase{"unreadable", Measured(0, {}, FontStatus::kUnreadable),
                    "not a font FreeType can read; measured with the built-in font; best size 14"},
        VerdictCase{"unreadable and missing", Measured(0, Codes(32, 126), FontStatus::kUnreadable),
                    "not a font FreeType can read; measured with the built-in font; no result: "
                    "does not map U+0020 (and 94 more)"}),
    [](const auto& info) {
      std::string name = info.param.what;
      for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

}  // namespace
}  // namespace cellfont
