#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace cellfont {

// Pixel layouts a pixmap can hold.
enum PixmapFormat : int {
  PF_A8 = 2,        // one coverage byte; reads back as white with that alpha
  PF_BGRA8888 = 5,  // bytes blue, green, red, alpha: what the canvas reads back
  PF_RGBA8888 = 6,  // bytes red, green, blue, alpha
};

int BytesPerPixel(int format);

// A rectangle of pixels. Rows are `pitch` bytes apart, aligned to 4 bytes.
class TPixmap {
 public:
  // A zero-filled pixmap.
  TPixmap(int width, int height, int format);

  int width() const { return width_; }
  int height() const { return height_; }
  int pitch() const { return pitch_; }
  int format() const { return format_; }

  uint8_t* Row(int y) { return pixels_.data() + static_cast<size_t>(y) * pitch_; }
  const uint8_t* Row(int y) const { return pixels_.data() + static_cast<size_t>(y) * pitch_; }

  // Packed 0xAARRGGBB whatever the format. Coordinates must lie inside.
  uint32_t ReadPixel(int x, int y) const;
  void WritePixel(int x, int y, uint32_t argb);

  std::shared_ptr<TPixmap> Copy() const;
  // A new pixmap holding the w × h window at (x, y), which must lie inside.
  std::shared_ptr<TPixmap> Window(int x, int y, int w, int h) const;

 private:
  int width_;
  int height_;
  int pitch_;
  int format_;
  std::vector<uint8_t> pixels_;
};

using TPixmapRef = std::shared_ptr<TPixmap>;

}  // namespace cellfont
