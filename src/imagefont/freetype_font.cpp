#include "imagefont/freetype_font.h"

#include <algorithm>
#include <climits>
#include <cstddef>

namespace cellfont {

namespace {

// FreeType's 26.6 fixed point to whole pixels; the shift is arithmetic, so it floors.
int FloorPixels(FT_Pos value) { return static_cast<int>(value >> 6); }

// FreeType (2.12) refuses to render an outline whose bitmap reaches this far
// from the origin; such a glyph fails to load, and stays failing when clipped.
constexpr int64_t kRasterReach = 0x8000;
// Outlines with overlapping contours are rendered at this many samples a pixel
// each way, their spans averaged; FreeType refuses them when 16-bit span
// coordinates cannot cover the whole bitmap.
constexpr int kOverlapScale = 4;
constexpr int64_t kOverlapSpanLimit = 0x7FFF;

// Tries the pixel size and then each smaller one; false when none down to 1 is taken.
bool SetLargestPixelSizeUpTo(const TFreeTypeFace& face, int size) {
  for (int s = size; s > 0; --s) {
    if (face.calls().FT_Set_Pixel_Sizes(face.get(), 0, static_cast<FT_UInt>(s)) == 0) return true;
  }
  return false;
}

// Bits per pixel of the modes that carry coverage, or 0 for any other mode.
int CoverageDepth(unsigned char pixelMode) {
  switch (pixelMode) {
    case FT_PIXEL_MODE_MONO:
      return 1;
    case FT_PIXEL_MODE_GRAY2:
      return 2;
    case FT_PIXEL_MODE_GRAY4:
      return 4;
    case FT_PIXEL_MODE_GRAY:
      return 8;
    default:
      return 0;
  }
}

// Row `y` counted from the top. With a negative pitch the rows run upwards in
// memory: the buffer starts with the bottom row.
const unsigned char* BitmapRow(const FT_Bitmap& bitmap, int y) {
  const std::ptrdiff_t pitch = bitmap.pitch;
  const std::ptrdiff_t top =
      pitch < 0 ? -pitch * (static_cast<std::ptrdiff_t>(bitmap.rows) - 1) : 0;
  return bitmap.buffer + top + pitch * y;
}

// Unpacks `width` levels of `depth` bits from pixel `first` on (pixels packed
// first pixel in the high bits), spread over 0..255.
void ExpandRow(const unsigned char* source, int first, int width, int depth, uint8_t* target) {
  const int maxLevel = (1 << depth) - 1;
  for (int x = 0; x < width; ++x) {
    const int bit = (first + x) * depth;
    const int level = (source[bit / 8] >> (8 - depth - bit % 8)) & maxLevel;
    target[x] = static_cast<uint8_t>(level * 255 / maxLevel);
  }
}

// The pixels of the glyph's bitmap relative to the pen (whose y is the top of the
// line), from the position and size FreeType gave the slot's bitmap.
PenBox GlyphBox(const FT_GlyphSlot slot, int ascend) {
  const int64_t left = slot->bitmap_left;
  const int64_t top = int64_t{ascend} - slot->bitmap_top;
  return {left, top, left + slot->bitmap.width, top + slot->bitmap.rows};
}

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
  bool Make(const FT_Outline& source, FT_Vector corner) {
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
bool RenderOverlappingOutline(const TFreeTypeLibrary& library, FT_Outline& outline,
                              FT_Bitmap& target) {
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
  const bool rendered = library.calls().FT_Outline_Render(library.get(), &outline, &params) == 0;
  ScalePoints(outline, kOverlapScale, false);
  return rendered;
}

// Renders only `part` (bitmap pixels, top row 0) of the bitmap FreeType would
// render for the slot's outline, into a coverage pixmap with `border` zero
// pixels around it. Null when FreeType would fail to render the outline.
TPixmapRef RenderOutlinePart(const TFreeTypeLibrary& library, FT_GlyphSlot slot, const PenBox& part,
                             int border, bool& failed) {
  const FreeTypeCalls& ft = library.calls();
  FT_Outline& outline = slot->outline;
  const bool overlapping = (outline.flags & FT_OUTLINE_OVERLAP) != 0;
  failed = BeyondRasterReach(slot) ||
           (overlapping && int64_t{slot->bitmap.width} * kOverlapScale > kOverlapSpanLimit);
  if (failed || part.Empty()) return nullptr;
  const int width = static_cast<int>(part.right - part.left);
  const int rows = static_cast<int>(part.bottom - part.top);
  auto pixmap = std::make_shared<TPixmap>(width + 2 * border, rows + 2 * border, PF_A8);
  FT_Bitmap target = {};
  target.width = static_cast<unsigned>(width);
  target.rows = static_cast<unsigned>(rows);
  target.pitch = pixmap->pitch();
  target.buffer = pixmap->Row(border) + border;
  target.pixel_mode = FT_PIXEL_MODE_GRAY;
  target.num_grays = 256;
  // FreeType's y grows upwards: the part's bottom left pixel goes to (0, 0).
  const FT_Pos dx = -64 * (slot->bitmap_left + part.left);
  const FT_Pos dy = -64 * (slot->bitmap_top - part.bottom);
  bool rendered = false;
  if (overlapping) {
    ft.FT_Outline_Translate(&outline, dx, dy);
    rendered = RenderOverlappingOutline(library, outline, target);
    ft.FT_Outline_Translate(&outline, -dx, -dy);
  } else {
    // Moved to the whole bitmap's corner, as FreeType's own renderer moves it,
    // the outline's made-up points come out as they do for FreeType; for a
    // part moved elsewhere they are made explicit first.
    const bool whole = part.left == 0 && part.top == 0 && part.right == slot->bitmap.width &&
                       part.bottom == slot->bitmap.rows;
    ExplicitOutline explicitOutline;
    const FT_Vector corner{64 * FT_Pos{slot->bitmap_left},
                           64 * (FT_Pos{slot->bitmap_top} - FT_Pos{slot->bitmap.rows})};
    if (whole || explicitOutline.Make(outline, corner)) {
      FT_Outline& source = whole ? outline : explicitOutline.get();
      ft.FT_Outline_Translate(&source, dx, dy);
      FT_Raster_Params params = {};
      params.source = &source;
      params.target = &target;
      params.flags = FT_RASTER_FLAG_AA;
      rendered = ft.FT_Outline_Render(library.get(), &source, &params) == 0;
      ft.FT_Outline_Translate(&source, -dx, -dy);
    }
  }
  failed = !rendered;
  return rendered ? pixmap : nullptr;
}

}  // namespace

std::shared_ptr<TFreeTypeLibrary> TFreeTypeLibrary::Create() {
  auto loaded = FreeTypeCalls::Load();
  if (std::holds_alternative<std::string>(loaded)) return nullptr;
  auto calls = std::get<std::shared_ptr<const FreeTypeCalls>>(std::move(loaded));
  FT_Library library = nullptr;
  if (calls->FT_Init_FreeType(&library) != 0) return nullptr;
  return std::make_shared<TFreeTypeLibrary>(std::move(calls), library);
}

TFreeTypeLibrary::~TFreeTypeLibrary() { calls_->FT_Done_FreeType(library_); }

FontFileRead ReadFontSource(const FontSource& src, FontBytes& bytes) {
  return src.IsStream() ? ReadFontStream(src.text(), bytes) : ReadFontFile(src.text(), bytes);
}

std::shared_ptr<TFreeTypeFace> TFreeTypeFace::Open(const FreeTypeLibraryRef& library,
                                                   const FontSource& src) {
  auto bytes = std::make_shared<FontBytes>();
  if (!ReadFontSource(src, *bytes).IsRead()) return nullptr;
  return FromBytes(library, std::move(bytes));
}

std::shared_ptr<TFreeTypeFace> TFreeTypeFace::FromBytes(const FreeTypeLibraryRef& library,
                                                        std::shared_ptr<const FontBytes> bytes) {
  if (!library || !bytes || bytes->empty()) return nullptr;
  std::shared_ptr<TFreeTypeFace> face(new TFreeTypeFace());
  face->library_ = library;
  face->_buf = std::move(bytes);
  const FreeTypeCalls& ft = library->calls();
  FT_Face raw = nullptr;
  if (ft.FT_New_Memory_Face(library->get(), face->_buf->data(),
                            static_cast<FT_Long>(face->_buf->size()), 0, &raw) != 0) {
    return nullptr;
  }
  face->face_ = FaceHandle(raw, FaceDeleter{&ft});
  return face;
}

TPixmapRef CoveragePixmap(const FT_Bitmap& bitmap, int border) {
  return CoveragePixmap(bitmap, border, {0, 0, bitmap.width, bitmap.rows});
}

TPixmapRef CoveragePixmap(const FT_Bitmap& bitmap, int border, const PenBox& part) {
  const int depth = CoverageDepth(bitmap.pixel_mode);
  if (depth == 0 || part.Empty() || bitmap.buffer == nullptr) return nullptr;
  const int width = static_cast<int>(part.right - part.left);
  const int rows = static_cast<int>(part.bottom - part.top);
  const int first = static_cast<int>(part.left);
  auto pixmap = std::make_shared<TPixmap>(width + 2 * border, rows + 2 * border, PF_A8);
  for (int y = 0; y < rows; ++y) {
    const unsigned char* source = BitmapRow(bitmap, static_cast<int>(part.top) + y);
    uint8_t* target = pixmap->Row(y + border) + border;
    if (depth == 8) {
      std::copy(source + first, source + first + width, target);
    } else {
      ExpandRow(source, first, width, depth, target);
    }
  }
  return pixmap;
}

std::shared_ptr<TFreeTypeFont> TFreeTypeFont::Load(const FontSource& src, int size, int style,
                                                   const FreeTypeLibraryRef& library,
                                                   const PenBox& window) {
  const FreeTypeFaceRef face = TFreeTypeFace::Open(library, src);
  return face ? Load(face, size, style, window) : nullptr;
}

std::shared_ptr<TFreeTypeFont> TFreeTypeFont::Load(const FreeTypeFaceRef& face, int size, int style,
                                                   const PenBox& window) {
  if (!face) return nullptr;
  const FreeTypeCalls& ft = face->calls();
  FT_Size raw = nullptr;
  if (ft.FT_New_Size(face->get(), &raw) != 0) return nullptr;
  SizeHandle ownSize(raw, SizeDeleter{&ft});
  if (ft.FT_Activate_Size(raw) != 0 || !SetLargestPixelSizeUpTo(*face, size)) return nullptr;
  std::shared_ptr<TFreeTypeFont> font(new TFreeTypeFont(face, std::move(ownSize), window));
  const FT_Size_Metrics& metrics = font->sizeMetrics();
  font->_style = style;
  font->_height = FloorPixels(metrics.height);
  font->_ascend = FloorPixels(metrics.ascender);
  font->_descend = FloorPixels(metrics.descender);
  font->_glyphs.resize(static_cast<size_t>(face->get()->num_glyphs));
  return font;
}

std::string TFreeTypeFont::FamilyName() const {
  const char* const name = face()->family_name;
  return name != nullptr ? std::string(name) : std::string();
}

FT_UInt TFreeTypeFace::CharIndex(FT_ULong code) const {
  if (code >= kRememberedCodes) return calls().FT_Get_Char_Index(get(), code);
  if (charIndexes_.empty()) charIndexes_.assign(kRememberedCodes, kNotLookedUp);
  FT_UInt& index = charIndexes_[code];
  if (index == kNotLookedUp) index = calls().FT_Get_Char_Index(get(), code);
  return index;
}

int TFreeTypeFont::CharToGlyph(int ch) const {
  // FreeType's glyph 0 is the missing glyph: it comes out as −1, no glyph.
  return static_cast<int>(face_->CharIndex(static_cast<FT_ULong>(ch))) - 1;
}

std::shared_ptr<TGlyph> TFreeTypeFont::LoadGlyph(int index) {
  if (index < 0 || index >= CountGlyphs()) return nullptr;
  std::shared_ptr<TFreeTypeGlyph>& slot = _glyphs[static_cast<size_t>(index)];
  if (slot) return slot;
  // Cached before loading: a glyph that fails to load stays empty for good.
  slot = std::make_shared<TFreeTypeGlyph>();
  ++renderCount_;
  // Other sizes of the face may have loaded glyphs since: this font's size first.
  const FreeTypeCalls& ft = face_->calls();
  if (ft.FT_Activate_Size(size_.get()) != 0) return slot;
  // Loaded unrendered: the slot then holds the box FreeType would render, and
  // only the part of it that can show is rendered.
  if (ft.FT_Load_Glyph(face(), static_cast<FT_UInt>(index + 1),
                       kGlyphLoadFlags & ~FT_LOAD_RENDER) != 0) {
    return slot;
  }
  if (!TakeSlot(*slot)) *slot = TFreeTypeGlyph();
  return slot;
}

bool TFreeTypeFont::TakeSlot(TFreeTypeGlyph& glyph) {
  const FT_GlyphSlot loaded = face()->glyph;
  const bool smooth = (_style & SMOOTHFONT) != 0;
  const int border = smooth ? 1 : 0;
  // Loading gave an outline the box FreeType would render it into; it is
  // rendered below, only the part that can show, straight into the pixmap.
  const bool outline = loaded->format == FT_GLYPH_FORMAT_OUTLINE;
  // As FT_LOAD_RENDER does, every other image but a bitmap is rendered (a
  // composite only comes unrendered when asked for).
  const bool renderWhole = !outline && loaded->format != FT_GLYPH_FORMAT_BITMAP &&
                           loaded->format != FT_GLYPH_FORMAT_COMPOSITE;
  if (renderWhole && face_->calls().FT_Render_Glyph(loaded, FT_RENDER_MODE_NORMAL) != 0) {
    return false;
  }

  const PenBox whole = GlyphBox(loaded, _ascend);
  const bool clipped = !window_.Contains(whole);
  const PenBox kept = clipped ? whole.Intersect(window_) : whole;
  const PenBox part{kept.left - whole.left, kept.top - whole.top, kept.right - whole.left,
                    kept.bottom - whole.top};
  if (outline) {
    bool failed = false;
    glyph._pixmap = RenderOutlinePart(face_->library(), loaded, part, border, failed);
    if (failed) return false;
  } else {
    glyph._pixmap = CoveragePixmap(loaded->bitmap, border, part);
  }

  // A glyph wholly outside the window keeps nothing, not even a place.
  const PenBox rect = clipped && kept.Empty() ? PenBox{} : kept;
  glyph._x = static_cast<int>(rect.left);
  glyph._y = static_cast<int>(rect.top);
  glyph._w = static_cast<int>(rect.right - rect.left);
  glyph._h = static_cast<int>(rect.bottom - rect.top);
  glyph._advance = static_cast<float>(FloorPixels(loaded->advance.x));
  // A glyph without a bitmap (a space, or a pixel mode without coverage) keeps its rectangle.
  if (glyph._pixmap && smooth) {
    glyph._x -= 1;
    glyph._y -= 1;
    glyph._w += 2;
    glyph._h += 2;
  }
  return true;
}

TFreeTypeFontLoader::TFreeTypeFontLoader(const PenBox& window) : window_(window) {}

const FreeTypeLibraryRef& TFreeTypeFontLoader::library() {
  if (!library_) library_ = TFreeTypeLibrary::Create();
  return library_;
}

std::shared_ptr<TFont> TFreeTypeFontLoader::LoadFont(const FontSource& src, int size, int style) {
  if (src.text().empty()) return nullptr;
  const FreeTypeFaceRef face = FaceFor(src);
  return face ? TFreeTypeFont::Load(face, size, style, window_) : nullptr;
}

void TFreeTypeFontLoader::ForgetFace() {
  keptFace_.reset();
  keptText_.clear();
  keptIsStream_ = false;
}

const std::shared_ptr<FontBytes>& TFreeTypeFontLoader::FreeBytes() {
  // Faces live on the loader's thread, so the count is exact.
  if (!bytes_ || bytes_.use_count() > 1) bytes_ = std::make_shared<FontBytes>();
  return bytes_;
}

FreeTypeFaceRef TFreeTypeFontLoader::FaceFor(const FontSource& src) {
  if (keptFace_ && keptText_ == src.text() && keptIsStream_ == src.IsStream()) return keptFace_;
  ForgetFace();
  const std::shared_ptr<FontBytes>& bytes = FreeBytes();
  lastRead_ = ReadFontSource(src, *bytes);
  if (!lastRead_.IsRead()) return nullptr;
  FreeTypeFaceRef face = TFreeTypeFace::FromBytes(library(), bytes);
  if (face) {
    keptFace_ = face;
    keptText_ = src.text();
    keptIsStream_ = src.IsStream();
  }
  return face;
}

}  // namespace cellfont
