#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "batch/cpu_deadline.h"
#include "batch/font_result.h"
#include "batch/geometry.h"
#include "batch/size_rule.h"
#include "batch/stop_request.h"
#include "batch/workbench.h"
#include "imagefont/image_font.h"

namespace cellfont {

struct TrialOptions {
  // Stop measuring a size once it can no longer be accepted, and measure no
  // size of a font that lacks a required character. The results stay the
  // same; only the figures of what gives none are then partial or missing.
  bool stopEarly = false;
  // The characters a font must map to give results, ascending.
  std::vector<int> requiredCodes{};
  // How long one font may be measured, in processor time of the job that
  // measures it (so a busy machine does not shorten it): past it, the font is
  // stopped between two characters and fails. Zero: as long as it takes.
  std::chrono::seconds timeLimit{0};
  // The job's processor time at which the font being measured passes its
  // limit: set by MeasureFont.
  CpuDeadline deadline{};
};

enum class TrialEnd {
  kCompleted,    // the trials ran to their end (a failed font's too): the font has its result
  kEscaped,      // Escape was hit: the font gets no results and the run ends
  kInterrupted,  // the run was asked to stop: the font gets no results
};

struct MeasuredFont {
  TrialEnd end = TrialEnd::kCompleted;
  FontResult result;
  // The font failed for want of memory: with more to spare (fewer jobs at
  // work) it may well be measured.
  bool outOfMemory = false;
};

// Of the results of several hintings, in the order listed, the one whose best
// size yields results with the fewest fringe pixels, the first on a tie; the
// first when none yields results.
size_t ChooseHinting(const Geometry& geometry, const std::vector<FontResult>& results);

// The space's width from the best size's reach: bestMaxInkX × 0.4f, truncated.
int SpaceWidth(int bestMaxInkX);

// Notes in `result` which of the geometry's codes the font maps and which
// required codes it does not, asking the font once per code. No font (a file
// FreeType cannot read) maps none.
void NoteCoverage(const TImageFont* font, const Geometry& geometry,
                  const std::vector<int>& requiredCodes, FontResult& result);

// Tries the geometry's sizes of the font `file` listed in `folder` on the
// workbench's canvas and keeps the best; with several hintings, each
// hinting's sizes, and keeps the result of the one ChooseHinting picks. Between two sizes it polls
// Escape and the stop request. A font that cannot be measured at all (memory exhausted, an error
// the font reader raised) comes back as kFailed with the reason, and the workbench stays fit for
// the next font. Nothing leaves it by an exception, and a failure for want of memory is handed back
// without allocating (its name may then be empty).
MeasuredFont MeasureFont(Workbench& bench, const std::filesystem::path& folder,
                         const std::string& file, const TrialOptions& options,
                         const StopRequest& stop) noexcept;

}  // namespace cellfont
