#include "batch/font_result.h"

namespace cellfont {

int FontResult::WidthOf(const Geometry& geometry, int code) const {
  const int index = geometry.IndexOf(code);
  return index >= 0 && index < static_cast<int>(widths.size()) ? widths[index] : 0;
}

}  // namespace cellfont
