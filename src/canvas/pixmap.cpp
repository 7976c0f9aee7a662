/*
 * Keeps an image in one byte buffer and translates between each format's byte order and packed
 * 0xAARRGGBB. Pixel access finds the row through the pitch and the column through BytesPerPixel,
 * so both rest on the format fixed at construction.
 */
#include "canvas/pixmap.h"

#include <algorithm>
#include <stdexcept>

namespace cellfont {

int BytesPerPixel(int format) {
  switch (format) {
    case PF_A8:
      return 1;
    case PF_BGRA8888:
    case PF_RGBA8888:
      return 4;
    default:
      throw std::invalid_argument("unknown pixmap format");
  }
}

namespace {

int AlignedPitch(int width, int format) {
  const int rowBytes = width * BytesPerPixel(format);
  // Rounds up to a multiple of 4: an A8 row of 5 bytes gets a pitch of 8.
  return (rowBytes + 3) & ~3;
}

uint32_t Pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}

}  // namespace

// Members initialise in declaration order, so the pitch and buffer size see the clamped
// dimensions; a negative size gives an empty pixmap.
TPixmap::TPixmap(int width, int height, int format)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pitch_(AlignedPitch(width_, format)),
      format_(format),
      pixels_(static_cast<size_t>(pitch_) * height_, 0) {}

uint32_t TPixmap::ReadPixel(int x, int y) const {
  const uint8_t* p = Row(y) + static_cast<size_t>(x) * BytesPerPixel(format_);
  switch (format_) {
    case PF_A8:
      return Pack(p[0], 0xFF, 0xFF, 0xFF);
    case PF_BGRA8888:
      return Pack(p[3], p[2], p[1], p[0]);
    default:  // PF_RGBA8888
      return Pack(p[3], p[0], p[1], p[2]);
  }
}

void TPixmap::WritePixel(int x, int y, uint32_t argb) {
  uint8_t* p = Row(y) + static_cast<size_t>(x) * BytesPerPixel(format_);
  const uint8_t a = argb >> 24, r = argb >> 16, g = argb >> 8, b = argb;
  switch (format_) {
    case PF_A8:
      // The colour is dropped, so it reads back as white.
      p[0] = a;
      break;
    case PF_BGRA8888:
      p[0] = b, p[1] = g, p[2] = r, p[3] = a;
      break;
    default:  // PF_RGBA8888
      p[0] = r, p[1] = g, p[2] = b, p[3] = a;
      break;
  }
}

std::shared_ptr<TPixmap> TPixmap::Copy() const { return std::make_shared<TPixmap>(*this); }

std::shared_ptr<TPixmap> TPixmap::Window(int x, int y, int w, int h) const {
  auto window = std::make_shared<TPixmap>(w, h, format_);
  // Counts pixel bytes without padding, as the two pitches can differ; the clamped width makes a
  // negative w copy nothing.
  const size_t rowBytes = static_cast<size_t>(window->width_) * BytesPerPixel(format_);
  for (int j = 0; j < window->height_; ++j) {
    const uint8_t* source = Row(y + j) + static_cast<size_t>(x) * BytesPerPixel(format_);
    std::copy_n(source, rowBytes, window->Row(j));
  }
  return window;
}

}  // namespace cellfont
