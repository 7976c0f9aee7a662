#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "canvas/pixmap.h"

namespace cellfont {

class Canvas;
struct TDrawingState;

// Image flags.
enum ImageFlags : int {
  IMAGE_MASKED = 1,
  IMAGE_FILTERED = 2,
  IMAGE_MIPMAPPED = 4,
};

// The drawable texture of one image frame. On this canvas a texture is the
// frame's pixels as straight (unpremultiplied) RGBA, ready for blending; a
// glyph's coverage (an A8 pixmap, unmasked) is white texels whose alpha is its
// coverage byte, read from the pixmap itself, which the frame shares.
class TImageFrame {
 public:
  // With the masked flag, pixels of the mask colour (0xRRGGBB) become transparent.
  TImageFrame(TPixmapRef pixmap, int flags, uint32_t maskRgb = 0);

  int width() const { return width_; }
  int height() const { return height_; }

  // Draws the source rectangle (sx, sy, sw, sh) onto the quad with corners
  // (tx + X·ix + Y·iy, ty + X·jx + Y·jy) for X in {x0, x1}, Y in {y0, y1},
  // using the canvas's transform, colour, alpha, blend mode and clip.
  void Draw(Canvas& canvas, float x0, float y0, float x1, float y1, float tx, float ty, float sx,
            float sy, float sw, float sh) const;
  // Whether Draw with these arguments is a plain copy of the whole frame to a
  // whole-pixel position, which takes the fast path: the identity transform,
  // the quad and source both the whole frame, whole-number tx and ty.
  bool IsPlainCopy(const TDrawingState& state, float x0, float y0, float x1, float y1, float tx,
                   float ty, float sx, float sy, float sw, float sh) const;

  // Straight RGBA texel, packed 0xAARRGGBB.
  uint32_t Texel(int x, int y) const {
    if (coverage_) return (uint32_t{coverage_->Row(y)[x]} << 24) | 0xFFFFFFu;
    return texels_[static_cast<size_t>(y) * width_ + x];
  }
  // The bytes the frame holds of its own, beside the pixmap it may share.
  size_t OwnBytes() const { return texels_.size() * sizeof(uint32_t); }

 private:
  int width_;
  int height_;
  // The fast path of Draw: texel (i, j) blended onto pixel (tx + i, ty + j).
  void DrawPlainCopy(Canvas& canvas, int tx, int ty) const;

  std::vector<uint32_t> texels_;  // empty for coverage
  TPixmapRef coverage_;           // null but for coverage: every texel white
};

// A one-frame image made from a pixmap. Its texture is made on first use.
class TImage {
 public:
  static std::shared_ptr<TImage> Load(TPixmapRef pixmap, int flags, int maskRed, int maskGreen,
                                      int maskBlue);

  int width() const { return pixmap_->width(); }
  int height() const { return pixmap_->height(); }
  int flags() const { return flags_; }
  const TPixmapRef& pixmap() const { return pixmap_; }

  // The drawable frame, made on first use and again after InvalidateFrames();
  // null for a frame number other than 0.
  const TImageFrame* Frame(int frame);
  // Forgets the texture, as when the rendering device was recreated.
  void InvalidateFrames() { frame_.reset(); }
  // How many times the texture was made.
  int frameBuilds() const { return frameBuilds_; }

  TImage(TPixmapRef pixmap, int flags, int maskRed, int maskGreen, int maskBlue);

 private:
  TPixmapRef pixmap_;
  int flags_;
  int maskRed_, maskGreen_, maskBlue_;
  std::unique_ptr<TImageFrame> frame_;
  int frameBuilds_ = 0;
};

using TImageRef = std::shared_ptr<TImage>;

}  // namespace cellfont
