#pragma once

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

// Measures the width × height probe at the canvas's origin where it lies:
// adds to the size's maxima and gray count and returns the character's width
// (rightmost ink column + 1, or 0 without ink).
int MeasureProbeOnCanvas(const Canvas& canvas, int width, int height, SizeMeasure& size);

// Every pixel becomes opaque white when its brightness is ink, else transparent black.
void BinariseAtlas(TPixmap& atlas);

}  // namespace cellfont
