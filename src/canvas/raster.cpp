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
    const int left = std::clamp(written_.left, 0, width_);
    const int right = std::clamp(written_.right, left, width_);
    for (int y = std::max(written_.top, 0); y < std::min(written_.bottom, height_); ++y) {
      uint32_t* const row = pixels_.data() + static_cast<size_t>(y) * width_;
      FillPixels(row + left, static_cast<size_t>(right - left), rgb);
    }
  }
  fill_ = rgb;
  written_ = PixelBox{width_, height_, 0, 0};
  drawn_ = kNoBox;
}

}  // namespace cellfont
