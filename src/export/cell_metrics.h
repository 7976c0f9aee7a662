#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "batch/font_result.h"
#include "batch/geometry.h"
#include "export/advance_rule.h"

namespace cellfont {

// How the cells of an atlas are set as text. Every bitmap font format we
// write takes these from here, so that an engine, a terminal and a display
// library all set a font's text alike.

// Whether pixel (x, y) of the cell of the character at `index` of
// geometry.codes is ink: white in the atlas, its coverage above 128 in a gray one.
bool IsAtlasInk(const FontResult& result, const Geometry& geometry, int index, int x, int y);

// The coverage (0 to 255) of pixel (x, y) of the cell of the character at
// `index`: the atlas pixel's alpha; 0 or 255 in a threshold or mono atlas.
int AtlasCoverage(const FontResult& result, const Geometry& geometry, int index, int x, int y);
// Whether the character at `index` of geometry.codes is a glyph of the
// exported font: one the font maps (a blank one, the space, included). A
// character it lacks is left out, so that a reader uses its own fallback; a
// file FreeType could not read, measured with the built-in font, keeps every
// character it has a cell for.
bool HasGlyph(const FontResult& result, const Geometry& geometry, int index);

// The indexes of the characters with a cell that are glyphs of the exported
// font, in the geometry's order.
std::vector<int> ExportedGlyphs(const FontResult& result, const Geometry& geometry);

// The pen advance after the character at `index`. With --advance cell, the
// cell's width for every character. With --advance font, the font's own
// advance of its glyph at the best size (rounded, at least 1). Else its ink's width plus one pixel
// of spacing; a character without ink that the font maps (the space, the no-break space, ...) by
// the font's own advance at the best size, one that it does not map by 1. The width file keeps the
// measured widths.
int Advance(const FontResult& result, const Geometry& geometry, AdvanceRule advance, int index);

// Where the cell's left edge lies from the pen that sets a character, in
// pixels (negative: left of it): with --advance cell the pen is the cell's
// edge; else the font's own pen, from which --place fit moved the glyphs
// right by placeShift.x, so that text set from the file is the font's layout.
int CellLeftFromPen(const FontResult& result, AdvanceRule advance);

// Whether every character advances alike, by the cell's width.
inline bool AdvancesByCell(AdvanceRule advance) { return advance == AdvanceRule::kCell; }

// A line's height: the ink's furthest row plus one, and one row of spacing.
int LineHeight(const FontResult& result);

// The baseline, as a count of rows from the cell's top (0 to the cell's
// height): the font's own, its ascent at the best size moved with its glyphs
// by --place fit; for the built-in font, which has none, the row under the ink
// of 'H', or under the furthest ink row when 'H' has no ink or no cell.
int Baseline(const FontResult& result, const Geometry& geometry);

// A rectangle of a cell, corners inclusive; empty when left > right.
struct GlyphBox {
  int left = 0;
  int top = 0;
  int right = -1;
  int bottom = -1;

  bool empty() const { return right < left; }
  int width() const { return empty() ? 0 : right - left + 1; }
  int height() const { return empty() ? 0 : bottom - top + 1; }
};

// The smallest box of the cell holding every pixel (x, y) that `marked` takes;
// empty when it takes none.
GlyphBox BoxWhere(const Geometry& geometry, const std::function<bool(int x, int y)>& marked);

// The ink box of the cell of the character at `index`: where IsAtlasInk.
GlyphBox InkBoxOf(const FontResult& result, const Geometry& geometry, int index);

// Where a box of a cell lies from the pen on the baseline (CellLeftFromPen
// from the cell's left edge): `x` columns right to its left column, `y` rows
// down to its top row (negative above the baseline).
struct PenOffset {
  int x = 0;
  int y = 0;
};
PenOffset OffsetFromPen(const FontResult& result, const Geometry& geometry, AdvanceRule advance,
                        const GlyphBox& box);

// Appends the box's pixels row after row without padding, `bitsPerPixel`
// (1, 2, 4 or 8) bits of `level(x, y)` each, most significant bit first; the
// box starts on a new byte and its last byte is filled with zeros.
void AppendBoxBits(const GlyphBox& box, int bitsPerPixel,
                   const std::function<int(int x, int y)>& level, std::vector<uint8_t>& bitmap);

}  // namespace cellfont
