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
