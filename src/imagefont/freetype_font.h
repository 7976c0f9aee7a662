#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>
#include <string>
#include <vector>

#include "imagefont/font.h"

namespace cellfont {

// The process-wide FreeType library, made on first success and never released;
// null while it cannot be initialised (the next call tries again).
FT_Library FreeTypeLibrary();

struct FaceDeleter {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using FaceHandle = std::unique_ptr<std::remove_pointer_t<FT_Face>, FaceDeleter>;

// The glyph load flags: rendered 8-bit coverage, outlines auto-hinted.
constexpr FT_Int32 kGlyphLoadFlags = FT_LOAD_RENDER | FT_LOAD_FORCE_AUTOHINT;

class TFreeTypeGlyph : public TGlyph {
 public:
  TPixmapRef Pixels() const override { return _pixmap; }
  float Advance() const override { return _advance; }
  void GetRect(int& x, int& y, int& w, int& h) const override {
    x = _x;
    y = _y;
    w = _w;
    h = _h;
  }

  TPixmapRef _pixmap;
  float _advance = 0.0f;
  int _x = 0, _y = 0, _w = 0, _h = 0;
};

class TFreeTypeFont : public TFont {
 public:
  // A face of the source at the pixel size (counting down to the largest size
  // the face accepts), or null.
  static std::shared_ptr<TFreeTypeFont> Load(const FontSource& src, int size, int style);

  int Style() const override { return _style; }
  int Height() const override { return _height; }
  int CountGlyphs() const override { return static_cast<int>(_glyphs.size()); }
  int CharToGlyph(int ch) const override;
  // Null for an index outside 0..CountGlyphs()−1.
  std::shared_ptr<TGlyph> LoadGlyph(int index) override;

  int ascend() const { return _ascend; }
  int descend() const { return _descend; }
  FT_Face face() const { return _ft_face.get(); }
  // How many glyphs FreeType has rendered for this font.
  int renderCount() const { return renderCount_; }

  // Declared before the face: the face reads this buffer until it is released.
  std::vector<FT_Byte> _buf;
  FaceHandle _ft_face;
  int _style = 0;
  int _height = 0;
  int _ascend = 0;
  int _descend = 0;
  std::vector<std::shared_ptr<TFreeTypeGlyph>> _glyphs;

 private:
  int renderCount_ = 0;
};

class TFreeTypeFontLoader : public TFontLoader {
 public:
  std::shared_ptr<TFont> LoadFont(const FontSource& src, int size, int style) override;
};

// The coverage pixmap of a FreeType bitmap (8-bit gray, or 1-, 2- or 4-bit gray
// levels spread over 0..255), with `border` zero pixels on every side; null when
// the bitmap is empty or in another pixel mode.
TPixmapRef CoveragePixmap(const FT_Bitmap& bitmap, int border);

// Reads the whole stream named by "proto::rest"; empty when it cannot be read.
// Known protocol: "file::path".
std::vector<FT_Byte> ReadStream(const std::string& source);

}  // namespace cellfont
