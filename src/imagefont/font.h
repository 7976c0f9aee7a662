#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "canvas/pixel_box.h"
#include "canvas/pixmap.h"
#include "imagefont/font_file.h"
#include "imagefont/glyph_rendering.h"

namespace cellfont {

// Style bits a font is opened with.
enum FontStyle : int {
  SMOOTHFONT = 4,  // glyphs get a one-pixel border of zero coverage
};

// What a source font is read from. Text of the form "proto::rest" (with "::"
// after the first character) names a stream; anything else is a file path.
// A plain file source is always opened as the file it names, whatever its text.
class FontSource {
 public:
  FontSource(std::string text) : text_(std::move(text)) {}  // NOLINT: implicit from text
  FontSource(const char* text) : text_(text) {}             // NOLINT
  static FontSource File(std::string path) {
    FontSource source(std::move(path));
    source.plainFile_ = true;
    return source;
  }

  const std::string& text() const { return text_; }
  bool IsStream() const {
    return !plainFile_ && text_.find("::") != std::string::npos && text_.find("::") > 0;
  }

 private:
  std::string text_;
  bool plainFile_ = false;
};

// One glyph of a source font: its coverage bitmap, placement and advance.
class TGlyph {
 public:
  virtual ~TGlyph() = default;
  // Coverage pixmap (one byte per pixel), or null when the glyph has no bitmap.
  virtual TPixmapRef Pixels() const = 0;
  virtual float Advance() const = 0;
  // The horizontal advance in whole pixels, rounded to the nearest.
  virtual int RoundedAdvance() const { return static_cast<int>(Advance() + 0.5f); }
  // The bitmap's rectangle relative to the pen, whose y is the top of the line.
  virtual void GetRect(int& x, int& y, int& w, int& h) const = 0;
};

// A font at one pixel size that hands out glyphs by index.
class TFont {
 public:
  virtual ~TFont() = default;
  virtual int Style() const = 0;
  virtual int Height() const = 0;
  virtual int CountGlyphs() const = 0;
  // Glyph index of a character code, or −1 when the font has none.
  virtual int CharToGlyph(int ch) const = 0;
  // The glyph, made on first request; index in 0..CountGlyphs()−1.
  virtual std::shared_ptr<TGlyph> LoadGlyph(int index) = 0;
  // Lets go of the pixels of the glyphs made so far (the next request for one
  // makes it again); which glyphs failed to load is kept.
  virtual void ForgetGlyphPixels() {}
  // The family name from the font's name table; empty when it has none.
  virtual std::string FamilyName() const { return {}; }
  // Whole pixels from the top of the line to the baseline at this size;
  // none where the font does not say.
  virtual std::optional<int> Ascent() const { return std::nullopt; }
  // Whether the font took the pixel size it was asked for, not a smaller one
  // (a bitmap font without a strike of that size).
  virtual bool TookSizeAsAsked() const { return true; }
  // Whether the glyph at `index` was asked for and could not be loaded (it
  // stays empty), and why the last such glyph could not, in the words of the
  // library that loads them; false and empty for a font whose glyphs always load.
  virtual bool GlyphFailedToLoad(int /*index*/) const { return false; }
  virtual std::string LastGlyphLoadFailure() const { return {}; }
};

// A link of the font loader chain.
class TFontLoader {
 public:
  virtual ~TFontLoader() = default;
  // `rendering` says how its glyphs are hinted and rendered, where the loader can choose.
  virtual std::shared_ptr<TFont> LoadFont(const FontSource& src, int size, int style,
                                          const GlyphRendering& rendering) = 0;

  std::shared_ptr<TFontLoader> _succ;
};

// The pixels relative to the pen (whose y is the top of the line) that can land
// on a square canvas of `side` pixels when the pen is anywhere on it, edges
// included: −side..side−1 both ways. A glyph keeps only what lies inside.
constexpr PixelBox CanvasGlyphWindow(int side) { return {-side, -side, side, side}; }
constexpr PixelBox kDefaultGlyphWindow = CanvasGlyphWindow(512);

class TFreeTypeFontLoader;

// The loaders a font is asked from, newest first; the FreeType loader is the
// last link from the start. Each job owns its chain, and with it its FreeType
// library handle, faces and glyph caches: nothing here is shared between threads.
// Whether FreeType starts (a library can be made); when not, `error` says why
// in one line. A run asks once before it measures: every font needs FreeType.
[[nodiscard]] bool FreeTypeStarts(std::string& error);

class FontLoaderChain {
 public:
  // Its FreeType fonts keep of each glyph only what lies in `glyphWindow`.
  explicit FontLoaderChain(const PixelBox& glyphWindow = kDefaultGlyphWindow);
  FontLoaderChain(const FontLoaderChain&) = delete;
  FontLoaderChain& operator=(const FontLoaderChain&) = delete;

  // Puts a loader at the head of the chain, unless it is already linked.
  void Add(const std::shared_ptr<TFontLoader>& loader);
  // Asks each loader from the head on; true with the first font made in
  // `font`. `read` says what reading the source gave (a three-way outcome,
  // see FontFileRead): whether a font that did not load was there to read at all.
  [[nodiscard]] bool Load(const FontSource& src, int size, int style,
                          const GlyphRendering& rendering, std::shared_ptr<TFont>& font,
                          FontFileRead& read) const;
  // Whether the FreeType loader holds a face of the last source: FreeType took
  // the file for a font, whether or not it loaded at the size asked.
  bool HoldsFace() const;
  // The pixel sizes of that face's bitmap strikes, ascending (none for an
  // outline font).
  std::vector<int> StrikeSizes() const;

  const std::shared_ptr<TFontLoader>& head() const { return head_; }

  // Lets go of the face kept for the next size of the same font file; fonts
  // made from it keep it as long as they live.
  void ForgetFace() const;

 private:
  std::shared_ptr<TFreeTypeFontLoader> freeType_;
  std::shared_ptr<TFontLoader> head_;
};

}  // namespace cellfont
