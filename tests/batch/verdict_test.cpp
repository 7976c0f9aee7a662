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

// A font FreeType reads whose strikes are at `strikes` px, which would not load
// at `builtIn` px and was measured there with the built-in font.
FontResult StrikesOnly(std::vector<int> strikes, std::vector<int> builtIn) {
  FontResult result = Measured(0, {}, FontStatus::kUnreadable);
  result.readByFreeType = true;
  result.strikeSizes = std::move(strikes);
  result.builtInSizes = std::move(builtIn);
  return result;
}

std::vector<int> Codes(int first, int last) {
  std::vector<int> codes;
  for (int code = first; code <= last; ++code) codes.push_back(code);
  return codes;
}

// A font whose best size 15 has `grays[i]` fringe pixels on the i-th code of the geometry.
FontResult WithFringeOn(std::vector<std::pair<int, int>> codeGrays) {
  FontResult result = Measured(0);
  result.bestSize = 15;
  result.grayCounts.assign(kGeometry.codes.size(), 0);
  for (const auto& [code, gray] : codeGrays) {
    result.grayCounts[static_cast<size_t>(kGeometry.IndexOf(code))] = gray;
    result.bestGrayCount += gray;
  }
  return result;
}

// A font no size of which fits: at its first size, 12, these characters overflow.
FontResult Overflowing(std::vector<CharOverflow> overflows, bool complete) {
  FontResult result;
  result.sizes = {SizeMeasure{.size = 12, .maxInkX = 17, .maxInkY = 11},
                  SizeMeasure{.size = 13, .maxInkX = 17, .maxInkY = 12}};
  result.overflowSize = 12;
  result.overflows = std::move(overflows);
  result.overflowsComplete = complete;
  return result;
}

// The same, but its second size's probe shows nothing past the cell: a glyph's
// ink lies outside it all the same (left of the pen).
FontResult OverflowingBeyondTheProbe() {
  FontResult result = Overflowing({{'j', {-4, 0, 3, 16}}}, true);
  result.sizes[1] = {.size = 13, .maxInkX = 9, .maxInkY = 12, .inkOutside = true};
  return result;
}

// A font whose glyphs of `codes` would not load with native hinting, on top of `result`.
FontResult Unloaded(FontResult result, std::vector<int> codes) {
  result.hinting = Hinting::kNative;
  result.unloadedCodes = std::move(codes);
  result.unloadedReason = "execution context too long";
  return result;
}

// A font no size of which has any ink: every size measured empty.
FontResult Inkless() {
  FontResult result;
  result.sizes = {SizeMeasure{.size = 12}, SizeMeasure{.size = 13}};
  return result;
}

// A font that loads at none of the sizes 12 to 18 as asked, under --select crispest.
FontResult SkippedEverySize(bool readByFreeType) {
  FontResult result;
  result.skippedSizes = Codes(12, 18);
  result.readByFreeType = readByFreeType;
  return result;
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
        // A font FreeType reads is no unreadable file: its strikes say why
        // the built-in font stood in at the sizes below them.
        VerdictCase{"one strike", StrikesOnly({16}, {12, 13, 14, 15}),
                    "strikes at 16 px only; measured with the built-in font at 12-15 px; best "
                    "size 14"},
        VerdictCase{"colour strikes", StrikesOnly({109, 136}, {12, 13, 14, 15, 16, 17, 18}),
                    "strikes at 109 and 136 px only; measured with the built-in font at 12-18 px; "
                    "best size 14"},
        VerdictCase{"three strikes", StrikesOnly({16, 20, 24}, {12}),
                    "strikes at 16, 20 and 24 px only; measured with the built-in font at 12 px; "
                    "best size 14"},
        VerdictCase{"unreadable and missing", Measured(0, Codes(32, 126), FontStatus::kUnreadable),
                    "not a font FreeType can read; measured with the built-in font; no result: "
                    "does not map U+0020 (and 94 more)"},
        // Fringe "most in" a block of 32 codes that holds more than half of it.
        VerdictCase{"fringe gathers in a block",
                    WithFringeOn({{0x80, 1000}, {0x9F, 300}, {'A', 600}, {0xA0, 638}}),
                    "no result: best size 15 has 2538 fringe pixels "
                    "(499 allowed; most in U+0080\u2013U+009F)"},
        VerdictCase{"fringe of exactly half gathers nowhere",
                    WithFringeOn({{0x80, 1000}, {'A', 600}, {0xA0, 400}}),
                    "no result: best size 15 has 2000 fringe pixels (499 allowed)"},
        VerdictCase{"fringe in the first block", WithFringeOn({{32, 900}, {0x5F, 100}}),
                    "no result: best size 15 has 1000 fringe pixels "
                    "(499 allowed; most in U+0020\u2013U+003F)"},
        VerdictCase{"too wide, all counted",
                    Overflowing({{0xAD, {0, 0, 17, 8}},
                                 {0xC0, {0, 0, 18, 12}},
                                 {0xC1, {0, 0, 18, 12}},
                                 {0xC2, {0, 0, 4, 17}}},
                                true),
                    "no result: no size fits the 16x16 cell: U+00AD '\u00AD' is 17 px wide at 12 "
                    "px (and 3 more)"},
        VerdictCase{"too tall, measuring stopped at it", Overflowing({{'g', {0, 2, 5, 17}}}, false),
                    "no result: no size fits the 16x16 cell: U+0067 'g' is 17 px tall at 12 px"},
        VerdictCase{"too wide and tall, alone", Overflowing({{'W', {0, 0, 18, 18}}}, true),
                    "no result: no size fits the 16x16 cell: U+0057 'W' is 18 px wide and 18 px "
                    "tall at 12 px"},
        // Ink left of the cell or above it, and ink far beyond the probe's two extra rows.
        VerdictCase{"left of the cell", Overflowing({{'j', {-1, 3, 5, 15}}}, true),
                    "no result: no size fits the 16x16 cell: U+006A 'j' reaches 1 px left of the "
                    "cell at 12 px"},
        VerdictCase{"above and far below", Overflowing({{'(', {2, -3, 6, 22}}}, true),
                    "no result: no size fits the 16x16 cell: U+0028 '(' reaches 3 px above the "
                    "cell and is 22 px tall at 12 px"},
        VerdictCase{"a fitting probe does not make a size fit", OverflowingBeyondTheProbe(),
                    "no result: no size fits the 16x16 cell: U+006A 'j' reaches 4 px left of the "
                    "cell at 12 px"},
        VerdictCase{"loads at no size as asked", SkippedEverySize(true),
                    "no result: loads at none of the sizes 12-18 as asked (no such strike)"},
        VerdictCase{"not a font, under crispest", SkippedEverySize(false),
                    "no result: not a font FreeType can read"},
        // Glyphs that would not load: named, counted, with FreeType's reason.
        VerdictCase{"no glyph loaded", Unloaded(Inkless(), Codes('A', 'A' + 94)),
                    "no result: U+0041 'A' and 94 more could not be loaded with native hinting: "
                    "execution context too long"},
        VerdictCase{"the space alone did not load", Unloaded(Inkless(), {32}),
                    "no result: U+0020 could not be loaded with native hinting: execution "
                    "context too long"},
        VerdictCase{"results all the same", Unloaded(Measured(312), {'x', 'y'}),
                    "best size 14; U+0078 'x' and 1 more could not be loaded with native "
                    "hinting: execution context too long"},
        VerdictCase{"too much fringe and a glyph that did not load",
                    Unloaded(Measured(2031), {'x'}),
                    "no result: best size 14 has 2031 fringe pixels (499 allowed); U+0078 'x' "
                    "could not be loaded with native hinting: execution context too long"}),
    [](const auto& info) {
      std::string name = info.param.what;
      for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

}  // namespace
}  // namespace cellfont
