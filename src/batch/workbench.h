#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "batch/geometry.h"
#include "canvas/canvas.h"
#include "canvas/display.h"
#include "imagefont/font.h"
#include "imagefont/image_font.h"

namespace cellfont {

// What one job measures with: the geometry, its own canvas of the geometry's
// size (set up for alpha blending, the built-in font current) and its own font
// loaders. Nothing in it is shared with another job.
class Workbench {
 public:
  Workbench(const Geometry& geometry, std::unique_ptr<Display> display);
  Workbench(const Workbench&) = delete;
  Workbench& operator=(const Workbench&) = delete;

  const Geometry& geometry() const { return geometry_; }
  Canvas& canvas() { return canvas_; }
  FontLoaderChain& loaders() { return loaders_; }
  // The positions in the geometry's codes, in the order that rejects a size soonest.
  const std::vector<int>& tellingOrder() const { return tellingOrder_; }
  // The box the last character drawn at the origin covered: all that the
  // probe's clear region may hold besides black. Taking it forgets it.
  void NoteOriginInk(const PixelBox& box) { originInk_ = box; }
  PixelBox TakeOriginInk() { return std::exchange(originInk_, PixelBox{}); }
  // The canvas lets go of the font measured (and the workbench of its fringe
  // font), the loaders of its face: nothing of one font stays for the next,
  // however its trials ended.
  void ReleaseFont();
  // The font whose antialiased glyphs give the fringe while the canvas's
  // current font gives the ink and the atlas (a mono render); null when the
  // current font gives all.
  const TImageFontRef& fringeFont() const { return fringeFont_; }
  void UseFringeFont(TImageFontRef font) { fringeFont_ = std::move(font); }

 private:
  const Geometry& geometry_;
  Canvas canvas_;
  FontLoaderChain loaders_;
  std::vector<int> tellingOrder_;
  PixelBox originInk_;
  TImageFontRef fringeFont_;

  void UseBuiltInFont();
};

}  // namespace cellfont
