#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cellfont {

// 8-bit red, green and blue packed as 0x00RRGGBB; only the low byte of each counts.
inline uint32_t PackRgb(int red, int green, int blue) {
  return (static_cast<uint32_t>(red & 0xFF) << 16) | (static_cast<uint32_t>(green & 0xFF) << 8) |
         static_cast<uint32_t>(blue & 0xFF);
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

 private:
  int width_;
  int height_;
  std::vector<uint32_t> pixels_;
};

}  // namespace cellfont
