#include "canvas/image.h"

#include <algorithm>
#include <cmath>

#include "canvas/blend.h"
#include "canvas/canvas.h"
#include "canvas/raster.h"

namespace cellfont {

namespace {

// Within [min(a, b), max(a, b)): a point on the far edge belongs to the
// neighbouring quad, so quads sharing an edge never both cover a pixel.
bool InHalfOpen(double value, double a, double b) {
  return value >= std::min(a, b) && value < std::max(a, b);
}

// Channel scaled by factor/255, rounded to nearest.
uint32_t Modulate(uint32_t channel, uint32_t factor) { return (channel * factor + 127) / 255; }

// The pixel range [first, last) whose centres can lie within [low, high],
// limited to [limitLow, limitHigh).
void PixelSpan(double low, double high, int64_t limitLow, int64_t limitHigh, int& first,
               int& last) {
  const double from = std::max(std::floor(low - 0.5), static_cast<double>(limitLow));
  const double to = std::min(std::ceil(high + 0.5), static_cast<double>(limitHigh));
  first = static_cast<int>(from);
  last = std::max(first, static_cast<int>(to));
}

// Texel index for a source coordinate, kept inside the source rectangle and the frame.
int TexelIndex(double coordinate, double sourceStart, double sourceSize, int frameSize) {
  const double low = std::max(std::floor(std::min(sourceStart, sourceStart + sourceSize)), 0.0);
  const double high = std::min(std::ceil(std::max(sourceStart, sourceStart + sourceSize)) - 1,
                               static_cast<double>(frameSize - 1));
  const double index = std::clamp(std::floor(coordinate), low, std::max(low, high));
  return static_cast<int>(std::clamp(index, 0.0, static_cast<double>(frameSize - 1)));
}

// How the fast path tints a texel by the drawing colour and alpha: the values
// the general path computes per pixel, with two shortcuts that are exact
// (Modulate(c, 255) = c for a white tint, RoundAlpha(a · 1.0) = a at full alpha).
class TexelTint {
 public:
  explicit TexelTint(const TDrawingState& state)
      : red_(ClampChannel(state.color_red)),
        green_(ClampChannel(state.color_green)),
        blue_(ClampChannel(state.color_blue)),
        alphaScale_(std::clamp(static_cast<double>(state.color_alpha), 0.0, 1.0)),
        white_(red_ == 255 && green_ == 255 && blue_ == 255),
        fullAlpha_(alphaScale_ == 1.0) {}

  uint32_t Rgb(uint32_t texel) const {
    if (white_) return texel & 0xFFFFFF;
    return (Modulate((texel >> 16) & 0xFF, red_) << 16) |
           (Modulate((texel >> 8) & 0xFF, green_) << 8) | Modulate(texel & 0xFF, blue_);
  }
  // Whether texels keep their colour and alpha: a white, opaque drawing colour.
  bool KeepsTexels() const { return white_ && fullAlpha_; }
  // The alpha PlotPixel is given, clamped as PlotPixel clamps it.
  int Alpha(uint32_t texel) const {
    if (fullAlpha_) return static_cast<int>(texel >> 24);
    return RoundAlpha((texel >> 24) * alphaScale_);
  }

 private:
  uint32_t red_, green_, blue_;
  double alphaScale_;
  bool white_, fullAlpha_;
};

// The texel a frame's source holds: RGBA as it stands, or a coverage byte as
// a white texel of that alpha.
uint32_t TexelOf(uint32_t texel) { return texel; }
uint32_t TexelOf(uint8_t coverage) { return (uint32_t{coverage} << 24) | 0xFFFFFFu; }
constexpr bool IsWhiteCoverage(const uint32_t*) { return false; }
constexpr bool IsWhiteCoverage(const uint8_t*) { return true; }

// Blends a row of texels (RGBA, or coverage bytes of white) onto a row of
// pixels as PlotPixel does, one loop per blend mode. Skipped texels are those
// PlotPixel would leave unchanged.
template <typename Source>
void BlendTexelRow(const Source* source, uint32_t* pixels, int count, const TexelTint& tint,
                   int blendMode) {
  switch (blendMode) {
    case ALPHABLEND:
      if (IsWhiteCoverage(source) && tint.KeepsTexels() &&
          std::all_of(pixels, pixels + count, [](uint32_t pixel) { return pixel == 0; })) {
        // White coverage over black, the measurement's own case: every pixel
        // becomes its coverage, (255·α + 127) / 255 = α, and an uncovered one
        // stays black; done without a branch a pixel.
        for (int i = 0; i < count; ++i) pixels[i] = (TexelOf(source[i]) >> 24) * 0x010101u;
        break;
      }
      for (int i = 0; i < count; ++i) {
        const uint32_t texel = TexelOf(source[i]);
        const int alpha = tint.Alpha(texel);
        if (alpha == 0) continue;
        const uint32_t rgb = tint.Rgb(texel);
        if (rgb == 0xFFFFFF && pixels[i] == 0) {
          // White over black, the measurement's own case: (255·α + 127) / 255 = α.
          pixels[i] = static_cast<uint32_t>(alpha) * 0x010101u;
          continue;
        }
        pixels[i] = alpha == 255 ? rgb : BlendRgb(rgb, pixels[i], static_cast<uint32_t>(alpha));
      }
      break;
    case MASKBLEND:
      for (int i = 0; i < count; ++i) {
        const uint32_t texel = TexelOf(source[i]);
        if (tint.Alpha(texel) >= 128) pixels[i] = tint.Rgb(texel);
      }
      break;
    default:  // SOLIDBLEND and anything unknown draw opaque
      for (int i = 0; i < count; ++i) pixels[i] = tint.Rgb(TexelOf(source[i]));
      break;
  }
}

// 2^24: beyond it floats hold no fractions and not every whole number, so
// positions and frame sizes past it are left to the general path.
constexpr float kPlainCopyReach = 16777216.0f;

bool IsWholeNumber(float value) {
  return std::abs(value) <= kPlainCopyReach && value == std::floor(value);
}

}  // namespace

TImageFrame::TImageFrame(TPixmapRef pixmap, int flags, uint32_t maskRgb)
    : width_(pixmap->width()), height_(pixmap->height()) {
  const bool masked = (flags & IMAGE_MASKED) != 0;
  if (pixmap->format() == PF_A8 && !masked) {
    // Glyph coverage, read where it is: a glyph costs no texture of its own.
    coverage_ = std::move(pixmap);
    return;
  }
  texels_.resize(static_cast<size_t>(width_) * height_);
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      uint32_t texel = pixmap->ReadPixel(x, y);
      if (masked && (texel & 0xFFFFFF) == (maskRgb & 0xFFFFFF)) texel &= 0xFFFFFF;
      texels_[static_cast<size_t>(y) * width_ + x] = texel;
    }
  }
}

// Each pixel whose centre lies inside the quad takes the nearest texel: the
// centre is mapped back through the transform into quad coordinates and from
// there into the source rectangle. Under the identity at whole-number
// positions this puts texel (i, j) exactly on pixel (tx + i, ty + j), so
// filtering and mipmapping have nothing to change and are not applied.
void TImageFrame::Draw(Canvas& canvas, float x0, float y0, float x1, float y1, float tx, float ty,
                       float sx, float sy, float sw, float sh) const {
  const TDrawingState& state = canvas.state();
  if (canvas.drawPaths() == DrawPaths::kFast &&
      IsPlainCopy(state, x0, y0, x1, y1, tx, ty, sx, sy, sw, sh)) {
    DrawPlainCopy(canvas, static_cast<int>(tx), static_cast<int>(ty));
    return;
  }
  const double ix = state.tform_ix, iy = state.tform_iy;
  const double jx = state.tform_jx, jy = state.tform_jy;
  const double det = ix * jy - iy * jx;
  for (const float value : {x0, y0, x1, y1, tx, ty, sx, sy, sw, sh}) {
    if (!std::isfinite(value)) return;
  }
  if (width_ == 0 || height_ == 0 || x0 == x1 || y0 == y1 || !std::isfinite(det) || det == 0) {
    return;
  }

  double minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
  for (const double qx : {x0, x1}) {
    for (const double qy : {y0, y1}) {
      const double cx = tx + qx * ix + qy * iy, cy = ty + qx * jx + qy * jy;
      if (!std::isfinite(cx) || !std::isfinite(cy)) return;
      minX = std::min(minX, cx), maxX = std::max(maxX, cx);
      minY = std::min(minY, cy), maxY = std::max(maxY, cy);
    }
  }

  const int64_t clipLeft = std::max<int64_t>(0, state.viewport_x);
  const int64_t clipTop = std::max<int64_t>(0, state.viewport_y);
  const int64_t clipRight =
      std::min<int64_t>(canvas.width(), int64_t{state.viewport_x} + state.viewport_w);
  const int64_t clipBottom =
      std::min<int64_t>(canvas.height(), int64_t{state.viewport_y} + state.viewport_h);
  if (clipLeft >= clipRight || clipTop >= clipBottom) return;
  int left, right, top, bottom;
  PixelSpan(minX, maxX, clipLeft, clipRight, left, right);
  PixelSpan(minY, maxY, clipTop, clipBottom, top, bottom);

  const uint32_t red = ClampChannel(state.color_red), green = ClampChannel(state.color_green),
                 blue = ClampChannel(state.color_blue);
  const double alphaScale = std::clamp(static_cast<double>(state.color_alpha), 0.0, 1.0);

  for (int py = top; py < bottom; ++py) {
    for (int px = left; px < right; ++px) {
      const double dx = px + 0.5 - tx, dy = py + 0.5 - ty;
      const double qx = (jy * dx - iy * dy) / det, qy = (ix * dy - jx * dx) / det;
      if (!InHalfOpen(qx, x0, x1) || !InHalfOpen(qy, y0, y1)) continue;
      const double u = sx + (qx - x0) / (static_cast<double>(x1) - x0) * sw;
      const double v = sy + (qy - y0) / (static_cast<double>(y1) - y0) * sh;
      const uint32_t texel = Texel(TexelIndex(u, sx, sw, width_), TexelIndex(v, sy, sh, height_));
      const uint32_t rgb = (Modulate((texel >> 16) & 0xFF, red) << 16) |
                           (Modulate((texel >> 8) & 0xFF, green) << 8) |
                           Modulate(texel & 0xFF, blue);
      const int alpha = RoundAlpha((texel >> 24) * alphaScale);
      canvas.PlotPixel(px, py, rgb, alpha);
    }
  }
}

bool TImageFrame::IsPlainCopy(const TDrawingState& state, float x0, float y0, float x1, float y1,
                              float tx, float ty, float sx, float sy, float sw, float sh) const {
  const auto w = static_cast<float>(width_), h = static_cast<float>(height_);
  const bool identity =
      state.tform_ix == 1 && state.tform_iy == 0 && state.tform_jx == 0 && state.tform_jy == 1;
  const bool wholeQuad = x0 == 0 && y0 == 0 && x1 == w && y1 == h;
  const bool wholeSource = sx == 0 && sy == 0 && sw == w && sh == h;
  const bool exactSize = width_ > 0 && height_ > 0 && w <= kPlainCopyReach && h <= kPlainCopyReach;
  return exactSize && identity && wholeQuad && wholeSource && IsWholeNumber(tx) &&
         IsWholeNumber(ty);
}

void TImageFrame::DrawPlainCopy(Canvas& canvas, int tx, int ty) const {
  const PixelBox box =
      canvas.ClipBox().Intersect({tx, ty, int64_t{tx} + width_, int64_t{ty} + height_});
  const TexelTint tint(canvas.state());
  Raster& raster = canvas.raster();
  const auto left = static_cast<int>(box.left), right = static_cast<int>(box.right);
  const int blendMode = canvas.state().blend_mode;
  for (auto py = static_cast<int>(box.top); py < box.bottom; ++py) {
    uint32_t* const pixels = raster.RowToWrite(py, left, right) + left;
    if (coverage_) {
      BlendTexelRow(coverage_->Row(py - ty) + (left - tx), pixels, right - left, tint, blendMode);
    } else {
      const uint32_t* texels = texels_.data() + static_cast<size_t>(py - ty) * width_ + (left - tx);
      BlendTexelRow(texels, pixels, right - left, tint, blendMode);
    }
  }
}

TImage::TImage(TPixmapRef pixmap, int flags, int maskRed, int maskGreen, int maskBlue)
    : pixmap_(std::move(pixmap)),
      flags_(flags),
      maskRed_(maskRed),
      maskGreen_(maskGreen),
      maskBlue_(maskBlue) {}

std::shared_ptr<TImage> TImage::Load(TPixmapRef pixmap, int flags, int maskRed, int maskGreen,
                                     int maskBlue) {
  if (!pixmap) return nullptr;
  return std::make_shared<TImage>(std::move(pixmap), flags, maskRed, maskGreen, maskBlue);
}

const TImageFrame* TImage::Frame(int frame) {
  if (frame != 0) return nullptr;
  if (!frame_) {
    frame_ =
        std::make_unique<TImageFrame>(pixmap_, flags_, PackRgb(maskRed_, maskGreen_, maskBlue_));
    ++frameBuilds_;
  }
  return frame_.get();
}

}  // namespace cellfont
