/*
 * Finds a character's ink in the atlas and works out how text is set from it. The pixel readers
 * turn a character's index and a position in its cell into atlas coordinates, and report no ink
 * without an atlas or a cell. BoxWhere, through InkBoxOf, reduces those pixels to a box,
 * OffsetFromPen places the box against the pen and the Baseline, and AppendBoxBits packs its
 * pixels.
 */
#include "export/cell_metrics.h"

#include <algorithm>

#include "batch/probe.h"

namespace cellfont {
namespace {

constexpr int kSpacing = 1;  // pixels between one character's width and the next pen position
constexpr int kBaselineProbe = 'H';

// The row under the lowest ink of the cell at `index`, or 0 when it has no ink.
int RowUnderInk(const FontResult& result, const Geometry& geometry, int index) {
  // Rows are searched from the bottom up, so the first ink met is the lowest. Adding 1 leaves 0
  // free to mean no ink: a lowest ink row of 9 gives 10.
  for (int y = geometry.cellHeight - 1; y >= 0; --y) {
    for (int x = 0; x < geometry.cellWidth; ++x) {
      if (IsAtlasInk(result, geometry, index, x, y)) return y + 1;
    }
  }
  return 0;
}

}  // namespace

bool IsAtlasInk(const FontResult& result, const Geometry& geometry, int index, int x, int y) {
  if (result.atlas == nullptr || index < 0 || index >= geometry.cellCount) return false;
  // Only the index is checked. x and y are added as they come, so the caller has to keep them
  // inside the cell.
  const CellCorner cell = geometry.CellInAtlas(index);
  return IsAtlasInk(result.atlas->ReadPixel(cell.x + x, cell.y + y));
}

int AtlasCoverage(const FontResult& result, const Geometry& geometry, int index, int x, int y) {
  if (result.atlas == nullptr || index < 0 || index >= geometry.cellCount) return 0;
  const CellCorner cell = geometry.CellInAtlas(index);
  // The alpha is the pixel's top byte: 0x80FFFFFF gives 128.
  return static_cast<int>(result.atlas->ReadPixel(cell.x + x, cell.y + y) >> 24);
}

bool HasGlyph(const FontResult& result, const Geometry& geometry, int index) {
  // The limit is the number of codes, not of cells, so a character without a cell can still be a
  // glyph; ExportedGlyphs narrows the choice to those with cells.
  if (index < 0 || index >= geometry.codeCount()) return false;
  // A result made without the coverage (none was noted) keeps every character.
  if (result.status == FontStatus::kUnreadable || result.maps.empty()) return true;
  const auto at = static_cast<size_t>(index);
  return at < result.maps.size() && result.maps[at];
}

std::vector<int> ExportedGlyphs(const FontResult& result, const Geometry& geometry) {
  std::vector<int> indexes;
  for (int index = 0; index < geometry.cellCount; ++index) {
    if (HasGlyph(result, geometry, index)) indexes.push_back(index);
  }
  return indexes;
}

int Advance(const FontResult& result, const Geometry& geometry, AdvanceRule advance, int index) {
  if (AdvancesByCell(advance)) return geometry.cellWidth;
  const auto at = static_cast<size_t>(index);
  if (advance == AdvanceRule::kFont) {
    return at < result.fontAdvances.size() ? std::max(1, result.fontAdvances[at]) : 1;
  }
  // Only a positive entry counts. Otherwise the measured width decides, so a width of 5 advances
  // by 6 and a width of 0 by 1. `index` must have an entry in `widths`, which is read without a
  // size check.
  if (at < result.blankAdvances.size() && result.blankAdvances[at] > 0) {
    return result.blankAdvances[at];
  }
  return result.widths[at] + kSpacing;
}

int CellLeftFromPen(const FontResult& result, AdvanceRule advance) {
  return AdvancesByCell(advance) ? 0 : -result.placeShift.x;
}

// bestMaxInkY counts rows from 0, so a furthest ink row of 11 means 12 rows and a line height of
// 13.
int LineHeight(const FontResult& result) { return result.bestMaxInkY + 1 + kSpacing; }

GlyphBox BoxWhere(const Geometry& geometry, const std::function<bool(int x, int y)>& marked) {
  // The box starts inside out, left and top at the cell's size and right and bottom at their
  // default of -1, so the first marked pixel sets all four sides.
  GlyphBox box{.left = geometry.cellWidth, .top = geometry.cellHeight};
  for (int y = 0; y < geometry.cellHeight; ++y) {
    for (int x = 0; x < geometry.cellWidth; ++x) {
      if (!marked(x, y)) continue;
      box.left = std::min(box.left, x);
      box.right = std::max(box.right, x);
      box.top = std::min(box.top, y);
      box.bottom = std::max(box.bottom, y);
    }
  }
  // With nothing marked, right is still -1. A default box is returned so that left and top do not
  // keep the cell's size.
  return box.right < 0 ? GlyphBox{} : box;
}

GlyphBox InkBoxOf(const FontResult& result, const Geometry& geometry, int index) {
  return BoxWhere(geometry,
                  [&](int x, int y) { return IsAtlasInk(result, geometry, index, x, y); });
}

PenOffset OffsetFromPen(const FontResult& result, const Geometry& geometry, AdvanceRule advance,
                        const GlyphBox& box) {
  // A box whose top row is 2, on a baseline of 10, gets y = -8: it starts eight rows above the
  // baseline.
  return {.x = box.left + CellLeftFromPen(result, advance),
          .y = box.top - Baseline(result, geometry)};
}

void AppendBoxBits(const GlyphBox& box, int bitsPerPixel,
                   const std::function<int(int x, int y)>& level, std::vector<uint8_t>& bitmap) {
  // The mask keeps only the low bits of a level, so `level` has to return values already scaled to
  // `bitsPerPixel`.
  const int mask = (1 << bitsPerPixel) - 1;
  int bit = 0;
  for (int y = box.top; y <= box.bottom; ++y) {
    for (int x = box.left; x <= box.right; ++x, bit += bitsPerPixel) {
      // `bit` starts at 0, so the first pixel always opens a new byte, whatever earlier boxes left
      // in `bitmap`.
      if (bit % 8 == 0) bitmap.push_back(0);
      // At 2 bits per pixel, the third pixel has bit = 4 and a shift of 8 - 2 - 4 = 2. As the
      // allowed sizes divide 8, no pixel is split between two bytes.
      const int shift = 8 - bitsPerPixel - bit % 8;
      bitmap.back() = static_cast<uint8_t>(bitmap.back() | (level(x, y) & mask) << shift);
    }
  }
}

int Baseline(const FontResult& result, const Geometry& geometry) {
  if (result.baselineRow) return std::clamp(*result.baselineRow, 0, geometry.cellHeight);
  // Without a cell for 'H', IsAtlasInk is false for every pixel and RowUnderInk gives 0, which
  // selects the furthest ink row instead.
  const int underH = RowUnderInk(result, geometry, geometry.IndexOf(kBaselineProbe));
  return underH > 0 ? underH : result.bestMaxInkY + 1;
}

}  // namespace cellfont
