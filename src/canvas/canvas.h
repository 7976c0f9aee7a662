#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "canvas/display.h"
#include "canvas/drawing_state.h"
#include "canvas/frame_pacer.h"
#include "canvas/keyboard.h"
#include "canvas/pixmap.h"
#include "canvas/raster.h"

namespace cellfont {

// Which drawing code runs. The fast paths (the default) give exactly the pixels
// of the general per-pixel paths wherever they apply; forcing the general paths
// lets tests and benchmarks hold the two side by side.
enum class DrawPaths { kFast, kGeneralOnly };

// The measurement canvas: a software raster with its drawing state, shown in a
// window (or nowhere, headless), with the keyboard and the frame pacing.
//
// Rectangles follow one convention everywhere: whole-number coordinates lie on
// pixel corners, so (x, y, w, h) covers columns x..x+w−1 and rows y..y+h−1.
class Canvas {
 public:
  // Creates the canvas: a fresh drawing state (mask blending, clip = whole
  // canvas), cleared and presented twice, pacing started, keyboard cleared.
  Canvas(int width, int height, int rate, std::unique_ptr<Display> display,
         Clock clock = Clock::System());
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  int width() const { return raster_.width(); }
  int height() const { return raster_.height(); }
  bool IsShown() const { return display_->IsShown(); }

  TDrawingState& state() { return state_; }
  const TDrawingState& state() const { return state_; }
  KeyboardState& keyboard() { return keyboard_; }
  Raster& raster() { return raster_; }
  const Raster& raster() const { return raster_; }

  void SetDrawPaths(DrawPaths paths) { paths_ = paths; }
  DrawPaths drawPaths() const { return paths_; }

  void SetBlendMode(int mode) { state_.blend_mode = mode; }
  // Every pixel takes the clear colour.
  void Clear();
  // The box of the pixels drawn since the last call or clear (empty when
  // none): what a caller must clear to undo that drawing.
  PixelBox TakeDrawnBox() { return raster_.TakeDrawnBox(); }
  void SetColor(int red, int green, int blue);
  // Fills (x, y, w, h), clipped, in the drawing colour and alpha.
  void FillRect(float x, float y, float w, float h);
  void SetClipRect(int x, int y, int w, int h);
  // A new BGRA pixmap of the rectangle, alpha 255, whatever the clip
  // rectangle; pixels off the canvas read as black. The canvas is left as it was.
  TPixmapRef ReadBack(int x, int y, int w, int h) const;
  // As ReadBack, into `target`, which is made anew only when it is not already
  // a w × h BGRA pixmap; a caller reading the same rectangle again allocates nothing.
  void ReadBackInto(int x, int y, int w, int h, TPixmap& target) const;
  // Shows the back buffer; sync −1 paces the frame rate, 0 presents at once.
  void Present(int sync);

  // Handles waiting window events, then returns and resets the key's hit counter.
  int PollKeyHit(int code);
  // Sleeps; a negative value does nothing.
  void Pause(int ms);
  // The window's title (nothing happens headless).
  void SetTitle(const std::string& title) { display_->SetTitle(title); }

  // Blends one pixel of colour rgb at alpha a (0..255) under the blend mode,
  // if it lies inside the clip rectangle and the canvas.
  void PlotPixel(int x, int y, uint32_t rgb, int alpha);
  // Whether the pixel lies inside both the clip rectangle and the canvas.
  bool InsideClip(int x, int y) const;
  // The pixels inside both the clip rectangle and the canvas.
  PixelBox ClipBox() const;
  // Whether PlotPixel under the current blend mode replaces the pixel by the
  // colour whatever it held, at this alpha.
  bool PlotsOpaque(int alpha) const;

 private:
  Raster raster_;
  TDrawingState state_;
  std::unique_ptr<Display> display_;
  Clock clock_;
  FramePacer pacer_;
  KeyboardState keyboard_;
  DrawPaths paths_ = DrawPaths::kFast;
};

}  // namespace cellfont
