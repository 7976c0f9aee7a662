#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "canvas/canvas.h"
#include "canvas/image.h"
#include "imagefont/font.h"
#include "imagefont/glyph_slots.h"

namespace cellfont {

// A glyph as a drawable image with its rectangle and advance.
class TImageGlyph {
 public:
  TImageRef Pixels() const { return _image; }
  float Advance() const { return _advance; }
  // The source glyph's horizontal advance, rounded to whole pixels.
  int RoundedAdvance() const { return _roundedAdvance; }
  void GetRect(int& x, int& y, int& w, int& h) const {
    x = _x;
    y = _y;
    w = _w;
    h = _h;
  }

  TImageRef _image;
  float _advance = 0.0f;
  int _roundedAdvance = 0;
  int _x = 0, _y = 0, _w = 0, _h = 0;
};

using TImageGlyphRef = std::shared_ptr<TImageGlyph>;

// What text is drawn with: a source font whose glyphs become images on first
// use, or (without a source) the built-in 8 × 16 default font.
class TImageFont {
 public:
  // The image font of a source font, drawn with `style`.
  static std::shared_ptr<TImageFont> FromSource(std::shared_ptr<TFont> source, int style);
  static std::shared_ptr<TImageFont> CreateDefault();

  int Style() const;
  int Height() const;
  int CountGlyphs() const { return static_cast<int>(_glyphs.size()); }
  int CharToGlyph(int ch) const;
  // The source font's family name; empty for the default font.
  std::string FamilyName() const { return _src_font ? _src_font->FamilyName() : std::string(); }
  // The source font's; none for the built-in font, which has no baseline of its own.
  std::optional<int> Ascent() const { return _src_font ? _src_font->Ascent() : std::nullopt; }
  // Whether a source font took the pixel size it was opened at as asked; the
  // default font is no font at any size.
  bool TookSizeAsAsked() const { return _src_font && _src_font->TookSizeAsAsked(); }
  TImageGlyphRef LoadGlyph(int index);
  // Whether the source font's glyph at `index` could not be loaded, and why
  // the last one could not (TFont); never for the default font.
  bool GlyphFailedToLoad(int index) const {
    return _src_font && _src_font->GlyphFailedToLoad(index);
  }
  std::string LastGlyphLoadFailure() const {
    return _src_font ? _src_font->LastGlyphLoadFailure() : std::string();
  }
  // Draws text with its pen starting at (x, y) under the transform (ix, iy, jx, jy).
  void Draw(Canvas& canvas, const std::u16string& text, float x, float y, float ix, float iy,
            float jx, float jy);

  // The most bytes of glyph pixels a font keeps. Measuring takes a glyph's
  // image a few times in a row and seldom again, so a font that would keep
  // more lets go of those it has and starts again: a font whose every glyph
  // is as large as the canvas holds no more than this and the glyph at hand.
  static constexpr size_t kKeptPixelBytes = size_t{32} << 20;
  // The bytes of glyph pixels the font keeps now.
  size_t KeptPixelBytes() const { return keptPixelBytes_; }

  std::shared_ptr<TFont> _src_font;
  GlyphSlots<TImageGlyph> _glyphs;
  int _imageFlags = 0;

 private:
  // Makes room for `bytes` more within kKeptPixelBytes, letting go of the
  // pixels kept so far if need be.
  void KeepPixels(size_t bytes);

  size_t keptPixelBytes_ = 0;
};

using TImageFontRef = std::shared_ptr<TImageFont>;

// The built-in default font: made once, kept to the end of the process.
const TImageFontRef& DefaultImageFont();

// The font of `path` at a pixel size from the first loader of the chain that
// can make it, its glyphs hinted and rendered as `rendering` says, into `font`;
// false when none can. `read` says what reading the source gave.
[[nodiscard]] bool OpenImageFont(const FontLoaderChain& loaders, const FontSource& path, int size,
                                 int style, const GlyphRendering& rendering, TImageFontRef& font,
                                 FontFileRead& read);
// Makes the font the canvas's current one; null makes the default font current.
void UseImageFont(Canvas& canvas, TImageFontRef font);
// Draws text with the canvas's current font at (x, y), after origin and handle.
void DrawString(Canvas& canvas, const std::u16string& text, float x, float y);

}  // namespace cellfont
