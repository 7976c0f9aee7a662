#pragma once

#include <functional>
#include <memory>
#include <string>

#include "canvas/display.h"

namespace cellfont {

// Makes the display a run shows its frames on: a width × height window, or
// false with why there is none (one line) in `error`. An empty factory means
// the run has no window to show.
using DisplayFactory = std::function<bool(int width, int height, std::unique_ptr<Display>& display,
                                          std::string& error)>;

}  // namespace cellfont
