/*
 * Maps an index into `codes` to pixel corners, row by row in the atlas and on the same grid lower
 * down the canvas, and sizes the canvas to hold every measured character.
 */
#include "batch/geometry.h"

#include <algorithm>

namespace cellfont {
namespace {

constexpr int kMinCanvasSide = 512;

}  // namespace

Geometry Geometry::Default() {
  Geometry geometry;
  for (int code = 32; code <= 176; ++code) geometry.codes.push_back(code);
  geometry.cellCount = 144;  // 176 is measured and drawn below the atlas, without a cell
  for (int size = 12; size <= 18; ++size) geometry.sizes.push_back(size);
  return geometry;
}

// A binary search, so `codes` must stay ascending. With the default codes, 32 gives 0 and 176
// gives 144.
int Geometry::IndexOf(int code) const {
  const auto found = std::lower_bound(codes.begin(), codes.end(), code);
  return found != codes.end() && *found == code ? static_cast<int>(found - codes.begin()) : -1;
}

CellCorner Geometry::CellOnCanvas(int index) const {
  const CellCorner inAtlas = CellInAtlas(index);
  return CellCorner{inAtlas.x, atlasTop() + inAtlas.y};
}

CellCorner Geometry::CellInAtlas(int index) const {
  return CellCorner{cellWidth * (index % columns), cellHeight * (index / columns)};
}

int Geometry::canvasWidth() const {
  return std::max({kMinCanvasSide, atlasWidth(), probeClearWidth()});
}

int Geometry::canvasHeight() const {
  // Counts all codes, not just cellCount: 145 codes in 12 columns need 13 rows, so the default
  // height is max(512, 64 + 13 * 16 = 272) = 512.
  const int rows = (codeCount() + columns - 1) / columns;
  return std::max(kMinCanvasSide, atlasTop() + rows * cellHeight);
}

std::string Geometry::CellText() const {
  return std::to_string(cellWidth) + "x" + std::to_string(cellHeight);
}

}  // namespace cellfont
