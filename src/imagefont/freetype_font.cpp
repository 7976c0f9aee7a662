#include "imagefont/freetype_font.h"

#include <algorithm>
#include <cstdint>

#include "imagefont/coverage_pixmap.h"
#include "imagefont/outline_render.h"

namespace cellfont {

namespace {

// FreeType's 26.6 fixed point to whole pixels; the shift is arithmetic, so it floors.
int FloorPixels(FT_Pos value) { return static_cast<int>(value >> 6); }

// Tries the pixel size and then each smaller one: the size taken, 0 when none down to 1 is.
int SetLargestPixelSizeUpTo(const TFreeTypeFace& face, int size) {
  for (int s = size; s > 0; --s) {
    if (ThrowIfOutOfMemory(FT_Set_Pixel_Sizes(face.get(), 0, static_cast<FT_UInt>(s))) == 0) {
      return s;
    }
  }
  return 0;
}

// FreeType's 26.6 fixed point to the nearest whole pixel, halves up.
int RoundedPixels(FT_Pos value) { return static_cast<int>((value + 32) >> 6); }

// The pixels of the glyph's bitmap relative to the pen (whose y is the top of the
// line), from the position and size FreeType gave the slot's bitmap.
PixelBox GlyphBox(const FT_GlyphSlot slot, int ascend) {
  const int64_t left = slot->bitmap_left;
  const int64_t top = int64_t{ascend} - slot->bitmap_top;
  return {left, top, left + slot->bitmap.width, top + slot->bitmap.rows};
}

}  // namespace

FT_Int32 GlyphLoadFlags(const GlyphRendering& rendering) {
  FT_Int32 flags = FT_LOAD_DEFAULT;
  switch (rendering.hinting) {
    case Hinting::kAuto:
      flags = FT_LOAD_FORCE_AUTOHINT;
      break;
    case Hinting::kNative:
      flags = FT_LOAD_DEFAULT;
      break;
    case Hinting::kLight:
      flags = FT_LOAD_TARGET_LIGHT;
      break;
    case Hinting::kNone:
      flags = FT_LOAD_NO_HINTING;
      break;
  }
  return rendering.mono ? flags | FT_LOAD_TARGET_MONO : flags;
}

FT_Render_Mode GlyphRenderMode(const GlyphRendering& rendering) {
  return rendering.mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL;
}

FontFileRead ReadFontSource(const FontSource& src, FontBytes& bytes) {
  return src.IsStream() ? ReadFontStream(src.text(), bytes) : ReadFontFile(src.text(), bytes);
}

std::shared_ptr<TFreeTypeFace> TFreeTypeFace::FromBytes(const FreeTypeLibraryRef& library,
                                                        std::shared_ptr<const FontBytes> bytes) {
  if (!library || !bytes || bytes->empty()) return nullptr;
  std::shared_ptr<TFreeTypeFace> face(new TFreeTypeFace());
  face->library_ = library;
  face->bytes_ = std::move(bytes);
  FT_Face raw = nullptr;
  if (ThrowIfOutOfMemory(FT_New_Memory_Face(library->get(), face->bytes_->data(),
                                            static_cast<FT_Long>(face->bytes_->size()), 0, &raw)) !=
      0) {
    return nullptr;
  }
  face->face_ = FaceHandle(raw);
  return face;
}

std::shared_ptr<TFreeTypeFont> TFreeTypeFont::Load(const FreeTypeFaceRef& face, int size, int style,
                                                   const PixelBox& window,
                                                   const GlyphRendering& rendering) {
  if (!face) return nullptr;
  FT_Size raw = nullptr;
  if (ThrowIfOutOfMemory(FT_New_Size(face->get(), &raw)) != 0) return nullptr;
  SizeHandle ownSize(raw);
  if (ThrowIfOutOfMemory(FT_Activate_Size(raw)) != 0) return nullptr;
  const int taken = SetLargestPixelSizeUpTo(*face, size);
  if (taken == 0) return nullptr;
  std::shared_ptr<TFreeTypeFont> font(
      new TFreeTypeFont(face, std::move(ownSize), window, rendering));
  font->tookSizeAsAsked_ = taken == size;
  const FT_Size_Metrics& metrics = font->sizeMetrics();
  font->_style = style;
  font->_height = FloorPixels(metrics.height);
  font->ascent_ = FloorPixels(metrics.ascender);
  font->_glyphs.resize(static_cast<size_t>(face->get()->num_glyphs));
  return font;
}

std::string TFreeTypeFont::FamilyName() const {
  const char* const name = face()->family_name;
  return name != nullptr ? std::string(name) : std::string();
}

FT_UInt TFreeTypeFace::CharIndex(FT_ULong code) const {
  if (code >= kRememberedCodes) return FT_Get_Char_Index(get(), code);
  if (charIndexes_.empty()) charIndexes_.assign(kRememberedCodes, kNotLookedUp);
  FT_UInt& index = charIndexes_[code];
  if (index == kNotLookedUp) index = FT_Get_Char_Index(get(), code);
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
  // A glyph that fails to load is kept empty for good; one that ran out of
  // memory throws before it is kept, and is loaded again when asked for.
  auto glyph = std::make_shared<TFreeTypeGlyph>();
  // Other sizes of the face may have loaded glyphs since: this font's size first.
  FT_Error failure = ThrowIfOutOfMemory(FT_Activate_Size(size_.get()));
  // Loaded unrendered: the slot then holds the box FreeType would render, and
  // only the part of it that can show is rendered.
  if (failure == 0) {
    failure = ThrowIfOutOfMemory(
        FT_Load_Glyph(face(), static_cast<FT_UInt>(index + 1), GlyphLoadFlags(rendering_)));
  }
  if (failure != 0) {
    failedGlyphs_.insert(index);
    lastLoadFailure_ = DescribeFreeTypeError(failure);
  } else if (!TakeSlot(*glyph)) {
    *glyph = TFreeTypeGlyph();
  }
  slot = glyph;
  return slot;
}

void TFreeTypeFont::ForgetGlyphPixels() {
  // A glyph that failed stays in its slot, so that it is not loaded again.
  _glyphs.EmptyWhere([](const TFreeTypeGlyph& glyph) { return glyph.Pixels() != nullptr; });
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
  if (renderWhole &&
      ThrowIfOutOfMemory(FT_Render_Glyph(loaded, GlyphRenderMode(rendering_))) != 0) {
    return false;
  }

  const PixelBox whole = GlyphBox(loaded, ascent_);
  const bool clipped = !window_.Contains(whole);
  const PixelBox kept = clipped ? whole.Intersect(window_) : whole;
  const PixelBox part{kept.left - whole.left, kept.top - whole.top, kept.right - whole.left,
                      kept.bottom - whole.top};
  if (outline) {
    if (!RenderOutlinePart(face_->library().get(), loaded, part, border, rendering_.mono,
                           glyph._pixmap)) {
      return false;
    }
  } else {
    glyph._pixmap = CoveragePixmap(loaded->bitmap, border, part);
  }

  // A glyph wholly outside the window keeps nothing, not even a place.
  const PixelBox rect = clipped && kept.empty() ? PixelBox{} : kept;
  glyph._x = static_cast<int>(rect.left);
  glyph._y = static_cast<int>(rect.top);
  glyph._w = static_cast<int>(rect.right - rect.left);
  glyph._h = static_cast<int>(rect.bottom - rect.top);
  glyph._advance = static_cast<float>(FloorPixels(loaded->advance.x));
  glyph._roundedAdvance = RoundedPixels(loaded->advance.x);
  // A glyph without a bitmap (a space, or a pixel mode without coverage) keeps its rectangle.
  if (glyph._pixmap && smooth) {
    glyph._x -= 1;
    glyph._y -= 1;
    glyph._w += 2;
    glyph._h += 2;
  }
  return true;
}

TFreeTypeFontLoader::TFreeTypeFontLoader(const PixelBox& window) : window_(window) {}

const FreeTypeLibraryRef& TFreeTypeFontLoader::library() {
  // A library that cannot start leaves it null: no face is made, and the run,
  // which asked FreeTypeStarts first, has said why.
  if (std::string error; !library_ && !TFreeTypeLibrary::Create(library_, error)) library_.reset();
  return library_;
}

std::shared_ptr<TFont> TFreeTypeFontLoader::LoadFont(const FontSource& src, int size, int style,
                                                     const GlyphRendering& rendering) {
  if (src.text().empty()) return nullptr;
  const FreeTypeFaceRef face = FaceFor(src);
  return face ? TFreeTypeFont::Load(face, size, style, window_, rendering) : nullptr;
}

std::vector<int> TFreeTypeFontLoader::KeptStrikeSizes() const {
  std::vector<int> sizes;
  if (keptFace_ == nullptr) return sizes;
  const FT_Face face = keptFace_->get();
  for (int i = 0; i < face->num_fixed_sizes; ++i) {
    // y_ppem is 26.6; a strike of a broken font may say 0, then its height does.
    const FT_Bitmap_Size& strike = face->available_sizes[i];
    sizes.push_back(strike.y_ppem > 0 ? static_cast<int>((strike.y_ppem + 32) >> 6)
                                      : strike.height);
  }
  std::sort(sizes.begin(), sizes.end());
  sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
  return sizes;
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
