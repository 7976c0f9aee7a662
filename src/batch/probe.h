#pragma once

#include <cstdint>

#include "batch/font_result.h"
#include "canvas/canvas.h"
#include "canvas/pixmap.h"

namespace cellfont {

// Brightness classes of a measured pixel (its blue byte; white is drawn on
// black, so every channel holds the same). Ink counts towards a character's
// width and reach; gray is fringe, counted against a size. A bright pixel may
// be both, a dark one neither.
inline bool BrightnessIsInk(int brightness) { return brightness > 128; }
inline bool BrightnessIsGray(int brightness) { return brightness > 20 && brightness < 220; }

// Whether an atlas pixel (0xAARRGGBB, as TPixmap reads it) is ink: its alpha
// is above 128. In a binarised atlas that is every white pixel; in a gray one
// the coverage the probe took for ink. Every export of the atlas's ink asks here.
inline bool IsAtlasInk(uint32_t argb) { return BrightnessIsInk(static_cast<int>(argb >> 24)); }

// Measures the width × height probe at the canvas's origin where it lies:
// adds to the size's maxima and gray count and returns the character's width
// (rightmost ink column + 1, or 0 without ink).
int MeasureProbeOnCanvas(const Canvas& canvas, int width, int height, SizeMeasure& size);
// Measures, as MeasureProbeOnCanvas would, the width × height probe holding
// nothing but the image drawn in white at (left, top), in the canvas's
// blending, over the black it is filled with: each pixel's brightness is the
// blue of the image's colour scaled by its alpha (the coverage, for a glyph's
// white image). No canvas is touched.
int MeasureImageInProbe(const TPixmap& image, int left, int top, int width, int height,
                        SizeMeasure& size);

// Every pixel becomes opaque white when its brightness is ink, else transparent black.
void BinariseAtlas(TPixmap& atlas);
// Every pixel becomes white with its brightness, the coverage, as alpha;
// transparent black where it is 0.
void KeepCoverageInAtlas(TPixmap& atlas);

}  // namespace cellfont
