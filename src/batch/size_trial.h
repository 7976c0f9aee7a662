#pragma once

#include <string>
#include <vector>

#include "batch/batch_run.h"
#include "canvas/pixmap.h"

namespace cellfont {

constexpr int kFirstSize = 12;
constexpr int kLastSize = 18;
constexpr int kFirstCode = 32;
constexpr int kLastCode = 176;
constexpr int kCell = 16;
constexpr int kProbe = 18;       // the probe square read back: the cell plus two
constexpr int kProbeClear = 34;  // the square cleared around the origin
constexpr int kAtlasTop = 64;
constexpr int kAtlasSize = 192;  // twelve cells of 16
constexpr int kNoGrayCount = 123456;

// Brightness classes of a probe pixel (its blue byte).
inline bool IsInk(int brightness) { return brightness > 128; }
inline bool IsGray(int brightness) { return brightness > 20 && brightness < 220; }

// Measurements of one size.
struct SizeMeasure {
  int size = 0;
  int maxInkX = 0;
  int maxInkY = 0;
  int grayCount = 0;
  bool accepted = false;
};

// What the size trials leave for the result files.
struct TrialOutcome {
  int bestSize = 0;
  int bestMaxInkX = 0;
  int bestMaxInkY = 0;
  int bestGrayCount = kNoGrayCount;
  TPixmapRef atlasPixmap;  // binarised, of the best size
};

// Scans a probe column by column, adding to the size's maxima and gray count;
// returns the character's width (rightmost ink column + 1, or 0 without ink).
int MeasureProbe(const TPixmap& probe, SizeMeasure& size);

// Whether a size fits its cells, reaches further and has less fringe than the best.
bool AcceptsSize(const SizeMeasure& size, const TrialOutcome& best);

// The space's width from the best size's reach: bestMaxInkX × 0.4f, truncated.
int SpaceWidth(int bestMaxInkX);

// Every pixel becomes opaque white when its brightness is ink, else transparent black.
void BinariseAtlas(TPixmap& atlas);

// Tries sizes 12 to 18 of "fonts/" + file on the canvas. Each size's figures
// are appended to `log` when given.
TrialOutcome RunSizeTrials(BatchRun& run, const std::string& file,
                           std::vector<SizeMeasure>* log = nullptr);

// One font file, from its size trials to its result files.
void ProcessFont(BatchRun& run, const std::string& file);

}  // namespace cellfont
