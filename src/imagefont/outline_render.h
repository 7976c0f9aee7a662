#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include "canvas/pixmap.h"
#include "imagefont/font.h"

namespace cellfont {

// Renders only `part` (bitmap pixels, top row 0) of the bitmap FreeType would
// render for the slot's outline, loaded unrendered, into a coverage pixmap with
// `border` zero pixels around it: each pixel kept is the pixel FreeType renders
// for the whole glyph, overlapping contours included. `pixmap` is null for an
// empty part. False when FreeType would fail to render the outline whole: such
// a glyph stays failing however little of it is kept. With `mono` the
// monochrome rasteriser makes the pixels, each 0 or 255: for the whole bitmap
// exactly FreeType's FT_RENDER_MODE_MONO rendering.
[[nodiscard]] bool RenderOutlinePart(FT_Library library, FT_GlyphSlot slot, const PixelBox& part,
                                     int border, bool mono, TPixmapRef& pixmap);

}  // namespace cellfont
