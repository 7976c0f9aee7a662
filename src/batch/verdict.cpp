#include "batch/verdict.h"

#include <algorithm>

#include "batch/console.h"

namespace cellfont {
namespace {

constexpr const char* kUnreadable = "not a font FreeType can read; measured with the built-in font";

bool FitsCell(const SizeMeasure& size) { return size.maxInkX < kCell && size.maxInkY < kCell; }

std::string WhyNoResult(const FontResult& result) {
  if (result.bestSize > 0) {
    return "best size " + std::to_string(result.bestSize) + " has " +
           std::to_string(result.bestGrayCount) + " fringe pixels (" +
           std::to_string(kMaxGrayCount - 1) + " allowed)";
  }
  const bool anyFits = std::any_of(result.sizes.begin(), result.sizes.end(), FitsCell);
  if (!anyFits) return "no size fits the 16x16 cell";
  return "no size that fits the 16x16 cell has any ink";
}

}  // namespace

std::string Verdict(const FontResult& result) {
  if (result.status == FontStatus::kFailed) return "failed: " + result.failure;
  std::string verdict = result.HasResults() ? "Best " + std::to_string(result.bestSize)
                                            : "no result: " + WhyNoResult(result);
  if (result.status == FontStatus::kUnreadable) verdict = std::string(kUnreadable) + "; " + verdict;
  return verdict;
}

std::string TraceLine(const FontResult& result) {
  std::string line = PrintableName(result.file) + ":";
  for (const SizeMeasure& size : result.sizes) {
    // Appended piece by piece: GCC 12 flags `" " + std::string&&` with a false -Wrestrict.
    line += ' ';
    line += std::to_string(size.size) + ":" + std::to_string(size.maxInkX) + "," +
            std::to_string(size.maxInkY) + "/" + std::to_string(size.grayCount) +
            (size.accepted ? "*" : "");
  }
  return line + " -> " + Verdict(result);
}

}  // namespace cellfont
