#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "batch/font_result.h"
#include "batch/geometry.h"
#include "batch/stop_request.h"
#include "canvas/canvas.h"
#include "canvas/pixmap.h"
#include "imagefont/font.h"
#include "imagefont/image_font.h"

namespace cellfont {

// Brightness classes of a probe pixel (its blue byte).
inline bool IsInk(int brightness) { return brightness > 128; }
inline bool IsGray(int brightness) { return brightness > 20 && brightness < 220; }

// What one job measures with: the geometry, its own canvas of the geometry's
// size (set up for alpha blending, the built-in font current) and its own font
// loaders. Nothing in it is shared with another job.
class Workbench {
 public:
  Workbench(const Geometry& geometry, std::unique_ptr<Display> display);
  Workbench(const Workbench&) = delete;
  Workbench& operator=(const Workbench&) = delete;

  const Geometry& geometry() const { return geometry_; }
  Canvas& canvas() { return canvas_; }
  FontLoaderChain& loaders() { return loaders_; }
  // The positions in the geometry's codes, in the order that rejects a size soonest.
  const std::vector<int>& tellingOrder() const { return tellingOrder_; }
  // The box the last character drawn at the origin covered: all that the
  // probe's clear region may hold besides black. Taking it forgets it.
  void NoteOriginInk(const PixelBox& box) { originInk_ = box; }
  PixelBox TakeOriginInk() { return std::exchange(originInk_, PixelBox{}); }

 private:
  const Geometry& geometry_;
  Canvas canvas_;
  FontLoaderChain loaders_;
  std::vector<int> tellingOrder_;
  PixelBox originInk_;
};

struct TrialOptions {
  // Stop measuring a size once it can no longer be accepted, and measure no
  // size of a font that lacks a required character. The results stay the
  // same; only the figures of what gives none are then partial or missing.
  bool stopEarly = false;
  // The characters a font must map to give results, ascending.
  std::vector<int> requiredCodes{};
};

enum class TrialEnd {
  kFinished,
  kEscaped,      // Escape was hit: the font gets no results and the run ends
  kInterrupted,  // the run was asked to stop: the font gets no results
};

struct MeasuredFont {
  TrialEnd end = TrialEnd::kFinished;
  FontResult result;
};

// Scans a probe column by column, adding to the size's maxima and gray count;
// returns the character's width (rightmost ink column + 1, or 0 without ink).
int MeasureProbe(const TPixmap& probe, SizeMeasure& size);
// The same for the width × height probe at the canvas's origin, read where it
// lies: the figures MeasureProbe gives for its read-back.
int MeasureProbeOnCanvas(const Canvas& canvas, int width, int height, SizeMeasure& size);

// Whether a size fits its cells, reaches further and has less fringe than the best.
bool AcceptsSize(const Geometry& geometry, const SizeMeasure& size, const FontResult& best);

// Whether a size, part measured, can no longer be accepted: its maxima and
// gray count only grow as more characters are measured.
bool CertainlyRejected(const Geometry& geometry, const SizeMeasure& size, const FontResult& best);

// The space's width from the best size's reach: bestMaxInkX × 0.4f, truncated.
int SpaceWidth(int bestMaxInkX);

// Every pixel becomes opaque white when its brightness is ink, else transparent black.
void BinariseAtlas(TPixmap& atlas);

// Notes in `result` which of the geometry's codes the font maps and which
// required codes it does not, asking the font once per code. No font (a file
// FreeType cannot read) maps none.
void NoteCoverage(const TImageFont* font, const Geometry& geometry,
                  const std::vector<int>& requiredCodes, FontResult& result);

// Tries the geometry's sizes of the font `file` listed in `folder` on the
// workbench's canvas and keeps the best. Between two sizes it polls Escape
// and the stop request. A font that cannot be measured at all (memory
// exhausted, an error the font reader raised) comes back as kFailed with the
// reason, and the workbench stays fit for the next font.
// Nothing leaves it by an exception, and a failure for want of memory is
// handed back without allocating (its name may then be empty).
MeasuredFont MeasureFont(Workbench& bench, const std::filesystem::path& folder,
                         const std::string& file, const TrialOptions& options,
                         const StopRequest& stop) noexcept;

}  // namespace cellfont
