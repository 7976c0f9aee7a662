#include "canvas/display.h"

#include <cstdlib>

namespace cellfont {

namespace {

// Used when no display server can be reached: frames go nowhere and no key
// is ever pressed, while drawing and read-back work as with a window.
class HeadlessDisplay final : public Display {
 public:
  bool IsShown() const override { return false; }
  void Show(const Raster&) override {}
  void PumpEvents(KeyboardState&) override {}
};

bool IsSetInEnvironment(const char* name) {
  const char* const value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

}  // namespace

std::unique_ptr<Display> OpenHeadlessDisplay() { return std::make_unique<HeadlessDisplay>(); }

bool DisplayServerAvailable() {
  return IsSetInEnvironment("DISPLAY") || IsSetInEnvironment("WAYLAND_DISPLAY");
}

}  // namespace cellfont
