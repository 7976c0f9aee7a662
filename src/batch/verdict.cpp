#include "batch/verdict.h"

#include <algorithm>

#include "text/char_list.h"

namespace cellfont {
namespace {

// "does not map U+0041 'A' (and 40 more)"
std::string DoesNotMap(const std::vector<int>& missing) {
  std::string why = "does not map " + CodeName(missing.front());
  if (missing.size() > 1) why += " (and " + std::to_string(missing.size() - 1) + " more)";
  return why;
}

std::string WhyNoResult(const FontResult& result, const Geometry& geometry) {
  // What the user asked for comes first: the figures matter only for a font that has it.
  if (!result.missingRequired.empty()) return DoesNotMap(result.missingRequired);
  if (result.bestSize > 0) {
    return "best size " + std::to_string(result.bestSize) + " has " +
           std::to_string(result.bestGrayCount) + " fringe pixels (" +
           std::to_string(geometry.maxFringe - 1) + " allowed)";
  }
  const bool anyFits = std::any_of(
      result.sizes.begin(), result.sizes.end(),
      [&](const SizeMeasure& size) { return geometry.FitsCell(size.maxInkX, size.maxInkY); });
  const std::string cell = "the " + geometry.CellText() + " cell";
  if (!anyFits) return "no size fits " + cell;
  return "no size that fits " + cell + " has any ink";
}

}  // namespace

std::string Verdict(const FontResult& result, const Geometry& geometry) {
  if (result.status == FontStatus::kFailed) return "failed: " + result.failure;
  std::string verdict = result.HasResults(geometry) ? "best size " + std::to_string(result.bestSize)
                                                    : "no result: " + WhyNoResult(result, geometry);
  if (result.status == FontStatus::kUnreadable) {
    verdict = std::string(kUnreadableNote) + "; " + verdict;
  }
  return verdict;
}

}  // namespace cellfont
