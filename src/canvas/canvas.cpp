/*
 * Draws into an in-memory raster and copies pixels back out of it. Fills read their colour, alpha,
 * blend mode and clip rectangle from the shared drawing state at the moment of the call, so state
 * must be set before drawing. A fill then either writes whole rows or goes pixel by pixel through
 * the blend, and both ways must give the same pixels. Reading back takes the raster as it stands,
 * with no need to present first; presenting hands that same raster to the display.
 */
#include "canvas/canvas.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "canvas/blend.h"

namespace cellfont {

namespace {

// First pixel whose centre lies at or after the edge coordinate; with the
// half-open span [start, end) this puts whole-number edges on pixel corners.
int FirstCoveredPixel(float edge) { return static_cast<int>(std::ceil(edge - 0.5f)); }

// Writes `count` canvas pixels as opaque BGRA bytes.
void StoreOpaqueBgra(const uint32_t* rgb, int count, uint8_t* bytes) {
  for (int i = 0; i < count; ++i) {
    const uint32_t argb = 0xFF000000u | rgb[i];
    if constexpr (std::endian::native == std::endian::little) {
      // As a little-endian word, 0xFFRRGGBB already lies in memory as B, G, R, A, so one copy per
      // pixel is enough; other machines need the bytes placed singly.
      std::memcpy(bytes + 4 * static_cast<size_t>(i), &argb, 4);  // stored B, G, R, A
    } else {
      uint8_t* const p = bytes + 4 * static_cast<size_t>(i);
      p[0] = argb & 0xFF, p[1] = (argb >> 8) & 0xFF, p[2] = (argb >> 16) & 0xFF, p[3] = 0xFF;
    }
  }
}

// Writes `count` opaque black BGRA pixels.
void StoreOpaqueBlack(int count, uint8_t* bytes) {
  for (int i = 0; i < count; ++i) {
    uint8_t* const p = bytes + 4 * static_cast<size_t>(i);
    p[0] = 0, p[1] = 0, p[2] = 0, p[3] = 0xFF;
  }
}

}  // namespace

// A null display is replaced by a headless one, so later calls use display_ unchecked. The pacer
// gets the member clock_, since the parameter has been moved from.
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

// Fills the whole raster: neither the clip rectangle nor the blend mode applies here.
void Canvas::Clear() {
  raster_.Fill(PackRgb(state_.clscolor_red, state_.clscolor_green, state_.clscolor_blue));
}

void Canvas::SetColor(int red, int green, int blue) {
  state_.color_red = red;
  state_.color_green = green;
  state_.color_blue = blue;
}

// The rectangle is stored as given and cut to the canvas only when drawing; a width or height of
// zero or less lets no pixel through.
void Canvas::SetClipRect(int x, int y, int w, int h) {
  state_.viewport_x = x;
  state_.viewport_y = y;
  state_.viewport_w = w;
  state_.viewport_h = h;
}

void Canvas::FillRect(float x, float y, float w, float h) {
  // Not-a-number would pass through the clamp into an undefined integer conversion. A sum such as
  // x + w may still become infinite, which the clamp handles.
  if (!(std::isfinite(x) && std::isfinite(y) && std::isfinite(w) && std::isfinite(h))) return;
  // Clamp in float first so that huge rectangles cannot overflow the integer conversion.
  const auto column = [&](float edge) {
    return FirstCoveredPixel(std::clamp(edge, -1.0f, static_cast<float>(width()) + 1.0f));
  };
  const auto row = [&](float edge) {
    return FirstCoveredPixel(std::clamp(edge, -1.0f, static_cast<float>(height()) + 1.0f));
  };
  // Ordering the edges lets a negative size extend left or up: x = 10 with w = -4 covers columns 6
  // to 9.
  const int left = column(std::min(x, x + w)), right = column(std::max(x, x + w));
  const int top = row(std::min(y, y + h)), bottom = row(std::max(y, y + h));
  const uint32_t rgb = PackRgb(state_.color_red, state_.color_green, state_.color_blue);
  // An alpha of 0.5 gives 127.5, rounded up to 128, which is just enough to draw under MASKBLEND.
  const int alpha = RoundAlpha(std::clamp(state_.color_alpha, 0.0f, 1.0f) * 255.0f);
  if (paths_ == DrawPaths::kFast && PlotsOpaque(alpha)) {
    // Every covered pixel simply takes the colour: fill the clipped rows.
    raster_.FillBox(ClipBox().Intersect({left, top, right, bottom}), rgb);
    return;
  }
  // The bounds may reach one pixel outside the canvas on each side; PlotPixel drops those.
  for (int py = top; py < bottom; ++py) {
    for (int px = left; px < right; ++px) PlotPixel(px, py, rgb, alpha);
  }
}

TPixmapRef Canvas::ReadBack(int x, int y, int w, int h) const {
  auto pixmap = std::make_shared<TPixmap>(w, h, PF_BGRA8888);
  ReadBackInto(x, y, w, h, *pixmap);
  return pixmap;
}

void Canvas::ReadBackInto(int x, int y, int w, int h, TPixmap& target) const {
  const int targetWidth = std::max(w, 0), targetHeight = std::max(h, 0);
  // A pixmap of the right size and format is reused; otherwise it is replaced, and row pointers
  // taken from it earlier no longer hold.
  if (target.width() != targetWidth || target.height() != targetHeight ||
      target.format() != PF_BGRA8888) {
    target = TPixmap(targetWidth, targetHeight, PF_BGRA8888);
  }
  // The columns of the target that lie on the canvas; the rest read as black.
  const PixelBox canvasBox{0, 0, width(), height()};
  // With x = -3, a target 10 wide and a canvas 100 wide, columns 0 to 6 are read: three black
  // pixels, then seven copied.
  const PixelBox columns = canvasBox.Intersect({x, 0, int64_t{x} + targetWidth, 1});
  const auto firstInside = static_cast<int>(columns.empty() ? 0 : columns.left - x);
  const auto insideCount = static_cast<int>(columns.width());
  for (int j = 0; j < targetHeight; ++j) {
    uint8_t* const row = target.Row(j);
    const int64_t cy = int64_t{y} + j;
    if (cy < 0 || cy >= height() || insideCount == 0) {
      StoreOpaqueBlack(targetWidth, row);
      continue;
    }
    StoreOpaqueBlack(firstInside, row);
    StoreOpaqueBgra(raster_.Row(static_cast<int>(cy)) + columns.left, insideCount,
                    row + 4 * static_cast<size_t>(firstInside));
    const int after = firstInside + insideCount;
    StoreOpaqueBlack(targetWidth - after, row + 4 * static_cast<size_t>(after));
  }
}

void Canvas::Present(int sync) {
  // Only a negative sync waits for the frame; zero or more shows the raster at once.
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

PixelBox Canvas::ClipBox() const {
  const TDrawingState& s = state_;
  return PixelBox{0, 0, width(), height()}.Intersect({s.viewport_x, s.viewport_y,
                                                      int64_t{s.viewport_x} + s.viewport_w,
                                                      int64_t{s.viewport_y} + s.viewport_h});
}

// Must agree with PlotPixel, because FillRect skips blending on a true answer. Unknown modes count
// as opaque even at alpha 0.
bool Canvas::PlotsOpaque(int alpha) const {
  const int a = std::clamp(alpha, 0, 255);
  switch (state_.blend_mode) {
    case ALPHABLEND:
      return a == 255;
    case MASKBLEND:
      return a >= 128;
    default:
      return true;
  }
}

void Canvas::PlotPixel(int x, int y, uint32_t rgb, int alpha) {
  if (!InsideClip(x, y)) return;
  rgb &= 0xFFFFFF;
  const uint32_t a = static_cast<uint32_t>(std::clamp(alpha, 0, 255));
  switch (state_.blend_mode) {
    case ALPHABLEND:
      // For example, 255 over 0 at alpha 128 gives (32640 + 127) / 255 = 128.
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
