#include "batch/verdict.h"

#include <algorithm>

namespace cellfont {
namespace {

constexpr const char* kUnreadable = "not a font FreeType can read; measured with the built-in font";

std::string WhyNoResult(const FontResult& result, const Geometry& geometry) {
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
  std::string verdict = result.HasResults(geometry) ? "Best " + std::to_string(result.bestSize)
                                                    : "no result: " + WhyNoResult(result, geometry);
  if (result.status == FontStatus::kUnreadable) verdict = std::string(kUnreadable) + "; " + verdict;
  return verdict;
}

}  // namespace cellfont
