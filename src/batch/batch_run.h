#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>

#include "canvas/canvas.h"

namespace cellfont {

// Widths in pixels indexed by character code.
using WidthTable = std::array<int32_t, 256>;

// What lives for the whole run: the canvas, the two width tables (never cleared
// between fonts) and how the run ends early.
struct BatchRun {
  explicit BatchRun(Canvas& canvas) : canvas(canvas) {}

  Canvas& canvas;
  WidthTable currentWidths{};
  WidthTable bestWidths{};
  // Ends the process with status 0 when Escape is hit between size trials.
  std::function<void()> endProgram = [] { std::exit(0); };
  // Set when a result file could not be written; the run then ends with status 1.
  bool resultFileFailed = false;
};

}  // namespace cellfont
