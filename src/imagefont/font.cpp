#include "imagefont/font.h"

#include "imagefont/freetype_font.h"

namespace cellfont {

namespace {

// The head of the loader chain. The FreeType loader is its first link, so it
// is there before any other loader and stays the last one asked.
std::shared_ptr<TFontLoader>& ChainHead() {
  static std::shared_ptr<TFontLoader> head = std::make_shared<TFreeTypeFontLoader>();
  return head;
}

}  // namespace

void AddFontLoader(const std::shared_ptr<TFontLoader>& loader) {
  std::shared_ptr<TFontLoader>& head = ChainHead();
  // A loader with a successor is already linked; linking it again would cut the chain.
  if (!loader || loader->_succ || loader == head) return;
  loader->_succ = head;
  head = loader;
}

std::shared_ptr<TFont> LoadSourceFont(const FontSource& src, int size, int style) {
  for (TFontLoader* loader = ChainHead().get(); loader != nullptr; loader = loader->_succ.get()) {
    if (std::shared_ptr<TFont> font = loader->LoadFont(src, size, style)) return font;
  }
  return nullptr;
}

}  // namespace cellfont
