// Opens the measurement canvas as the program does, draws a known pattern and
// reports where it must show; with a window it then waits for Escape.
// Driven by window_test.sh.
//
//   window_probe window    expects a window; prints PIXEL lines, READY, then
//                          ESCAPE (exit 0) once Escape is hit, or TIMEOUT (exit 1)
//   window_probe headless  expects no window; prints DRAWN when the drawing
//                          read back as expected
//
// Every check point is printed as "PIXEL x y RRGGBB" in canvas coordinates.

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "canvas/canvas.h"
#include "canvas/window_module.h"

namespace {

using cellfont::Canvas;

constexpr int kSize = 512;
constexpr const char* kTitle = "cellfont window probe";

struct Patch {
  int x, y, w, h;
  uint32_t rgb;
  float alpha;
};

// Corners, a small off-centre rectangle, a single pixel and a half-alpha patch.
const Patch kPatches[] = {
    {0, 0, 100, 100, 0xFF0000, 1.0f},   {412, 0, 100, 100, 0x00FF00, 1.0f},
    {0, 412, 100, 100, 0x0000FF, 1.0f}, {412, 412, 100, 100, 0xFFFFFF, 1.0f},
    {37, 253, 20, 10, 0xFF00FF, 1.0f},  {256, 128, 1, 1, 0xFFFF00, 1.0f},
    {300, 300, 10, 10, 0xFFFFFF, 0.5f},
};

uint32_t Drawn(const Patch& patch) {
  // Over black, alpha blending leaves each channel at channel · alpha, rounded.
  const auto scale = [&](int shift) {
    const uint32_t channel = (patch.rgb >> shift) & 0xFF;
    return static_cast<uint32_t>(channel * patch.alpha + 0.5f) << shift;
  };
  return scale(16) | scale(8) | scale(0);
}

void DrawPattern(Canvas& canvas) {
  canvas.SetBlendMode(cellfont::ALPHABLEND);
  canvas.Clear();
  for (const Patch& p : kPatches) {
    canvas.SetColor((p.rgb >> 16) & 0xFF, (p.rgb >> 8) & 0xFF, p.rgb & 0xFF);
    canvas.state().color_alpha = p.alpha;
    canvas.FillRect(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.w),
                    static_cast<float>(p.h));
  }
  canvas.state().color_alpha = 1.0f;
}

struct CheckPoint {
  int x, y;
  uint32_t rgb;
};

// Each patch's first and last pixel, and the black pixels just outside them.
std::vector<CheckPoint> CheckPoints() {
  std::vector<CheckPoint> points;
  const auto add = [&](int x, int y, uint32_t rgb) {
    if (x >= 0 && y >= 0 && x < kSize && y < kSize) points.push_back({x, y, rgb});
  };
  for (const Patch& p : kPatches) {
    add(p.x, p.y, Drawn(p));
    add(p.x + p.w - 1, p.y + p.h - 1, Drawn(p));
    add(p.x - 1, p.y, 0);
    add(p.x, p.y - 1, 0);
    add(p.x + p.w, p.y + p.h - 1, 0);
    add(p.x + p.w - 1, p.y + p.h, 0);
  }
  return points;
}

bool ReadBackMatches(const Canvas& canvas, const std::vector<CheckPoint>& points) {
  const cellfont::TPixmapRef pixmap = canvas.ReadBack(0, 0, kSize, kSize);
  bool matches = true;
  for (const CheckPoint& point : points) {
    const uint32_t read = pixmap->ReadPixel(point.x, point.y);
    if (read != (0xFF000000u | point.rgb)) {
      std::printf("MISMATCH at %d,%d: read %08X\n", point.x, point.y, read);
      matches = false;
    }
  }
  return matches;
}

int WaitForEscape(Canvas& canvas) {
  constexpr int kPollMs = 20, kTimeoutMs = 20000;
  for (int waited = 0; waited < kTimeoutMs; waited += kPollMs) {
    if (canvas.PollKeyHit(cellfont::KEY_ESCAPE) > 0) {
      std::printf("ESCAPE\n");
      return 0;
    }
    canvas.Pause(kPollMs);
  }
  std::printf("TIMEOUT\n");
  return 1;
}

// The window as the program opens it, from the window module of this build;
// the headless display when no display server is set or the window cannot be
// opened (which is then said on standard error).
std::unique_ptr<cellfont::Display> OpenWindowOrHeadless(int width, int height) {
  if (!cellfont::DisplayServerAvailable()) return cellfont::OpenHeadlessDisplay();
  cellfont::WindowModule module;
  std::unique_ptr<cellfont::Display> window;
  std::string whyNot;
  if (!cellfont::WindowModule::Load(CELLFONT_WINDOW_MODULE, module, whyNot) ||
      !module.Open(width, height, window, whyNot)) {
    std::fprintf(stderr, "window_probe: %s\n", whyNot.c_str());
    return cellfont::OpenHeadlessDisplay();
  }
  return window;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode != "window" && mode != "headless") {
    std::fprintf(stderr, "usage: window_probe window|headless\n");
    return 2;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // the script reads lines as they come

  Canvas canvas(kSize, kSize, 60, OpenWindowOrHeadless(kSize, kSize));
  std::printf("%s\n", canvas.IsShown() ? "WINDOW" : "HEADLESS");
  if (canvas.IsShown() != (mode == "window")) {
    std::printf("expected %s\n", mode.c_str());
    return 1;
  }
  canvas.SetTitle(kTitle);

  DrawPattern(canvas);
  const std::vector<CheckPoint> points = CheckPoints();
  if (!ReadBackMatches(canvas, points)) return 1;
  canvas.Present(0);
  if (mode == "headless") {
    std::printf("DRAWN\n");
    return 0;
  }
  for (const CheckPoint& point : points) {
    std::printf("PIXEL %d %d %06X\n", point.x, point.y, point.rgb);
  }
  std::printf("READY\n");
  return WaitForEscape(canvas);
}
