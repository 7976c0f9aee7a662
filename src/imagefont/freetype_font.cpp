#include "imagefont/freetype_font.h"

#include <algorithm>
#include <cstddef>

namespace cellfont {

namespace {

// FreeType's 26.6 fixed point to whole pixels; the shift is arithmetic, so it floors.
int FloorPixels(FT_Pos value) { return static_cast<int>(value >> 6); }

// Tries the pixel size and then each smaller one; false when none down to 1 is taken.
bool SetLargestPixelSizeUpTo(FT_Face face, int size) {
  for (int s = size; s > 0; --s) {
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(s)) == 0) return true;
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

// Unpacks `width` levels of `depth` bits, first pixel in the high bits, spread over 0..255.
void ExpandRow(const unsigned char* source, int width, int depth, uint8_t* target) {
  const int maxLevel = (1 << depth) - 1;
  for (int x = 0; x < width; ++x) {
    const int bit = x * depth;
    const int level = (source[bit / 8] >> (8 - depth - bit % 8)) & maxLevel;
    target[x] = static_cast<uint8_t>(level * 255 / maxLevel);
  }
}

std::shared_ptr<TFreeTypeFont> OpenFace(const FontSource& src) {
  FT_Library library = FreeTypeLibrary();
  if (library == nullptr) return nullptr;
  auto font = std::make_shared<TFreeTypeFont>();
  FT_Face face = nullptr;
  FT_Error error = 0;
  if (src.IsStream()) {
    font->_buf = ReadStream(src.text());
    if (font->_buf.empty()) return nullptr;
    error = FT_New_Memory_Face(library, font->_buf.data(), static_cast<FT_Long>(font->_buf.size()),
                               0, &face);
  } else {
    // The path's own bytes; a NUL inside would make FreeType open another file.
    if (src.text().find('\0') != std::string::npos) return nullptr;
    error = FT_New_Face(library, src.text().c_str(), 0, &face);
  }
  if (error != 0) return nullptr;
  font->_ft_face.reset(face);
  return font;
}

}  // namespace

FT_Library FreeTypeLibrary() {
  // Never released: faces of fonts that outlive static destruction still need it.
  static FT_Library library = nullptr;
  if (library == nullptr) {
    FT_Library made = nullptr;
    if (FT_Init_FreeType(&made) == 0) library = made;
  }
  return library;
}

TPixmapRef CoveragePixmap(const FT_Bitmap& bitmap, int border) {
  const int depth = CoverageDepth(bitmap.pixel_mode);
  if (depth == 0 || bitmap.width == 0 || bitmap.buffer == nullptr) return nullptr;
  const int width = static_cast<int>(bitmap.width);
  const int rows = static_cast<int>(bitmap.rows);
  auto pixmap = std::make_shared<TPixmap>(width + 2 * border, rows + 2 * border, PF_A8);
  for (int y = 0; y < rows; ++y) {
    const unsigned char* source = BitmapRow(bitmap, y);
    uint8_t* target = pixmap->Row(y + border) + border;
    if (depth == 8) {
      std::copy(source, source + width, target);
    } else {
      ExpandRow(source, width, depth, target);
    }
  }
  return pixmap;
}

std::shared_ptr<TFreeTypeFont> TFreeTypeFont::Load(const FontSource& src, int size, int style) {
  std::shared_ptr<TFreeTypeFont> font = OpenFace(src);
  if (!font || !SetLargestPixelSizeUpTo(font->face(), size)) return nullptr;
  const FT_Size_Metrics& metrics = font->face()->size->metrics;
  font->_style = style;
  font->_height = FloorPixels(metrics.height);
  font->_ascend = FloorPixels(metrics.ascender);
  font->_descend = FloorPixels(metrics.descender);
  font->_glyphs.resize(static_cast<size_t>(font->face()->num_glyphs));
  return font;
}

int TFreeTypeFont::CharToGlyph(int ch) const {
  // FreeType's glyph 0 is the missing glyph: it comes out as −1, no glyph.
  return static_cast<int>(FT_Get_Char_Index(face(), static_cast<FT_ULong>(ch))) - 1;
}

std::shared_ptr<TGlyph> TFreeTypeFont::LoadGlyph(int index) {
  if (index < 0 || index >= CountGlyphs()) return nullptr;
  std::shared_ptr<TFreeTypeGlyph>& slot = _glyphs[static_cast<size_t>(index)];
  if (slot) return slot;
  // Cached before loading: a glyph that fails to load stays empty for good.
  slot = std::make_shared<TFreeTypeGlyph>();
  TFreeTypeGlyph& glyph = *slot;
  ++renderCount_;
  if (FT_Load_Glyph(face(), static_cast<FT_UInt>(index + 1), kGlyphLoadFlags) != 0) return slot;

  const FT_GlyphSlot loaded = face()->glyph;
  const FT_Bitmap& bitmap = loaded->bitmap;
  glyph._x = loaded->bitmap_left;
  glyph._y = _ascend - loaded->bitmap_top;
  glyph._w = static_cast<int>(bitmap.width);
  glyph._h = static_cast<int>(bitmap.rows);
  glyph._advance = static_cast<float>(FloorPixels(loaded->advance.x));

  const bool smooth = (_style & SMOOTHFONT) != 0;
  glyph._pixmap = CoveragePixmap(bitmap, smooth ? 1 : 0);
  // A glyph without a bitmap (a space, or a pixel mode without coverage) keeps its rectangle.
  if (glyph._pixmap && smooth) {
    glyph._x -= 1;
    glyph._y -= 1;
    glyph._w += 2;
    glyph._h += 2;
  }
  return slot;
}

std::shared_ptr<TFont> TFreeTypeFontLoader::LoadFont(const FontSource& src, int size, int style) {
  if (src.text().empty()) return nullptr;
  return TFreeTypeFont::Load(src, size, style);
}

}  // namespace cellfont
