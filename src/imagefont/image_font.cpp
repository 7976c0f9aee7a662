/*
 * Draws text with fonts whose glyphs are images, made from a source font on first use or, without
 * one, cut beforehand from a built-in bitmap. DrawString picks the canvas's font and the pen
 * position; Draw then takes each character through CharToGlyph and LoadGlyph, which fills the
 * slots that later calls read. KeepPixels bounds the pixels held by emptying those slots and the
 * source font's together.
 */
#include "imagefont/image_font.h"

#include <algorithm>
#include <utility>

#include "imagefont/default_font.h"

namespace cellfont {
namespace {

constexpr int kDefaultFontLineHeight = 16;
constexpr float kDefaultFontAdvance = 8.0f;
constexpr uint32_t kInk = 0xFFFFFFFFu;  // opaque white
constexpr uint32_t kNoInk = 0x00000000u;

// The default font's glyphs side by side on one RGBA sheet, glyph g at column 8g.
TPixmap MakeDefaultFontSheet() {
  TPixmap sheet(kDefaultFontGlyphCount * kDefaultFontWidth, kDefaultFontHeight, PF_RGBA8888);
  const auto& data = DefaultFontData();
  for (int row = 0; row < kDefaultFontHeight; ++row) {
    for (int glyph = 0; glyph < kDefaultFontGlyphCount; ++glyph) {
      // The data runs row by row across all glyphs, so one glyph's rows lie kDefaultFontGlyphCount
      // bytes apart; bit 0 is the leftmost pixel.
      const uint8_t bits = data[row * kDefaultFontGlyphCount + glyph];
      for (int column = 0; column < kDefaultFontWidth; ++column) {
        const bool set = (bits >> column) & 1;
        sheet.WritePixel(glyph * kDefaultFontWidth + column, row, set ? kInk : kNoInk);
      }
    }
  }
  return sheet;
}

}  // namespace

std::shared_ptr<TImageFont> TImageFont::FromSource(std::shared_ptr<TFont> source, int style) {
  auto font = std::make_shared<TImageFont>();
  // Read before the source is moved from below; a negative count gives a font without glyphs.
  font->_glyphs.resize(std::max(0, source->CountGlyphs()));
  font->_imageFlags = (style & SMOOTHFONT) ? IMAGE_FILTERED | IMAGE_MIPMAPPED : 0;
  font->_src_font = std::move(source);
  return font;
}

std::shared_ptr<TImageFont> TImageFont::CreateDefault() {
  auto font = std::make_shared<TImageFont>();
  font->_glyphs.resize(kDefaultFontGlyphCount);
  const TPixmap sheet = MakeDefaultFontSheet();
  for (int index = 0; index < kDefaultFontGlyphCount; ++index) {
    auto glyph = std::make_shared<TImageGlyph>();
    glyph->_advance = kDefaultFontAdvance;
    glyph->_roundedAdvance = static_cast<int>(kDefaultFontAdvance);
    glyph->_w = kDefaultFontWidth;
    glyph->_h = kDefaultFontHeight;
    glyph->_image = TImage::Load(
        sheet.Window(index * kDefaultFontWidth, 0, kDefaultFontWidth, kDefaultFontHeight), 0, 0, 0,
        0);
    // Textures made now: the default font is shared by every job, so nothing
    // of it may be filled in lazily later.
    glyph->_image->Frame(0);
    font->_glyphs[index] = std::move(glyph);
  }
  return font;
}

int TImageFont::Style() const { return _src_font ? _src_font->Style() : 0; }

int TImageFont::Height() const { return _src_font ? _src_font->Height() : kDefaultFontLineHeight; }

int TImageFont::CharToGlyph(int ch) const {
  if (_src_font) return _src_font->CharToGlyph(ch);
  const int index = ch - kDefaultFontFirstCode;
  return index >= 0 && index < kDefaultFontGlyphCount ? index : -1;
}

TImageGlyphRef TImageFont::LoadGlyph(int index) {
  if (index < 0 || index >= CountGlyphs()) return nullptr;
  // A glyph that could not be made is kept too, as an entry without an image, so the source is not
  // asked for it again.
  if (const TImageGlyphRef& kept = _glyphs[static_cast<size_t>(index)]) return kept;
  auto glyph = std::make_shared<TImageGlyph>();
  // A glyph the source cannot make stays empty; one it had no memory for
  // throws and is asked for again next time.
  if (const std::shared_ptr<TGlyph> source = _src_font ? _src_font->LoadGlyph(index) : nullptr) {
    glyph->_advance = source->Advance();
    glyph->_roundedAdvance = source->RoundedAdvance();
    source->GetRect(glyph->_x, glyph->_y, glyph->_w, glyph->_h);
    if (TPixmapRef pixels = source->Pixels()) {
      // Counted before the new glyph enters its slot, so a clearing cannot drop it; `pixels` holds
      // its bytes meanwhile.
      KeepPixels(static_cast<size_t>(pixels->pitch()) * static_cast<size_t>(pixels->height()));
      // Shared with the source glyph, which draws nothing itself.
      glyph->_image = TImage::Load(std::move(pixels), _imageFlags, 0, 0, 0);
    }
  }
  // Taken anew: keeping pixels may have emptied slots.
  _glyphs[static_cast<size_t>(index)] = glyph;
  return glyph;
}

void TImageFont::KeepPixels(size_t bytes) {
  // With 30 MiB kept, a glyph of 5 MiB would make 35, over the limit of 32: all are let go and the
  // count restarts at 5. A single glyph over the limit is still kept when the count is zero. A
  // count above zero also means that a source font exists, as only its pixels are counted.
  if (keptPixelBytes_ > 0 && keptPixelBytes_ + bytes > kKeptPixelBytes) {
    _glyphs.EmptyWhere([](const TImageGlyph& glyph) { return glyph._image != nullptr; });
    // The source's glyphs share these pixels, so emptying the slots here alone would free nothing.
    _src_font->ForgetGlyphPixels();
    keptPixelBytes_ = 0;
  }
  keptPixelBytes_ += bytes;
}

void TImageFont::Draw(Canvas& canvas, const std::u16string& text, float x, float y, float ix,
                      float iy, float jx, float jy) {
  float px = x;
  float py = y;
  for (const char16_t ch : text) {
    const int index = CharToGlyph(ch);
    // A character without a glyph is skipped and does not move the pen.
    if (index < 0 || index >= CountGlyphs()) continue;
    // Never null after the check above. The reference keeps the glyph alive even if its slot is
    // emptied.
    const TImageGlyphRef glyph = LoadGlyph(index);
    if (glyph->_image) {
      if (const TImageFrame* frame = glyph->_image->Frame(0)) {
        const auto w = static_cast<float>(glyph->_image->width());
        const auto h = static_cast<float>(glyph->_image->height());
        // The glyph's offset goes through the transform too: with the pen at (10, 20), ix = jy =
        // 2, iy = jx = 0 and an offset of (1, 3), the image lands at (12, 26).
        const float tx = px + glyph->_x * ix + glyph->_y * iy;
        const float ty = py + glyph->_x * jx + glyph->_y * jy;
        frame->Draw(canvas, 0, 0, w, h, tx, ty, 0, 0, w, h);
      }
    }
    // The pen moves by the unrounded advance, so rounding errors do not add up along the text.
    px += glyph->_advance * ix;
    py += glyph->_advance * jx;
  }
}

const TImageFontRef& DefaultImageFont() {
  static const TImageFontRef font = TImageFont::CreateDefault();
  return font;
}

bool OpenImageFont(const FontLoaderChain& loaders, const FontSource& path, int size, int style,
                   const GlyphRendering& rendering, TImageFontRef& font, FontFileRead& read) {
  std::shared_ptr<TFont> source;
  // On failure `font` keeps what it held.
  if (!loaders.Load(path, size, style, rendering, source, read)) return false;
  font = TImageFont::FromSource(std::move(source), style);
  return true;
}

void UseImageFont(Canvas& canvas, TImageFontRef font) {
  canvas.state().image_font = font ? std::move(font) : DefaultImageFont();
}

void DrawString(Canvas& canvas, const std::u16string& text, float x, float y) {
  const TDrawingState& state = canvas.state();
  // Held for the draw, whatever the state's reference does meanwhile.
  const TImageFontRef font = state.image_font ? state.image_font : DefaultImageFont();
  // The handle is transformed but the origin is not: x = 100, origin_x = 5, handle_x = 10,
  // tform_ix = 2 and handle_y = 0 give 125.
  const float px =
      x + state.origin_x + state.handle_x * state.tform_ix + state.handle_y * state.tform_iy;
  const float py =
      y + state.origin_y + state.handle_x * state.tform_jx + state.handle_y * state.tform_jy;
  font->Draw(canvas, text, px, py, state.tform_ix, state.tform_iy, state.tform_jx, state.tform_jy);
}

}  // namespace cellfont
