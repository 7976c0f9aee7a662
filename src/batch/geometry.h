#pragma once

#include <string>
#include <vector>

#include "batch/render_mode.h"
#include "imagefont/glyph_rendering.h"

namespace cellfont {

// Which of a font's measured sizes is its best (src/batch/size_rule.h).
enum class SizeSelection {
  kSpecified,  // a size that reaches further with less fringe replaces the best
  kCrispest,   // of the sizes the font loads at as asked, the least fringe; larger on a tie
};

// Where each size's glyphs sit in their cells (src/batch/placement.h).
enum class PlaceRule {
  kFont,  // the pen at the cell's top-left corner, the baseline the font's ascent below
  kFit,   // shifted, per size, by the least that brings every measured ink inside the cell
};

// The top-left corner of a cell, in pixels.
struct CellCorner {
  int x = 0;
  int y = 0;
};

// What changes the measurement, and only that: the cell, the characters
// measured, the pixel sizes, hintings and render tried, how the best size is
// chosen, where glyphs sit in their cells, the atlas's columns and the fringe
// limit. One value, made once from the options and passed down to the trials,
// the result files, the trace and the exports; Default() is the run without
// options. It holds two things that the options set together: the trial plan
// (`codes`, `sizes`, `hintings`, `render`, `selection`, `place`, `maxFringe`:
// what is measured and what a size must beat) and the cell layout
// (`cellWidth`, `cellHeight`, `cellCount`, `columns`, and what follows from
// them: the atlas, the probe, the canvas). How the exported files set the
// cells as text (the advance) is the outputs' business, not the
// measurement's.
struct Geometry {
  int cellWidth = 16;
  int cellHeight = 16;
  std::vector<int> codes;  // the character codes measured, ascending
  int cellCount = 0;       // the first cellCount of `codes` have a cell in the atlas
  std::vector<int> sizes;  // the pixel sizes tried, ascending
  int columns = 12;        // cells per atlas row
  int maxFringe = 500;     // a best size yields results with fewer fringe pixels
  // The hintings tried, each over every size; of those whose best size yields
  // results the one with the fewest fringe pixels wins, the first on a tie.
  std::vector<Hinting> hintings{Hinting::kAuto};
  RenderMode render = RenderMode::kThreshold;           // --render: what the atlas pixels are
  SizeSelection selection = SizeSelection::kSpecified;  // --select
  PlaceRule place = PlaceRule::kFont;                   // --place

  // How the glyphs whose pixels the atlas gets, and whose ink is measured, are
  // loaded with `hinting`: monochrome for a mono render.
  GlyphRendering AtlasRendering(Hinting hinting) const {
    return {.hinting = hinting, .mono = render == RenderMode::kMono};
  }
  // Whether the fringe is counted on glyphs of their own: the antialiased
  // rendering, where the atlas gets the monochrome one.
  bool CountsFringeApart() const { return render == RenderMode::kMono; }

  // 16 × 16 cells, codes 32 to 176 of which 32 to 175 have cells, sizes 12 to
  // 18, twelve columns, fewer than 500 fringe pixels.
  static Geometry Default();

  int codeCount() const { return static_cast<int>(codes.size()); }
  // The position of `code` in `codes`, or −1 when it is not measured.
  int IndexOf(int code) const;

  // The atlas: `columns` cells wide, as many rows as its cells need.
  int atlasWidth() const { return columns * cellWidth; }
  int atlasHeight() const { return (cellCount + columns - 1) / columns * cellHeight; }
  // The canvas row where the atlas starts: four cells below the top, clear of the probe.
  int atlasTop() const { return 4 * cellHeight; }
  // Where the character at `index` of `codes` is drawn on the canvas; the
  // characters after the atlas's cells continue below it in the same order.
  CellCorner CellOnCanvas(int index) const;
  // Where its cell lies in the atlas (for index < cellCount).
  CellCorner CellInAtlas(int index) const;

  // The probe read back at the origin: the cell and two more columns and rows,
  // which reveal a glyph too large for it.
  int probeWidth() const { return cellWidth + 2; }
  int probeHeight() const { return cellHeight + 2; }
  // The square filled black before each character: twice the cell, and two.
  int probeClearWidth() const { return 2 * cellWidth + 2; }
  int probeClearHeight() const { return 2 * cellHeight + 2; }

  // The measurement canvas: at least 512 × 512, larger when the cells need it.
  int canvasWidth() const;
  int canvasHeight() const;

  // Whether ink reaching column maxInkX and row maxInkY lies within a cell.
  bool FitsCell(int maxInkX, int maxInkY) const {
    return maxInkX < cellWidth && maxInkY < cellHeight;
  }
  // "16x16"
  std::string CellText() const;
};

}  // namespace cellfont
