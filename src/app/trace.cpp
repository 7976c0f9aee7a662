#include "app/trace.h"

#include "batch/verdict.h"
#include "text/names.h"

namespace cellfont {

std::string TraceLine(const FontResult& result, const Geometry& geometry) {
  std::string line = PrintableName(result.file) + ":";
  for (const SizeMeasure& size : result.sizes) {
    line += " " + std::to_string(size.size) + ":" + std::to_string(size.maxInkX) + "," +
            std::to_string(size.maxInkY) + "/" + std::to_string(size.grayCount) +
            (size.accepted ? "*" : "");
  }
  return line + " -> " + Verdict(result, geometry) + "; maps " +
         std::to_string(result.MappedCount()) + "/" + std::to_string(geometry.codeCount());
}

}  // namespace cellfont
