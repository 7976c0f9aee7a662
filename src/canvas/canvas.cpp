#include "canvas/canvas.h"

#include <algorithm>
#include <cmath>

namespace cellfont {

namespace {

// source·α + destination·(255 − α), divided by 255 and rounded to nearest.
uint32_t BlendChannel(uint32_t source, uint32_t destination, uint32_t alpha) {
  return (source * alpha + destination * (255 - alpha) + 127) / 255;
}

uint32_t BlendRgb(uint32_t source, uint32_t destination, uint32_t alpha) {
  uint32_t result = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    result |= BlendChannel((source >> shift) & 0xFF, (destination >> shift) & 0xFF, alpha) << shift;
  }
  return result;
}

// First pixel whose centre lies at or after the edge coordinate; with the
// half-open span [start, end) this puts whole-number edges on pixel corners.
int FirstCoveredPixel(float edge) { return static_cast<int>(std::ceil(edge - 0.5f)); }

}  // namespace

Canvas::Canvas(int width, int height, int rate, std::unique_ptr<Display> display, Clock clock)
    : raster_(width, height),
      display_(display ? std::move(display) : OpenHeadlessDisplay()),
      clock_(std::move(clock)),
      pacer_(rate, clock_) {
  state_.viewport_w = raster_.width();
  state_.viewport_h = raster_.height();
  state_.blend_mode = MASKBLEND;
  for (int i = 0; i < 2; ++i) {
    Clear();
    Present(0);
  }
  keyboard_.ClearAll();
}

void Canvas::Clear() {
  raster_.Fill(PackRgb(state_.clscolor_red, state_.clscolor_green, state_.clscolor_blue));
}

void Canvas::SetColor(int red, int green, int blue) {
  state_.color_red = red;
  state_.color_green = green;
  state_.color_blue = blue;
}

void Canvas::SetClipRect(int x, int y, int w, int h) {
  state_.viewport_x = x;
  state_.viewport_y = y;
  state_.viewport_w = w;
  state_.viewport_h = h;
}

void Canvas::FillRect(float x, float y, float w, float h) {
  if (!(std::isfinite(x) && std::isfinite(y) && std::isfinite(w) && std::isfinite(h))) return;
  // Clamp in float first so that huge rectangles cannot overflow the integer conversion.
  const auto column = [&](float edge) {
    return FirstCoveredPixel(std::clamp(edge, -1.0f, static_cast<float>(width()) + 1.0f));
  };
  const auto row = [&](float edge) {
    return FirstCoveredPixel(std::clamp(edge, -1.0f, static_cast<float>(height()) + 1.0f));
  };
  const int left = column(std::min(x, x + w)), right = column(std::max(x, x + w));
  const int top = row(std::min(y, y + h)), bottom = row(std::max(y, y + h));
  const uint32_t rgb = PackRgb(state_.color_red, state_.color_green, state_.color_blue);
  const int alpha =
      static_cast<int>(std::lround(std::clamp(state_.color_alpha, 0.0f, 1.0f) * 255.0f));
  for (int py = top; py < bottom; ++py) {
    for (int px = left; px < right; ++px) PlotPixel(px, py, rgb, alpha);
  }
}

TPixmapRef Canvas::ReadBack(int x, int y, int w, int h) const {
  auto pixmap = std::make_shared<TPixmap>(w, h, PF_BGRA8888);
  for (int j = 0; j < pixmap->height(); ++j) {
    for (int i = 0; i < pixmap->width(); ++i) {
      const int cx = x + i, cy = y + j;
      const bool inside = cx >= 0 && cy >= 0 && cx < width() && cy < height();
      pixmap->WritePixel(i, j, 0xFF000000u | (inside ? raster_.Get(cx, cy) : 0u));
    }
  }
  return pixmap;
}

void Canvas::Present(int sync) {
  if (sync < 0) pacer_.WaitForFrame();
  display_->Show(raster_);
}

int Canvas::PollKeyHit(int code) {
  display_->PumpEvents(keyboard_);
  return keyboard_.TakeHits(code);
}

void Canvas::Pause(int ms) {
  if (ms > 0) clock_.sleepMs(ms);
}

bool Canvas::InsideClip(int x, int y) const {
  const TDrawingState& s = state_;
  // 64-bit so that any stored rectangle, however large, compares without overflow.
  const int64_t dx = int64_t{x} - s.viewport_x, dy = int64_t{y} - s.viewport_y;
  const bool inViewport = dx >= 0 && dy >= 0 && dx < s.viewport_w && dy < s.viewport_h;
  return inViewport && x >= 0 && y >= 0 && x < width() && y < height();
}

void Canvas::PlotPixel(int x, int y, uint32_t rgb, int alpha) {
  if (!InsideClip(x, y)) return;
  rgb &= 0xFFFFFF;
  const uint32_t a = static_cast<uint32_t>(std::clamp(alpha, 0, 255));
  switch (state_.blend_mode) {
    case ALPHABLEND:
      raster_.Set(x, y, BlendRgb(rgb, raster_.Get(x, y), a));
      break;
    case MASKBLEND:
      if (a >= 128) raster_.Set(x, y, rgb);
      break;
    default:  // SOLIDBLEND and anything unknown draw opaque
      raster_.Set(x, y, rgb);
      break;
  }
}

}  // namespace cellfont
