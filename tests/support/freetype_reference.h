#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imagefont/freetype_font.h"

namespace cellfont::testing {

int FloorOf64ths(long value);

// A glyph as FreeType renders it on its own, its levels unpacked by FreeType and
// spread over 0..255; `error` is what loading and rendering it returned.
struct ReferenceGlyph {
  int error = 0;
  int left = 0, top = 0, width = 0, rows = 0;
  long advance = 0;
  int pixelMode = 0;
  std::vector<uint8_t> coverage;  // rows × width, top row first

  uint8_t At(int x, int y) const { return coverage[static_cast<size_t>(y * width + x)]; }
};

// Coverage of a FreeType bitmap through FreeType's own conversion, which honours the flow.
std::vector<uint8_t> ReferenceCoverage(FT_Library library, const FT_Bitmap& bitmap);

// A font file opened apart from the fonts under test, in a library of its own,
// one face per pixel size, its glyphs loaded with FT_LOAD_RENDER and the
// flags of `rendering` (FreeType then renders in the mode they aim at).
class ReferenceFace {
 public:
  ReferenceFace(const std::string& path, int pixelSize, const GlyphRendering& rendering = {});
  ~ReferenceFace();
  ReferenceFace(const ReferenceFace&) = delete;
  ReferenceFace& operator=(const ReferenceFace&) = delete;

  // The largest pixel size up to `request` that a fresh face of the file takes, or 0.
  static int LargestAcceptedSize(const std::string& path, int request);

  FT_Face face() const { return face_; }
  const FT_Size_Metrics& metrics() const { return face_->size->metrics; }
  int ascend() const { return FloorOf64ths(metrics().ascender); }
  FT_UInt GlyphOf(FT_ULong code) const { return FT_Get_Char_Index(face_, code); }

  // The glyph, which must load and render.
  ReferenceGlyph Load(FT_UInt glyphIndex) const;
  // The glyph, or its error.
  ReferenceGlyph TryLoad(FT_UInt glyphIndex) const;

 private:
  GlyphRendering rendering_;
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

std::vector<uint8_t> PixelsOf(const TPixmapRef& pixmap);

// The pixmap holds `inner` (rows × width, top row first) inside a ring of `border` zeros.
void ExpectCoverageWithBorder(const TPixmap& pixmap, const std::vector<uint8_t>& inner, int width,
                              int rows, int border);

// Checks rectangle, advance and pixels of a glyph against FreeType's rendering
// of it whole, of which a glyph keeps the part inside `window` (pen-relative; the
// pen's y is the top of the line). The smooth style adds a zero ring around a
// glyph that keeps pixels; a glyph wholly outside keeps an empty rectangle at 0, 0;
// a glyph FreeType fails to render is empty, without advance.
void ExpectGlyphAsFreeType(const TGlyph& glyph, const ReferenceGlyph& ref, int ascend, bool smooth,
                           const PixelBox& window = kDefaultGlyphWindow);

}  // namespace cellfont::testing
