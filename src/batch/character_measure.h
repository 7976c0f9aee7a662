#pragma once

#include "batch/font_result.h"
#include "batch/placement.h"
#include "batch/workbench.h"
#include "canvas/pixel_box.h"
#include "imagefont/image_font.h"

namespace cellfont {

// The ink of the glyph of `code` in `font`: the box of its pixels whose
// coverage is ink (as the probe and the atlas take it), relative to the pen,
// whose y is the line's top. Empty for a character the font does not map and
// for a glyph without ink.
PixelBox GlyphInkBox(TImageFont& font, int code);

// Whether the glyph of `code`, drawn at the origin moved by `shift`, paints
// only above the atlas, where nothing but the probe is read (and every probe
// is filled black first).
bool PaintsAboveTheAtlas(TImageFont& font, int code, PlaceShift shift, int atlasTop);

// Measures the character at `index` of the geometry's codes with the canvas's
// current font, its glyph moved by `shift`: the probe at the origin is
// measured as the glyph drawn there alone, unclipped, would leave it, from
// the glyph's image (exactly what lands in the cell, plus two columns and
// rows), and the glyph is drawn clipped into its cell for the atlas. It is
// drawn at the origin too only where that shows: in a window, or reaching
// into the atlas. With a fringe font, its rendering's fringe is counted alone
// first, the same way; the current font's glyphs, with all their pixels 0 or
// 255, add no fringe. The glyph's whole ink is taken from its bitmap, wherever
// it reaches; ink outside the cell marks the size. The character's figures
// are added to the size's.
CharMeasure MeasureCharacter(Workbench& bench, int index, PlaceShift shift, SizeMeasure& size);

}  // namespace cellfont
