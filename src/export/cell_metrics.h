#pragma once

#include "batch/font_result.h"
#include "batch/geometry.h"

namespace cellfont {

// How the cells of an atlas are set as text. Every bitmap font format we
// write takes these from here, so that an engine, a terminal and a display
// library all set a font's text alike.

// Whether pixel (x, y) of the cell of the character at `index` of
// geometry.codes is ink: white in the atlas, its coverage above 128 in a gray one.
bool IsAtlasInk(const FontResult& result, const Geometry& geometry, int index, int x, int y);

// The pen advance after the character at `index`: its width plus one pixel
// of spacing (the space's width comes from the font's reach; a character
// without ink advances by 1).
int Advance(const FontResult& result, int index);

// A line's height: the ink's furthest row plus one, and one row of spacing.
int LineHeight(const FontResult& result);

// The baseline, as a count of rows from the cell's top: the row under the
// ink of 'H', or under the furthest ink row when 'H' has no ink or no cell.
int Baseline(const FontResult& result, const Geometry& geometry);

}  // namespace cellfont
