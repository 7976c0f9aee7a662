// An image font asked for a glyph index outside its glyphs (as for a character
// it does not map: CharToGlyph gives −1) gives no glyph, as its source fonts do.

#include <gtest/gtest.h>

#include <memory>

#include "imagefont/freetype_font.h"
#include "imagefont/image_font.h"
#include "support/test_support.h"

namespace cellfont {
namespace {

// An image font over a FreeType font, made as TImageFont::Load makes one.
std::shared_ptr<TImageFont> ImageFontOver(std::shared_ptr<TFont> source) {
  auto font = std::make_shared<TImageFont>();
  font->_glyphs.resize(static_cast<size_t>(source->CountGlyphs()));
  font->_src_font = std::move(source);
  return font;
}

TEST(ImageFontGlyphIndex, OutsideTheGlyphsGivesNoGlyph) {
  TFreeTypeFontLoader loader;
  const auto sourced = ImageFontOver(loader.LoadFont(testing::kDejaVuSans, 16, SMOOTHFONT));
  const auto builtIn = TImageFont::CreateDefault();
  for (const auto& font : {sourced, builtIn}) {
    ASSERT_NE(font, nullptr);
    SCOPED_TRACE(font->_src_font ? "FreeType font" : "default font");
    // U+FFFF is mapped by neither font.
    ASSERT_EQ(font->CharToGlyph(0xFFFF), -1);
    EXPECT_EQ(font->LoadGlyph(font->CharToGlyph(0xFFFF)), nullptr);
    EXPECT_EQ(font->LoadGlyph(-2), nullptr);
    EXPECT_EQ(font->LoadGlyph(font->CountGlyphs()), nullptr);
    EXPECT_EQ(font->LoadGlyph(font->CountGlyphs() + 1000), nullptr);
    // Glyphs inside still come, made once.
    const int index = font->CharToGlyph('A');
    ASSERT_GE(index, 0);
    const auto glyph = font->LoadGlyph(index);
    ASSERT_NE(glyph, nullptr);
    EXPECT_NE(glyph->Pixels(), nullptr);
    EXPECT_EQ(font->LoadGlyph(index), glyph);
  }
}

}  // namespace
}  // namespace cellfont
