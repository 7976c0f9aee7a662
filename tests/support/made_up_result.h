#pragma once

// A font result made up for the tests of the exports: best size 15, ink
// reaching column 7 and row 11, 42 fringe pixels, each code's width
// 1 + code mod 7, and an atlas of the default geometry whose 'H' cell has ink
// in column 3, rows 2 to 9. Tests change what they need on top of it.

#include <memory>
#include <string>

#include "batch/font_result.h"
#include "batch/geometry.h"
#include "canvas/pixmap.h"

namespace cellfont::testing {

// Puts ink at (x, y) of `code`'s cell in an atlas of the default geometry.
inline void InkInCell(TPixmap& atlas, int code, int x, int y) {
  const Geometry geometry = Geometry::Default();
  const CellCorner cell = geometry.CellInAtlas(geometry.IndexOf(code));
  atlas.WritePixel(cell.x + x, cell.y + y, 0xFFFFFFFFu);
}

inline FontResult MadeUpResult(const std::string& file) {
  const Geometry geometry = Geometry::Default();
  FontResult result;
  result.file = file;
  result.bestSize = 15;
  result.bestMaxInkX = 7;
  result.bestMaxInkY = 11;
  result.bestGrayCount = 42;
  for (const int code : geometry.codes) result.widths.push_back(1 + code % 7);
  result.atlas =
      std::make_shared<TPixmap>(geometry.atlasWidth(), geometry.atlasHeight(), PF_RGBA8888);
  for (int y = 2; y <= 9; ++y) InkInCell(*result.atlas, 'H', 3, y);
  return result;
}

}  // namespace cellfont::testing
