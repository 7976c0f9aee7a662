#pragma once

// What the program and its window module (cellfont-window.so) agree on. The
// module is built with the program and shipped beside it; the entry point's
// name carries the version of this interface, so a module left over from
// another build is refused instead of called with the wrong types. Raise the
// version whenever Display, WindowOpening, KeyboardState or Raster changes.

#include <memory>
#include <string>

#include "canvas/display.h"

namespace cellfont {

// A window, or why there is none.
struct WindowOpening {
  std::unique_ptr<Display> display;
  std::string whyNot;  // one line, set when `display` is null
};

// The module's one entry point: opens a width × height window centred on the
// primary desktop into `opening`, or says there why it cannot.
using OpenWindowEntry = void (*)(int width, int height, WindowOpening& opening);
inline constexpr const char* kOpenWindowEntryName = "cellfont_open_window_v1";

}  // namespace cellfont
