#pragma once

#include <memory>
#include <string>

namespace cellfont {

class KeyboardState;
class Raster;

// Where presented frames are shown and key events come from: a desktop window,
// or nothing when no display can be opened.
class Display {
 public:
  virtual ~Display() = default;
  virtual bool IsShown() const = 0;
  virtual void Show(const Raster& raster) = 0;
  // Handles every waiting window event, updating the keyboard state.
  virtual void PumpEvents(KeyboardState& keyboard) = 0;
  // The window's title; nothing to show it on when headless.
  virtual void SetTitle(const std::string& /*title*/) {}
};

// A headless display: shows nothing, delivers no events.
std::unique_ptr<Display> OpenHeadlessDisplay();

// Whether a display server may be reached: DISPLAY or WAYLAND_DISPLAY is set
// and not empty. Only the window module (see window_module.h) talks to one.
bool DisplayServerAvailable();

}  // namespace cellfont
