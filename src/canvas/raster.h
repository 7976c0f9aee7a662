#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace cellfont {

// A colour channel as drawn: values outside 0..255 are clamped (see TDrawingState).
inline uint32_t ClampChannel(int value) { return static_cast<uint32_t>(std::clamp(value, 0, 255)); }

// Red, green and blue, each clamped to 0..255, packed as 0x00RRGGBB.
inline uint32_t PackRgb(int red, int green, int blue) {
  return (ClampChannel(red) << 16) | (ClampChannel(green) << 8) | ClampChannel(blue);
}

// A rectangle of whole pixels: columns left..right−1, rows top..bottom−1.
struct PixelBox {
  int left = 0, top = 0, right = 0, bottom = 0;

  bool empty() const { return left >= right || top >= bottom; }
  int width() const { return empty() ? 0 : right - left; }
};

// The pixels in both boxes (empty when they do not meet). The second box is
// given in 64-bit so that callers can pass edges computed without overflow.
inline PixelBox Intersect(const PixelBox& box, int64_t left, int64_t top, int64_t right,
                          int64_t bottom) {
  const auto cut = [](int64_t value, int low, int high) {
    return static_cast<int>(std::clamp<int64_t>(value, low, high));
  };
  const PixelBox result{cut(left, box.left, box.right), cut(top, box.top, box.bottom),
                        cut(right, box.left, box.right), cut(bottom, box.top, box.bottom)};
  return result.empty() ? PixelBox{} : result;
}

// The canvas's pixels: 8-bit red, green and blue, packed 0x00RRGGBB, top row first.
class Raster {
 public:
  Raster(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  uint32_t Get(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }
  void Set(int x, int y, uint32_t rgb) { pixels_[static_cast<size_t>(y) * width_ + x] = rgb; }
  void Fill(uint32_t rgb);
  const uint32_t* data() const { return pixels_.data(); }
  uint32_t* Row(int y) { return pixels_.data() + static_cast<size_t>(y) * width_; }
  const uint32_t* Row(int y) const { return pixels_.data() + static_cast<size_t>(y) * width_; }

 private:
  int width_;
  int height_;
  std::vector<uint32_t> pixels_;
};

}  // namespace cellfont
