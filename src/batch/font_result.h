#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "batch/geometry.h"
#include "batch/placement.h"
#include "canvas/pixmap.h"
#include "imagefont/glyph_rendering.h"

namespace cellfont {

// The gray count a font starts from: more than any size can have.
constexpr int kNoGrayCount = 123456;

// Measurements of one size.
struct SizeMeasure {
  int size = 0;
  int maxInkX = 0;
  int maxInkY = 0;
  int grayCount = 0;
  bool accepted = false;
  // Fewer than all the geometry's characters when measuring stopped early,
  // once the size could no longer be accepted: the figures then cover only
  // the characters measured.
  int charactersMeasured = 0;
  // Where its glyphs sit: moved by `shift` from where the font puts them
  // (--place fit); whether a measured character's ink lies outside the cell
  // there, on any side and however far, which no fitting size may have.
  PlaceShift shift{};
  bool inkOutside = false;
};

// What one character showed at one size: the ink's extent in the probe
// (rightmost ink column + 1, lowest ink row + 1, 0 without ink), its fringe
// pixels, and its glyph's whole ink relative to the cell's top-left corner.
struct CharMeasure {
  int width = 0;
  int height = 0;
  int grayCount = 0;
  PixelBox ink{};
};

// A character whose ink overflowed the cell: its glyph's ink relative to the
// cell's top-left corner, wherever it reaches.
struct CharOverflow {
  int code = 0;
  PixelBox ink{};
};

// How a font's trials ended.
enum class FontStatus {
  kMeasured,    // every size was tried
  kUnreadable,  // no font could be opened; the built-in font was measured instead
  kFailed,      // measuring failed (see `failure`); the font has no results
};

// The trials of one hinting, where several are tried.
struct HintingTrials {
  Hinting hinting = Hinting::kAuto;
  std::vector<SizeMeasure> sizes;  // each size tried, smallest first
  bool chosen = false;             // its best size gave the font's results
};

// Everything one font file gave: its figures per size, its best size and,
// when that yields results, the widths and the binarised atlas to write.
struct FontResult {
  std::string file;        // the name as listed in the fonts folder
  std::string familyName;  // from the font's name table; empty when unknown
  FontStatus status = FontStatus::kMeasured;
  std::string failure;             // why measuring failed, for kFailed
  std::vector<SizeMeasure> sizes;  // each size tried, smallest first
  int bestSize = 0;                // 0: no size was accepted
  int bestMaxInkX = 0;
  int bestMaxInkY = 0;
  int bestGrayCount = kNoGrayCount;
  // Of the best size, one per measured character in the geometry's order;
  // the space's width derived from the reach.
  std::vector<int> widths;
  // Of the best size, one per measured character: its fringe pixels.
  std::vector<int> grayCounts;
  // Of the best size, one per measured character: for one without ink that
  // the font maps, the font's own horizontal advance (rounded, at least 1);
  // 0 for any other.
  std::vector<int> blankAdvances;
  // Of the best size, one per measured character: for one the font maps, its
  // glyph's own horizontal advance as loaded with the run's hinting and render
  // mode (rounded, at least 1); 0 for any other.
  std::vector<int> fontAdvances;
  // Of the best size: how far its glyphs were moved from where the font puts
  // them (--place fit; none for --place font).
  PlaceShift placeShift{};
  // Of the best size: its baseline, in rows from the cell's top, the font's
  // ascent moved by placeShift.y; none for the built-in font.
  std::optional<int> baselineRow;
  // The measured characters whose glyph the font would not load at some size
  // with its hinting, ascending, and why the last of them would not.
  std::vector<int> unloadedCodes;
  std::string unloadedReason;
  // The characters that overflowed the cell at the first size measured, in
  // the geometry's order; `overflowsComplete` when that size was measured whole.
  int overflowSize = 0;
  std::vector<CharOverflow> overflows;
  bool overflowsComplete = false;
  // The sizes skipped because the font does not load at them as asked (a
  // bitmap font without that strike), under a rule that measures no others.
  std::vector<int> skippedSizes;
  // Whether FreeType took the file for a font, at a size or not.
  bool readByFreeType = false;
  // Of such a file, the sizes it would not load at, measured with the
  // built-in font instead, and its bitmap strikes' sizes, which tell why.
  std::vector<int> builtInSizes;
  std::vector<int> strikeSizes;
  // The geometry's atlas: every pixel 0xFFFFFFFF or 0, or for a gray render
  // white with alpha equal to the coverage; null without a best size.
  TPixmapRef atlas;
  // The atlas as a PNG datastream, when the job that measured the font
  // encoded it (EncodeAtlasAhead); empty when its delivery is to encode it.
  std::vector<uint8_t> atlasPng;
  // Whether FreeType opened the file at one size at least (when not at every
  // size, those it could not open were measured with the built-in font).
  bool openedByFreeType = false;
  // One per measured character in the geometry's order: whether the font maps
  // it to a glyph, as the first size it was opened at says. A file FreeType
  // cannot open at any size maps none.
  std::vector<bool> maps;
  // The characters the run requires that the font does not map, ascending.
  std::vector<int> missingRequired;
  // The hinting of `sizes` and the atlas; with several hintings tried, each
  // one's trials in the order listed (empty with one).
  Hinting hinting = Hinting::kAuto;
  std::vector<HintingTrials> hintingTrials;

  // Whether the font yields result files: it maps every required character,
  // and a size was accepted with fewer fringe pixels than the geometry allows.
  bool HasResults(const Geometry& geometry) const {
    return missingRequired.empty() && bestSize > 0 && bestGrayCount < geometry.maxFringe;
  }
  // The width of `code` at the best size, 0 when it is not measured.
  int WidthOf(const Geometry& geometry, int code) const;
  // How many of the measured characters the font maps.
  int MappedCount() const;
  // Whether it maps every measured character that is no control character.
  bool MapsEveryPrintable(const Geometry& geometry) const;
  // Whether it maps every measured character of printable ASCII (32 to 126).
  bool MapsPrintableAscii(const Geometry& geometry) const;
};

}  // namespace cellfont
