#pragma once

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "canvas/pixel_box.h"
#include "canvas/zeroed_allocator.h"

namespace cellfont {

// A colour channel as drawn: values outside 0..255 are clamped (see TDrawingState).
inline uint32_t ClampChannel(int value) { return static_cast<uint32_t>(std::clamp(value, 0, 255)); }

// Red, green and blue, each clamped to 0..255, packed as 0x00RRGGBB.
inline uint32_t PackRgb(int red, int green, int blue) {
  return (ClampChannel(red) << 16) | (ClampChannel(green) << 8) | ClampChannel(blue);
}

// Sets `count` pixels from `first` on to `rgb`. Black, what the measurement
// clears with, goes through memset, which the C library does many bytes at a time.
inline void FillPixels(uint32_t* first, size_t count, uint32_t rgb) {
  if (rgb == 0) {
    std::memset(first, 0, count * sizeof *first);
  } else {
    std::fill_n(first, count, rgb);
  }
}

// The canvas's pixels: 8-bit red, green and blue, packed 0x00RRGGBB, top row first.
//
// It remembers the box of pixels written since the last fill, so that filling
// again with the same colour rewrites only that box: the measurement clears a
// 512 × 512 canvas for every size but draws on a small part of it. It also
// tells the box written since a caller last asked, for a caller that undoes
// one drawing at a time.
class Raster {
 public:
  Raster(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  uint32_t Get(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }
  void Set(int x, int y, uint32_t rgb) {
    MarkWritten(y, x, x + 1);
    pixels_[static_cast<size_t>(y) * width_ + x] = rgb;
  }
  void Fill(uint32_t rgb);
  // The box of the pixels written since the last call or fill (empty when
  // none), after which it starts over.
  PixelBox TakeDrawnBox() { return std::exchange(drawn_, kNoBox); }
  const uint32_t* data() const { return pixels_.data(); }
  const uint32_t* Row(int y) const { return pixels_.data() + static_cast<size_t>(y) * width_; }
  // Row y, to write the pixels of columns left..right−1 (and no others).
  uint32_t* RowToWrite(int y, int left, int right) {
    MarkWritten(y, left, right);
    return pixels_.data() + static_cast<size_t>(y) * width_;
  }
  // Sets every pixel of the box, which lies on the raster, to `rgb`.
  void FillBox(const PixelBox& box, uint32_t rgb) {
    if (box.empty()) return;
    MarkWritten(box.top, box.left, box.right);
    MarkWritten(box.bottom - 1, box.left, box.right);
    for (auto y = static_cast<int>(box.top); y < box.bottom; ++y) {
      FillPixels(pixels_.data() + static_cast<size_t>(y) * width_ + box.left,
                 static_cast<size_t>(box.width()), rgb);
    }
  }

 private:
  // Inverted, so that the first pixel marked makes the box.
  static constexpr PixelBox kNoBox{INT_MAX, INT_MAX, INT_MIN, INT_MIN};

  static void Grow(PixelBox& box, int64_t y, int64_t left, int64_t right) {
    box.left = std::min(box.left, left);
    box.right = std::max(box.right, right);
    box.top = std::min(box.top, y);
    box.bottom = std::max(box.bottom, y + 1);
  }
  void MarkWritten(int64_t y, int64_t left, int64_t right) {
    Grow(written_, y, left, right);
    Grow(drawn_, y, left, right);
  }

  int width_;
  int height_;
  std::vector<uint32_t, ZeroedAllocator<uint32_t>> pixels_;
  PixelBox drawn_ = kNoBox;
  uint32_t fill_ = 0;  // every pixel outside written_ holds it
  PixelBox written_;   // empty when nothing was written since the fill
};

}  // namespace cellfont
