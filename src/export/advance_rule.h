#pragma once

namespace cellfont {

// How far the exported glyphs advance the pen (src/export/cell_metrics.h):
// how a font file sets the measured cells as text, which the measurement
// does not depend on.
enum class AdvanceRule {
  kInk,   // each its ink's width and one pixel; a character without ink, the font's advance
  kCell,  // every one the cell's width: a character-cell font
  kFont,  // each the font's own advance of its glyph at the best size, rounded, at least 1
};

}  // namespace cellfont
