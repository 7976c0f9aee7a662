#include "batch/probe.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace cellfont {
namespace {

int Brightness(uint32_t pixel) { return static_cast<int>(pixel & 0xFF); }

// The totals of a probe whose pixel (x, y) has the brightness `brightness(x, y)`.
// They do not depend on the order in which pixels are visited, so the probe is
// read row by row.
template <class BrightnessAt>
int MeasureRows(int width, int height, BrightnessAt brightness, SizeMeasure& size) {
  int inkRight = -1;
  for (int y = 0; y < height; ++y) {
    int rowInkRight = -1;
    int rowGray = 0;
    for (int x = 0; x < width; ++x) {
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
      width, height, [&](int x, int y) { return Brightness(raster.Row(y)[x]); }, size);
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
