#include "batch/probe.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "canvas/blend.h"

namespace cellfont {
namespace {

int Brightness(uint32_t pixel) { return static_cast<int>(pixel & 0xFF); }

// The totals of a probe whose pixel (x, y) has the brightness `brightness(x, y)`
// inside `box` and is black outside it, where it adds nothing. They do not
// depend on the order in which pixels are visited, so the probe is read row by row.
template <class BrightnessAt>
int MeasureRows(const PixelBox& box, BrightnessAt brightness, SizeMeasure& size) {
  int inkRight = -1;
  for (auto y = static_cast<int>(box.top); y < box.bottom; ++y) {
    int rowInkRight = -1;
    int rowGray = 0;
    for (auto x = static_cast<int>(box.left); x < box.right; ++x) {
      const int value = brightness(x, y);
      if (BrightnessIsInk(value)) rowInkRight = x;
      rowGray += BrightnessIsGray(value);
    }
    size.grayCount += rowGray;
    if (rowInkRight < 0) continue;
    inkRight = std::max(inkRight, rowInkRight);
    size.maxInkX = std::max(size.maxInkX, rowInkRight);
    size.maxInkY = std::max(size.maxInkY, y);
  }
  return inkRight + 1;
}

}  // namespace

int MeasureProbeOnCanvas(const Canvas& canvas, int width, int height, SizeMeasure& size) {
  const Raster& raster = canvas.raster();
  return MeasureRows(
      PixelBox{0, 0, width, height}, [&](int x, int y) { return Brightness(raster.Row(y)[x]); },
      size);
}

int MeasureImageInProbe(const TPixmap& image, int left, int top, int width, int height,
                        SizeMeasure& size) {
  const PixelBox lands = PixelBox{0, 0, width, height}.Intersect(
      {left, top, int64_t{left} + image.width(), int64_t{top} + image.height()});
  if (lands.empty()) return 0;
  if (image.format() == PF_A8) {
    // White at coverage a over black is a itself.
    return MeasureRows(
        lands, [&](int x, int y) { return int{image.Row(y - top)[x - left]}; }, size);
  }
  return MeasureRows(
      lands,
      [&](int x, int y) {
        const uint32_t texel = image.ReadPixel(x - left, y - top);
        return static_cast<int>(BlendChannel(texel & 0xFF, 0, texel >> 24));
      },
      size);
}

void BinariseAtlas(TPixmap& atlas) {
  if (atlas.format() == PF_BGRA8888) {
    // Blue, the brightness, comes first; ink becomes four 255 bytes, the rest
    // four zeros. A pixel at a time as one 32-bit word, which the compiler
    // does many of at once.
    for (int y = 0; y < atlas.height(); ++y) {
      uint8_t* const row = atlas.Row(y);
      for (int x = 0; x < atlas.width(); ++x) {
        const uint32_t pixel = BrightnessIsInk(row[4 * x]) ? 0xFFFFFFFFu : 0u;
        std::memcpy(row + 4 * x, &pixel, 4);
      }
    }
    return;
  }
  for (int y = 0; y < atlas.height(); ++y) {
    for (int x = 0; x < atlas.width(); ++x) {
      const bool ink = BrightnessIsInk(Brightness(atlas.ReadPixel(x, y)));
      atlas.WritePixel(x, y, ink ? 0xFFFFFFFFu : 0x00000000u);
    }
  }
}

void KeepCoverageInAtlas(TPixmap& atlas) {
  for (int y = 0; y < atlas.height(); ++y) {
    for (int x = 0; x < atlas.width(); ++x) {
      const uint32_t coverage = static_cast<uint32_t>(Brightness(atlas.ReadPixel(x, y)));
      atlas.WritePixel(x, y, coverage == 0 ? 0u : coverage << 24 | 0xFFFFFFu);
    }
  }
}

}  // namespace cellfont
