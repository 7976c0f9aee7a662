/*
 * Makes a canvas and refills it, keeping every pixel outside written_ equal to fill_ so that a
 * repeated colour can skip them.
 */
#include "canvas/raster.h"

#include <algorithm>

namespace cellfont {

Raster::Raster(int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(static_cast<size_t>(width_) * height_),  // zeros, untouched until drawn
      written_{width_, height_, 0, 0} {}

void Raster::Fill(uint32_t rgb) {
  rgb &= 0xFFFFFF;
  if (rgb != fill_) {
    FillPixels(pixels_.data(), pixels_.size(), rgb);
  } else if (!written_.empty()) {
    // Marks are recorded unclipped, so the box is cut to the raster to keep these writes inside
    // pixels_.
    const PixelBox box = written_.Intersect({0, 0, width_, height_});
    for (int64_t y = box.top; y < box.bottom; ++y) {
      uint32_t* const row = pixels_.data() + static_cast<size_t>(y) * width_;
      FillPixels(row + box.left, static_cast<size_t>(box.width()), rgb);
    }
  }
  fill_ = rgb;
  written_ = PixelBox{width_, height_, 0, 0};
  drawn_ = kNoBox;
}

}  // namespace cellfont
