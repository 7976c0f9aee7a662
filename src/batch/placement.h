#pragma once

#include "batch/geometry.h"
#include "canvas/pixel_box.h"

namespace cellfont {

// How far a size's glyphs are moved from where the font puts them: right and
// down in pixels (negative: left and up).
struct PlaceShift {
  int x = 0;
  int y = 0;

  bool operator==(const PlaceShift&) const = default;
};

// The least shift that brings `ink` (pixels relative to the pen, whose y is
// the line's top) inside a cellWidth × cellHeight cell: on each axis right
// (down) by −L when the ink starts before the cell, else left (up) by
// min(L, R − (N−1)) when it ends after it, else none, for ink columns (rows)
// L..R and a cell N pixels across. Empty ink stays where it is. Ink larger
// than the cell is moved to start at its first pixel, and still does not fit.
PlaceShift FitShift(const PixelBox& ink, int cellWidth, int cellHeight);

// The shift of a size whose measured characters' ink together is `inkUnion`,
// under the geometry's rule: none for --place font.
PlaceShift ShiftFor(const Geometry& geometry, const PixelBox& inkUnion);

// `box` moved by `shift`.
PixelBox Shifted(const PixelBox& box, PlaceShift shift);

// Whether ink (pixels relative to the cell's top-left corner) lies wholly
// inside the geometry's cell; no ink does.
bool InsideCell(const Geometry& geometry, const PixelBox& ink);

// The smallest box holding both; an empty box adds nothing.
PixelBox Union(const PixelBox& a, const PixelBox& b);

}  // namespace cellfont
