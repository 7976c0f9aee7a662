#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "canvas/pixmap.h"

namespace cellfont {

// Widths in pixels indexed by character code.
using WidthTable = std::array<int32_t, 256>;

constexpr int kFirstSize = 12;
constexpr int kLastSize = 18;
constexpr int kFirstCode = 32;
constexpr int kLastCode = 176;
constexpr int kCell = 16;
constexpr int kAtlasSize = 192;  // twelve cells of 16
constexpr int kAtlasColumns = kAtlasSize / kCell;
constexpr int kNoGrayCount = 123456;
constexpr int kMaxGrayCount = 500;  // a best size needs fewer fringe pixels to yield results

// Measurements of one size.
struct SizeMeasure {
  int size = 0;
  int maxInkX = 0;
  int maxInkY = 0;
  int grayCount = 0;
  bool accepted = false;
  // Fewer than all 145 when measuring stopped early, once the size could no
  // longer be accepted: the figures then cover only the characters measured.
  int charactersMeasured = 0;

  bool complete() const { return charactersMeasured == kLastCode - kFirstCode + 1; }
};

// How a font's trials ended.
enum class FontStatus {
  kMeasured,    // every size was tried
  kUnreadable,  // no font could be opened; the built-in font was measured instead
  kFailed,      // measuring failed (see `failure`); the font has no results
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
  WidthTable widths{};  // of the best size, the space's width derived from its reach
  TPixmapRef atlas;     // 192 × 192, every pixel 0xFFFFFFFF or 0; null without a best size

  // Whether the font yields result files: a size was accepted with fewer
  // than 500 fringe pixels.
  bool HasResults() const { return bestSize > 0 && bestGrayCount < kMaxGrayCount; }
};

}  // namespace cellfont
