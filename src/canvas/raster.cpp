#include "canvas/raster.h"

#include <algorithm>

namespace cellfont {

Raster::Raster(int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(static_cast<size_t>(width_) * height_, 0) {}

void Raster::Fill(uint32_t rgb) { std::fill(pixels_.begin(), pixels_.end(), rgb & 0xFFFFFF); }

}  // namespace cellfont
