#include "imagefont/font.h"

#include <algorithm>

#include "imagefont/font_file.h"
#include "imagefont/freetype_font.h"

namespace cellfont {

FontLoaderChain::FontLoaderChain(const PixelBox& glyphWindow)
    : freeType_(std::make_shared<TFreeTypeFontLoader>(glyphWindow)), head_(freeType_) {}

void FontLoaderChain::ForgetFace() const { freeType_->ForgetFace(); }

const FontFileRead& FontLoaderChain::LastRead() const { return freeType_->lastRead(); }

bool FontLoaderChain::HoldsFace() const { return freeType_->HoldsFace(); }

void FontLoaderChain::Add(const std::shared_ptr<TFontLoader>& loader) {
  // A loader with a successor is already linked; linking it again would cut the chain.
  if (!loader || loader->_succ || loader == head_) return;
  loader->_succ = head_;
  head_ = loader;
}

std::shared_ptr<TFont> FontLoaderChain::Load(const FontSource& src, int size, int style,
                                             const GlyphRendering& rendering) const {
  for (TFontLoader* loader = head_.get(); loader != nullptr; loader = loader->_succ.get()) {
    if (std::shared_ptr<TFont> font = loader->LoadFont(src, size, style, rendering)) return font;
  }
  return nullptr;
}


}  // namespace cellfont
