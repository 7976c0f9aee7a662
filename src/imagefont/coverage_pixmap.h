#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include "canvas/pixmap.h"
#include "imagefont/font.h"

namespace cellfont {

// The coverage pixmap of a FreeType bitmap (8-bit gray, or 1-, 2- or 4-bit gray
// levels spread over 0..255), with `border` zero pixels on every side; null when
// the bitmap is empty or in another pixel mode.
TPixmapRef CoveragePixmap(const FT_Bitmap& bitmap, int border);
// The same for the part of the bitmap inside `part` (bitmap pixels, top row 0),
// which must lie within the bitmap; null when the part is empty.
TPixmapRef CoveragePixmap(const FT_Bitmap& bitmap, int border, const PixelBox& part);

}  // namespace cellfont
