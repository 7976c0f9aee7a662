#include "imagefont/font.h"

#include <algorithm>

#include "imagefont/font_file.h"
#include "imagefont/freetype_font.h"

namespace cellfont {

FontLoaderChain::FontLoaderChain(const PixelBox& glyphWindow)
    : freeType_(std::make_shared<TFreeTypeFontLoader>(glyphWindow)), head_(freeType_) {}

void FontLoaderChain::ForgetFace() const { freeType_->ForgetFace(); }

bool FontLoaderChain::HoldsFace() const { return freeType_->HoldsFace(); }

std::vector<int> FontLoaderChain::StrikeSizes() const { return freeType_->KeptStrikeSizes(); }

void FontLoaderChain::Add(const std::shared_ptr<TFontLoader>& loader) {
  // A loader with a successor is already linked; linking it again would cut the chain.
  if (!loader || loader->_succ || loader == head_) return;
  loader->_succ = head_;
  head_ = loader;
}

bool FontLoaderChain::Load(const FontSource& src, int size, int style,
                           const GlyphRendering& rendering, std::shared_ptr<TFont>& font,
                           FontFileRead& read) const {
  for (TFontLoader* loader = head_.get(); loader != nullptr; loader = loader->_succ.get()) {
    font = loader->LoadFont(src, size, style, rendering);
    // The FreeType loader, the last link, is the one that reads files.
    read = loader == freeType_.get() ? freeType_->lastRead() : FontFileRead::Read();
    if (font) return true;
  }
  return false;
}

}  // namespace cellfont
