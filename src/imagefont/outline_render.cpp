#include "imagefont/outline_render.h"

#include FT_OUTLINE_H

#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "imagefont/freetype_library.h"

namespace cellfont {

namespace {

// What this file copies of FreeType's renderers, as FreeType 2.12 (Debian 12)
// has them; a FreeType that changes them changes the pixels the imagefont
// tests compare with, and they say so:
// - it refuses to render an outline whose bitmap reaches this far from the
//   origin; such a glyph fails to load, and stays failing when clipped;
constexpr int64_t kRasterReach = 0x8000;
// - outlines with overlapping contours are rendered at this many samples a
//   pixel each way, their spans averaged;
constexpr int kOverlapScale = 4;
// - and refused when 16-bit span coordinates cannot cover the whole bitmap;
constexpr int64_t kOverlapSpanLimit = 0x7FFF;
// - on-curve points between two conic control points are made up as it
//   renders, halving sums rounded towards zero (see ExplicitOutline).

// Whether FreeType would refuse to render the slot's outline into the bitmap
// that loading it preset.
bool BeyondRasterReach(const FT_GlyphSlot slot) {
  const int64_t left = slot->bitmap_left;
  const int64_t top = slot->bitmap_top;
  return left < -kRasterReach || left + slot->bitmap.width > kRasterReach - 1 ||
         top - slot->bitmap.rows < -kRasterReach || top > kRasterReach - 1;
}

// Where an oversampled overlap rendering lands: the bottom row of the target,
// rows `pitch` bytes apart going up.
struct OverlapTarget {
  uint8_t* bottomRow;
  std::ptrdiff_t pitch;
};

// Adds oversampled spans into their pixels as FreeType does for overlapping contours:
// each sample's coverage rounded to its share, a full pixel clamped to 255.
void AddOversampledSpans(int y, int count, const FT_Span* spans, void* user) {
  const auto& target = *static_cast<const OverlapTarget*>(user);
  uint8_t* row = target.bottomRow - static_cast<std::ptrdiff_t>(y / kOverlapScale) * target.pitch;
  constexpr unsigned kSamples = kOverlapScale * kOverlapScale;
  for (const FT_Span* span = spans; span < spans + count; ++span) {
    const unsigned cover = (span->coverage + kSamples / 2) / kSamples;
    for (int x = span->x; x < span->x + span->len; ++x) {
      const unsigned sum = row[x / kOverlapScale] + cover;
      row[x / kOverlapScale] = static_cast<uint8_t>(sum - (sum >> 8));
    }
  }
}

void ScalePoints(FT_Outline& outline, int factor, bool up) {
  for (FT_Vector* point = outline.points; point < outline.points + outline.n_points; ++point) {
    point->x = up ? point->x * factor : point->x / factor;
    point->y = up ? point->y * factor : point->y / factor;
  }
}

bool IsConic(char tag) { return FT_CURVE_TAG(tag) == FT_CURVE_TAG_CONIC; }

// A copy of an outline in which the on-curve point between two consecutive
// conic control points is explicit. FreeType makes such points up as it
// renders, halving sums rounded towards zero: that agrees with its rendering of
// the whole glyph only where it renders it, with every coordinate at or above
// the bitmap's bottom left corner. Made there, they hold wherever the copy moves.
class ExplicitOutline {
 public:
  // False when the copy would have more points than an outline can hold.
  [[nodiscard]] bool Make(const FT_Outline& source, FT_Vector corner) {
    int first = 0;
    for (int contour = 0; contour < source.n_contours; ++contour) {
      const int last = source.contours[contour];
      for (int i = first; i <= last; ++i) {
        const int next = i == last ? first : i + 1;
        points_.push_back(source.points[i]);
        tags_.push_back(source.tags[i]);
        if (IsConic(source.tags[i]) && IsConic(source.tags[next])) {
          points_.push_back(Midpoint(source.points[i], source.points[next], corner));
          tags_.push_back(FT_CURVE_TAG_ON);
        }
      }
      if (points_.size() > static_cast<size_t>(SHRT_MAX)) return false;
      contours_.push_back(static_cast<short>(points_.size() - 1));
      first = last + 1;
    }
    outline_.n_contours = source.n_contours;
    outline_.n_points = static_cast<short>(points_.size());
    outline_.points = points_.data();
    outline_.tags = tags_.data();
    outline_.contours = contours_.data();
    outline_.flags = source.flags;
    return true;
  }

  FT_Outline& get() { return outline_; }

 private:
  static FT_Vector Midpoint(FT_Vector a, FT_Vector b, FT_Vector corner) {
    return {corner.x + (a.x - corner.x + b.x - corner.x) / 2,
            corner.y + (a.y - corner.y + b.y - corner.y) / 2};
  }

  std::vector<FT_Vector> points_;
  std::vector<char> tags_;
  std::vector<short> contours_;
  FT_Outline outline_ = {};
};

// Renders an outline whose contours overlap as FreeType does: sampled four
// times a pixel each way (which leaves no made-up point inexact), the samples
// averaged into `target`. The outline's (0, 0) is the target's bottom left.
bool RenderOverlappingOutline(FT_Library library, FT_Outline& outline, FT_Bitmap& target) {
  OverlapTarget overlap{target.buffer + static_cast<std::ptrdiff_t>(target.rows - 1) * target.pitch,
                        target.pitch};
  FT_Raster_Params params = {};
  params.source = &outline;
  params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
  params.gray_spans = AddOversampledSpans;
  params.user = &overlap;
  params.clip_box = {0, 0, static_cast<FT_Pos>(target.width) * kOverlapScale,
                     static_cast<FT_Pos>(target.rows) * kOverlapScale};
  ScalePoints(outline, kOverlapScale, true);
  const bool rendered = ThrowIfOutOfMemory(FT_Outline_Render(library, &outline, &params)) == 0;
  ScalePoints(outline, kOverlapScale, false);
  return rendered;
}

// Renders an outline without overlaps moved by (dx, dy) into `target`.
// Moved to the whole bitmap's corner, as FreeType's own renderer moves it, the
// outline's made-up points come out as they do for FreeType; for a part moved
// elsewhere they are made explicit first.
bool RenderSimpleOutline(FT_Library library, FT_GlyphSlot slot, bool whole, FT_Pos dx, FT_Pos dy,
                         FT_Bitmap& target) {
  FT_Outline& outline = slot->outline;
  ExplicitOutline explicitOutline;
  const FT_Vector corner{64 * FT_Pos{slot->bitmap_left},
                         64 * (FT_Pos{slot->bitmap_top} - FT_Pos{slot->bitmap.rows})};
  if (!whole && !explicitOutline.Make(outline, corner)) return false;
  FT_Outline& source = whole ? outline : explicitOutline.get();
  FT_Outline_Translate(&source, dx, dy);
  FT_Raster_Params params = {};
  params.source = &source;
  params.target = &target;
  params.flags = FT_RASTER_FLAG_AA;
  const bool rendered = ThrowIfOutOfMemory(FT_Outline_Render(library, &source, &params)) == 0;
  FT_Outline_Translate(&source, -dx, -dy);
  return rendered;
}

// The monochrome rasteriser rounds some points of a moved outline otherwise
// than of the outline at the bitmap's corner. A glyph whose whole bitmap of
// bits takes no more than this is rendered whole and cut, which keeps
// FreeType's pixels; only a larger one (a hostile font's) is rendered in part.
constexpr int64_t kMonoWholeBytes = 16 << 20;

// Renders `part` of the slot's outline with the monochrome rasteriser, each
// bit spread over 0 and 255 into `pixmap` inside its border. Rendered whole,
// at the bitmap's corner, this is what FreeType's monochrome renderer does;
// the rasteriser knows no overlap mode.
bool RenderMonoOutline(FT_Library library, FT_GlyphSlot slot, const PixelBox& part, int border,
                       TPixmap& pixmap) {
  const int64_t pitch = (int64_t{slot->bitmap.width} + 15) / 16 * 2;
  const PixelBox whole{0, 0, slot->bitmap.width, slot->bitmap.rows};
  const PixelBox area = pitch * whole.bottom <= kMonoWholeBytes ? whole : part;
  const int width = static_cast<int>(area.right - area.left);
  const int rows = static_cast<int>(area.bottom - area.top);
  const int areaPitch = (width + 15) / 16 * 2;
  std::vector<unsigned char> bits(static_cast<size_t>(areaPitch) * static_cast<size_t>(rows), 0);
  FT_Bitmap target = {};
  target.width = static_cast<unsigned>(width);
  target.rows = static_cast<unsigned>(rows);
  target.pitch = areaPitch;
  target.buffer = bits.data();
  target.pixel_mode = FT_PIXEL_MODE_MONO;
  target.num_grays = 2;
  FT_Raster_Params params = {};
  params.source = &slot->outline;
  params.target = &target;
  // FreeType's y grows upwards: the area's bottom left pixel goes to (0, 0).
  const FT_Pos dx = -64 * (slot->bitmap_left + area.left);
  const FT_Pos dy = -64 * (slot->bitmap_top - area.bottom);
  FT_Outline_Translate(&slot->outline, dx, dy);
  const bool rendered =
      ThrowIfOutOfMemory(FT_Outline_Render(library, &slot->outline, &params)) == 0;
  FT_Outline_Translate(&slot->outline, -dx, -dy);
  if (!rendered) return false;
  const int keptWidth = static_cast<int>(part.right - part.left);
  const int keptRows = static_cast<int>(part.bottom - part.top);
  const int left = static_cast<int>(part.left - area.left);
  const int top = static_cast<int>(part.top - area.top);
  for (int y = 0; y < keptRows; ++y) {
    const unsigned char* source = bits.data() + static_cast<size_t>(top + y) * areaPitch;
    uint8_t* row = pixmap.Row(y + border) + border;
    for (int x = 0; x < keptWidth; ++x) {
      const int bit = left + x;
      row[x] = (source[bit / 8] >> (7 - bit % 8)) & 1 ? 255 : 0;
    }
  }
  return true;
}

}  // namespace

bool RenderOutlinePart(FT_Library library, FT_GlyphSlot slot, const PixelBox& part, int border,
                       bool mono, TPixmapRef& pixmap) {
  pixmap = nullptr;
  FT_Outline& outline = slot->outline;
  // The monochrome rasteriser has no overlap mode, and no limit of its own.
  const bool overlapping = !mono && (outline.flags & FT_OUTLINE_OVERLAP) != 0;
  if (BeyondRasterReach(slot) ||
      (overlapping && int64_t{slot->bitmap.width} * kOverlapScale > kOverlapSpanLimit)) {
    return false;
  }
  if (part.empty()) return true;
  const int width = static_cast<int>(part.right - part.left);
  const int rows = static_cast<int>(part.bottom - part.top);
  auto rendering = std::make_shared<TPixmap>(width + 2 * border, rows + 2 * border, PF_A8);
  FT_Bitmap target = {};
  target.width = static_cast<unsigned>(width);
  target.rows = static_cast<unsigned>(rows);
  target.pitch = rendering->pitch();
  target.buffer = rendering->Row(border) + border;
  target.pixel_mode = FT_PIXEL_MODE_GRAY;
  target.num_grays = 256;
  // FreeType's y grows upwards: the part's bottom left pixel goes to (0, 0).
  const FT_Pos dx = -64 * (slot->bitmap_left + part.left);
  const FT_Pos dy = -64 * (slot->bitmap_top - part.bottom);
  bool rendered = false;
  if (mono) {
    rendered = RenderMonoOutline(library, slot, part, border, *rendering);
  } else if (overlapping) {
    FT_Outline_Translate(&outline, dx, dy);
    rendered = RenderOverlappingOutline(library, outline, target);
    FT_Outline_Translate(&outline, -dx, -dy);
  } else {
    const bool whole = part.left == 0 && part.top == 0 && part.right == slot->bitmap.width &&
                       part.bottom == slot->bitmap.rows;
    rendered = RenderSimpleOutline(library, slot, whole, dx, dy, target);
  }
  if (rendered) pixmap = std::move(rendering);
  return rendered;
}

}  // namespace cellfont
