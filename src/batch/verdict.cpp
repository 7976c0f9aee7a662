#include "batch/verdict.h"

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "batch/size_rule.h"
#include "imagefont/glyph_rendering.h"
#include "text/char_list.h"

namespace cellfont {
namespace {

constexpr int kFringeBlockCodes = 32;

// "does not map U+0041 'A' (and 40 more)"
std::string DoesNotMap(const std::vector<int>& missing) {
  std::string why = "does not map " + CodeName(missing.front());
  if (missing.size() > 1) why += " (and " + std::to_string(missing.size() - 1) + " more)";
  return why;
}

// "U+0080–U+009F"
std::string BlockName(int block) {
  const int first = block * kFringeBlockCodes;
  return CodePointName(first) + "\u2013" + CodePointName(first + kFringeBlockCodes - 1);
}

// "; most in U+0080–U+009F" when one block of codes holds more than half of
// the best size's fringe pixels, else "".
std::string WhereFringeGathers(const FontResult& result, const Geometry& geometry) {
  std::map<int, long long> byBlock;
  long long total = 0;
  for (size_t index = 0; index < result.grayCounts.size() && index < geometry.codes.size();
       ++index) {
    byBlock[geometry.codes[index] / kFringeBlockCodes] += result.grayCounts[index];
    total += result.grayCounts[index];
  }
  for (const auto& [block, count] : byBlock) {
    if (2 * count > total) return "; most in " + BlockName(block);
  }
  return {};
}

// "reaches 1 px left of the cell and is 17 px tall": each side the ink
// passes, left and above by how far, right and below by the extent from the
// cell's top-left corner.
std::string HowItOverflows(const PixelBox& ink, const Geometry& geometry) {
  std::vector<std::string> ways;
  if (ink.left < 0) ways.push_back("reaches " + std::to_string(-ink.left) + " px left of the cell");
  if (ink.top < 0) ways.push_back("reaches " + std::to_string(-ink.top) + " px above the cell");
  // "is 18 px wide and 18 px tall": one "is" for both extents.
  std::string extents;
  if (ink.right > geometry.cellWidth) extents = std::to_string(ink.right) + " px wide";
  if (ink.bottom > geometry.cellHeight) {
    if (!extents.empty()) extents += " and ";
    extents += std::to_string(ink.bottom) + " px tall";
  }
  if (!extents.empty()) ways.push_back("is " + extents);
  std::string how;
  for (const std::string& way : ways) how += (how.empty() ? "" : " and ") + way;
  return how;
}

// "U+00AD '­' is 9 px wide at 12 px (and 3 more)"
std::string WhatOverflows(const FontResult& result, const Geometry& geometry) {
  if (result.overflows.empty()) return {};
  const CharOverflow& first = result.overflows.front();
  std::string what = ": " + CodeName(first.code) + " " + HowItOverflows(first.ink, geometry);
  what += " at " + std::to_string(result.overflowSize) + " px";
  // Where measuring stopped at the first overflow, how many more is unknown.
  if (result.overflowsComplete && result.overflows.size() > 1) {
    what += " (and " + std::to_string(result.overflows.size() - 1) + " more)";
  }
  return what;
}

// "12-18", or "12" for one size.
std::string SizesText(const std::vector<int>& sizes) {
  const std::string first = std::to_string(sizes.front());
  return sizes.size() == 1 ? first : first + "-" + std::to_string(sizes.back());
}

// "16 px", "12, 14 and 16 px".
std::string StrikesText(const std::vector<int>& sizes) {
  std::string text;
  for (size_t i = 0; i < sizes.size(); ++i) {
    if (i > 0) text += i + 1 == sizes.size() ? " and " : ", ";
    text += std::to_string(sizes[i]);
  }
  return text + " px";
}

}  // namespace

std::string BuiltInNote(const FontResult& result) {
  if (!result.readByFreeType || result.builtInSizes.empty()) return std::string(kUnreadableNote);
  const std::string strikes = result.strikeSizes.empty()
                                  ? std::string("FreeType loads it at none of these sizes")
                                  : "strikes at " + StrikesText(result.strikeSizes) + " only";
  return strikes + "; measured with the built-in font at " + SizesText(result.builtInSizes) + " px";
}

std::string WhyNoResult(const FontResult& result, const Geometry& geometry) {
  // What the user asked for comes first: the figures matter only for a font that has it.
  if (!result.missingRequired.empty()) return DoesNotMap(result.missingRequired);
  if (result.bestSize > 0) {
    return "best size " + std::to_string(result.bestSize) + " has " +
           std::to_string(result.bestGrayCount) + " fringe pixels (" +
           std::to_string(geometry.maxFringe - 1) + " allowed" +
           WhereFringeGathers(result, geometry) + ")";
  }
  if (result.sizes.empty() && !result.skippedSizes.empty()) {
    if (!result.readByFreeType) return "not a font FreeType can read";
    return "loads at none of the sizes " + SizesText(result.skippedSizes) +
           " as asked (no such strike)";
  }
  const bool anyFits =
      std::any_of(result.sizes.begin(), result.sizes.end(),
                  [&](const SizeMeasure& size) { return SizeFitsCell(geometry, size); });
  const std::string cell = "the " + geometry.CellText() + " cell";
  if (!anyFits) return "no size fits " + cell + WhatOverflows(result, geometry);
  return "no size that fits " + cell + " has any ink";
}

namespace {

// "U+0041 'A' and 94 more could not be loaded with native hinting: <reason>"
// after `lead`, or nothing when every glyph loaded.
std::string UnloadedNote(std::string_view lead, const FontResult& result) {
  if (result.unloadedCodes.empty()) return {};
  const size_t more = result.unloadedCodes.size() - 1;
  return std::string(lead) + CodeName(result.unloadedCodes.front()) +
         (more > 0 ? " and " + std::to_string(more) + " more" : std::string()) +
         " could not be loaded with " + std::string(HintingName(result.hinting)) +
         " hinting: " + result.unloadedReason;
}

}  // namespace

std::string Verdict(const FontResult& result, const Geometry& geometry) {
  if (result.status == FontStatus::kFailed) return "failed: " + result.failure;
  std::string verdict;
  if (result.HasResults(geometry)) {
    verdict = "best size " + std::to_string(result.bestSize) + UnloadedNote("; ", result);
  } else if (!result.unloadedCodes.empty() && result.bestSize == 0) {
    // Glyphs that never loaded explain an empty or overflowing font better than its figures.
    verdict = "no result: " + UnloadedNote("", result);
  } else {
    verdict = "no result: " + WhyNoResult(result, geometry) + UnloadedNote("; ", result);
  }
  if (result.status == FontStatus::kUnreadable) verdict = BuiltInNote(result) + "; " + verdict;
  return verdict;
}

}  // namespace cellfont
