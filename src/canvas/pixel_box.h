#pragma once

#include <algorithm>
#include <cstdint>

namespace cellfont {

// A half-open rectangle of whole pixels: columns left..right−1, rows
// top..bottom−1, in whatever frame its user names (the canvas's pixels, or
// pixels relative to a glyph's pen). Edges are 64-bit, so that boxes computed
// from far-reaching glyphs or clip rectangles never overflow.
struct PixelBox {
  int64_t left = 0, top = 0, right = 0, bottom = 0;

  bool empty() const { return left >= right || top >= bottom; }
  int64_t width() const { return empty() ? 0 : right - left; }
  // The pixels in both boxes; the empty box when they do not meet.
  PixelBox Intersect(const PixelBox& other) const {
    const PixelBox both{std::max(left, other.left), std::max(top, other.top),
                        std::min(right, other.right), std::min(bottom, other.bottom)};
    return both.empty() ? PixelBox{} : both;
  }
  bool Contains(const PixelBox& other) const {
    return other.left >= left && other.top >= top && other.right <= right && other.bottom <= bottom;
  }
};

}  // namespace cellfont
