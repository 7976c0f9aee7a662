#include "imagefont/coverage_pixmap.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace cellfont {

namespace {

// Bits per pixel of the modes that carry coverage, or 0 for any other mode.
int CoverageDepth(unsigned char pixelMode) {
  switch (pixelMode) {
    case FT_PIXEL_MODE_MONO:
      return 1;
    case FT_PIXEL_MODE_GRAY2:
      return 2;
    case FT_PIXEL_MODE_GRAY4:
      return 4;
    case FT_PIXEL_MODE_GRAY:
      return 8;
    default:
      return 0;
  }
}

// Row `y` counted from the top. With a negative pitch the rows run upwards in
// memory: the buffer starts with the bottom row.
const unsigned char* BitmapRow(const FT_Bitmap& bitmap, int y) {
  const std::ptrdiff_t pitch = bitmap.pitch;
  const std::ptrdiff_t top =
      pitch < 0 ? -pitch * (static_cast<std::ptrdiff_t>(bitmap.rows) - 1) : 0;
  return bitmap.buffer + top + pitch * y;
}

// Unpacks `width` levels of `depth` bits from pixel `first` on (pixels packed
// first pixel in the high bits), spread over 0..255.
void ExpandRow(const unsigned char* source, int first, int width, int depth, uint8_t* target) {
  const int maxLevel = (1 << depth) - 1;
  for (int x = 0; x < width; ++x) {
    const int bit = (first + x) * depth;
    const int level = (source[bit / 8] >> (8 - depth - bit % 8)) & maxLevel;
    target[x] = static_cast<uint8_t>(level * 255 / maxLevel);
  }
}

}  // namespace

TPixmapRef CoveragePixmap(const FT_Bitmap& bitmap, int border) {
  return CoveragePixmap(bitmap, border, {0, 0, bitmap.width, bitmap.rows});
}

TPixmapRef CoveragePixmap(const FT_Bitmap& bitmap, int border, const PixelBox& part) {
  const int depth = CoverageDepth(bitmap.pixel_mode);
  if (depth == 0 || part.empty() || bitmap.buffer == nullptr) return nullptr;
  const int width = static_cast<int>(part.right - part.left);
  const int rows = static_cast<int>(part.bottom - part.top);
  const int first = static_cast<int>(part.left);
  auto pixmap = std::make_shared<TPixmap>(width + 2 * border, rows + 2 * border, PF_A8);
  for (int y = 0; y < rows; ++y) {
    const unsigned char* source = BitmapRow(bitmap, static_cast<int>(part.top) + y);
    uint8_t* target = pixmap->Row(y + border) + border;
    if (depth == 8) {
      std::copy(source + first, source + first + width, target);
    } else {
      ExpandRow(source, first, width, depth, target);
    }
  }
  return pixmap;
}

}  // namespace cellfont
