/*
 * Computes how far a size's glyphs move so that their ink fits a cell, each axis on its own. Boxes
 * end one past their last pixel, while AxisShift takes inclusive ends, hence the `- 1` on right
 * and bottom.
 */
#include "batch/placement.h"

#include <algorithm>

namespace cellfont {
namespace {

// One axis of FitShift: ink from `first` to `last` (inclusive) in a cell `extent` long.
int AxisShift(int64_t first, int64_t last, int extent) {
  if (first < 0) return static_cast<int>(-first);
  // In a 16-pixel cell, ink 2..17 overshoots by 2 and moves by -2. Ink 1..17 moves only by -1,
  // since going further would push its start out of the cell.
  if (last > extent - 1) return static_cast<int>(-std::min(first, last - (extent - 1)));
  return 0;
}

}  // namespace

PlaceShift FitShift(const PixelBox& ink, int cellWidth, int cellHeight) {
  if (ink.empty()) return {};
  return {AxisShift(ink.left, ink.right - 1, cellWidth),
          AxisShift(ink.top, ink.bottom - 1, cellHeight)};
}

PlaceShift ShiftFor(const Geometry& geometry, const PixelBox& inkUnion) {
  if (geometry.place == PlaceRule::kFont) return {};
  return FitShift(inkUnion, geometry.cellWidth, geometry.cellHeight);
}

PixelBox Shifted(const PixelBox& box, PlaceShift shift) {
  if (box.empty()) return box;
  return {box.left + shift.x, box.top + shift.y, box.right + shift.x, box.bottom + shift.y};
}

bool InsideCell(const Geometry& geometry, const PixelBox& ink) {
  return ink.empty() || PixelBox{0, 0, geometry.cellWidth, geometry.cellHeight}.Contains(ink);
}

PixelBox Union(const PixelBox& a, const PixelBox& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

}  // namespace cellfont
