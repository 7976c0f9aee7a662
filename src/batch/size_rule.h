#pragma once

#include "batch/font_result.h"
#include "batch/geometry.h"

namespace cellfont {

// The rules that pick a font's best size as its sizes are measured, smallest
// first, each judged against the best so far (`best`).
//
// specified: a size replaces the best when it fits the cell, reaches further
// (a larger maxInkX or maxInkY) and has fewer fringe pixels.
// crispest: of the sizes the font itself loads at as asked, a size replaces
// the best when it fits the cell, has ink and has no more fringe pixels: the
// least fringe wins, the larger size on a tie.

// Whether the geometry's rule measures a size the font did not take as asked
// (a bitmap font without that strike, measured at a smaller one or with the
// built-in font in its place). Only the specified rule does.
bool MeasuresSizeNotTakenAsAsked(const Geometry& geometry);

// Whether a size fits the cell: its probe shows ink no further than the
// cell's last column and row, and no measured character's ink lies outside
// the cell on any side.
bool SizeFitsCell(const Geometry& geometry, const SizeMeasure& size);

// Whether a fully measured size replaces the best under the geometry's rule.
bool AcceptsSize(const Geometry& geometry, const SizeMeasure& size, const FontResult& best);

// Whether a size, part measured, can no longer be accepted under the
// geometry's rule: its maxima and gray count only grow as more characters
// are measured.
bool CertainlyRejected(const Geometry& geometry, const SizeMeasure& size, const FontResult& best);

}  // namespace cellfont
