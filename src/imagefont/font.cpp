#include "imagefont/font.h"

#include <algorithm>

#include "imagefont/freetype_font.h"

namespace cellfont {

PenBox PenBox::Intersect(const PenBox& other) const {
  return {std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
          std::min(bottom, other.bottom)};
}

bool PenBox::Contains(const PenBox& other) const {
  return other.left >= left && other.top >= top && other.right <= right && other.bottom <= bottom;
}

FontLoaderChain::FontLoaderChain(const PenBox& glyphWindow)
    : freeType_(std::make_shared<TFreeTypeFontLoader>(glyphWindow)), head_(freeType_) {}

void FontLoaderChain::ForgetFace() const { freeType_->ForgetFace(); }

const FontFileRead& FontLoaderChain::LastRead() const { return freeType_->lastRead(); }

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
