#include "app/trace.h"

#include "batch/verdict.h"
#include "text/names.h"

namespace cellfont {

std::string TraceLine(const FontResult& result, const Geometry& geometry) {
  std::string line = PrintableName(result.file) + ":";
  for (const SizeMeasure& size : result.sizes) {
    // Appended piece by piece: GCC 12 flags `" " + std::string&&` with a false -Wrestrict.
    line += ' ';
    line += std::to_string(size.size) + ":" + std::to_string(size.maxInkX) + "," +
            std::to_string(size.maxInkY) + "/" + std::to_string(size.grayCount) +
            (size.accepted ? "*" : "");
  }
  return line + " -> " + Verdict(result, geometry) + "; maps " +
         std::to_string(result.MappedCount()) + "/" + std::to_string(geometry.codeCount());
}

}  // namespace cellfont
