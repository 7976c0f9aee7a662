#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "imagefont/font.h"
#include "imagefont/font_file.h"
#include "imagefont/freetype_library.h"
#include "imagefont/glyph_rendering.h"
#include "imagefont/glyph_slots.h"

// After ft2build.h (freetype_library.h), which says where FreeType's headers are.
#include FT_SIZES_H

namespace cellfont {

struct FaceDeleter {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using FaceHandle = std::unique_ptr<std::remove_pointer_t<FT_Face>, FaceDeleter>;

struct SizeDeleter {
  void operator()(FT_Size size) const { FT_Done_Size(size); }
};
using SizeHandle = std::unique_ptr<std::remove_pointer_t<FT_Size>, SizeDeleter>;

// The flags glyphs are loaded with, unrendered: the hinting's, aimed at the
// monochrome target for a mono rendering. The default rendering's are the
// auto-hinter's.
FT_Int32 GlyphLoadFlags(const GlyphRendering& rendering);
// The render mode that goes with them.
FT_Render_Mode GlyphRenderMode(const GlyphRendering& rendering);

// Reads a source (a plain file or a "proto::rest" stream) whole into `bytes`.
FontFileRead ReadFontSource(const FontSource& src, FontBytes& bytes);

// A face with the bytes it reads, keeping both its library and its bytes alive.
class TFreeTypeFace {
 public:
  // The face of bytes read before, which it keeps; null when they are no font.
  static std::shared_ptr<TFreeTypeFace> FromBytes(const FreeTypeLibraryRef& library,
                                                  std::shared_ptr<const FontBytes> bytes);

  FT_Face get() const { return face_.get(); }
  const TFreeTypeLibrary& library() const { return *library_; }
  const FontBytes& bytes() const { return *bytes_; }
  // The face's glyph index of the character (FreeType's, 0 when it has none).
  // The first codes are looked up once and remembered: every size of a font
  // asks for each of them several times.
  FT_UInt CharIndex(FT_ULong code) const;

 private:
  TFreeTypeFace() = default;
  static constexpr FT_ULong kRememberedCodes = 256;
  static constexpr FT_UInt kNotLookedUp = ~FT_UInt{0};
  mutable std::vector<FT_UInt> charIndexes_;
  // In order of need: the library outlives the bytes, the bytes outlive the face.
  FreeTypeLibraryRef library_;
  std::shared_ptr<const FontBytes> bytes_;
  FaceHandle face_;
};

using FreeTypeFaceRef = std::shared_ptr<TFreeTypeFace>;

class TFreeTypeGlyph : public TGlyph {
 public:
  TPixmapRef Pixels() const override { return _pixmap; }
  float Advance() const override { return _advance; }
  int RoundedAdvance() const override { return _roundedAdvance; }
  void GetRect(int& x, int& y, int& w, int& h) const override {
    x = _x;
    y = _y;
    w = _w;
    h = _h;
  }

  TPixmapRef _pixmap;
  float _advance = 0.0f;
  int _roundedAdvance = 0;
  int _x = 0, _y = 0, _w = 0, _h = 0;
};

// One pixel size of a face. Fonts of several sizes can share a face: each has a
// size object of its own, made current before each of its glyphs is loaded.
class TFreeTypeFont : public TFont {
 public:
  // A font of an opened face at the pixel size (counting down to the largest
  // size the face accepts); null when no size is taken.
  static std::shared_ptr<TFreeTypeFont> Load(const FreeTypeFaceRef& face, int size, int style,
                                             const PixelBox& window = kDefaultGlyphWindow,
                                             const GlyphRendering& rendering = {});

  int Style() const override { return _style; }
  int Height() const override { return _height; }
  int CountGlyphs() const override { return static_cast<int>(_glyphs.size()); }
  int CharToGlyph(int ch) const override;
  // Null for an index outside 0..CountGlyphs()−1.
  std::shared_ptr<TGlyph> LoadGlyph(int index) override;
  void ForgetGlyphPixels() override;
  std::string FamilyName() const override;
  std::optional<int> Ascent() const override { return ascent_; }
  bool TookSizeAsAsked() const override { return tookSizeAsAsked_; }
  bool GlyphFailedToLoad(int index) const override { return failedGlyphs_.contains(index); }
  std::string LastGlyphLoadFailure() const override { return lastLoadFailure_; }

  FT_Face face() const { return face_->get(); }
  // This font's size: the metrics and pixel size it took.
  const FT_Size_Metrics& sizeMetrics() const { return size_->metrics; }
  // The bytes the face reads.
  const FontBytes& bytes() const { return face_->bytes(); }
  const GlyphRendering& rendering() const { return rendering_; }
  int _style = 0;
  int _height = 0;
  GlyphSlots<TFreeTypeGlyph> _glyphs;

 private:
  TFreeTypeFont(FreeTypeFaceRef face, SizeHandle size, const PixelBox& window,
                const GlyphRendering& rendering)
      : face_(std::move(face)), size_(std::move(size)), window_(window), rendering_(rendering) {}
  // Fills the glyph from the loaded slot; false when FreeType would fail to render it.
  bool TakeSlot(TFreeTypeGlyph& glyph);

  // Declared before the size: a size goes before its face.
  FreeTypeFaceRef face_;
  SizeHandle size_;
  PixelBox window_;
  GlyphRendering rendering_;
  int ascent_ = 0;  // whole pixels from the top of the line to the baseline
  bool tookSizeAsAsked_ = false;
  std::set<int> failedGlyphs_;   // the glyphs FreeType would not load
  std::string lastLoadFailure_;  // why the last of them would not load
};

// Makes FreeType fonts. It keeps the face it opened last and makes the next
// font of the same source from it, so the sizes of one font file share one
// face; ForgetFace() lets it go. Each loader has a FreeType library of its own,
// which the fonts it made keep alive, and one buffer for a file's bytes, which
// it reads the next file into once no face reads it any more: font after font,
// reading allocates only when a file is larger than any before.
class TFreeTypeFontLoader : public TFontLoader {
 public:
  explicit TFreeTypeFontLoader(const PixelBox& window = kDefaultGlyphWindow);

  std::shared_ptr<TFont> LoadFont(const FontSource& src, int size, int style,
                                  const GlyphRendering& rendering) override;
  // Drops the kept face; fonts made from it keep it as long as they live.
  void ForgetFace();

  // What the last source read gave: after a load that gave no font, kRead
  // means FreeType took the bytes for no font, kNotAFontFile that there was no
  // font file to read, and kSystemError that the system failed to read it.
  const FontFileRead& lastRead() const { return lastRead_; }
  // Whether FreeType took the last source read for a font, whatever sizes it takes.
  bool HoldsFace() const { return keptFace_ != nullptr; }
  // The pixel sizes of the kept face's bitmap strikes, ascending; none for a
  // face without strikes or when none is kept.
  std::vector<int> KeptStrikeSizes() const;
  // Null while FreeType cannot be initialised (the next load tries again).
  const FreeTypeLibraryRef& library();

 private:
  FreeTypeFaceRef FaceFor(const FontSource& src);
  // The byte buffer when no face reads it any more, else a new one.
  const std::shared_ptr<FontBytes>& FreeBytes();

  FreeTypeLibraryRef library_;
  PixelBox window_;
  std::shared_ptr<FontBytes> bytes_;
  FontFileRead lastRead_;
  FreeTypeFaceRef keptFace_;
  std::string keptText_;
  bool keptIsStream_ = false;
};

}  // namespace cellfont
