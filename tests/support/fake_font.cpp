/*
 * Serves glyphs built from lists of dots through the font interfaces, with no font file behind
 * them. A registered loader compares the requested path, asks the maker for the shapes at the
 * requested size and turns each shape into a glyph while the font is constructed. Later lookups
 * only hand out those shared glyphs.
 */
#include "support/fake_font.h"

#include <algorithm>

namespace cellfont::testing {

namespace {

class FakeGlyph : public TGlyph {
 public:
  explicit FakeGlyph(const FakeGlyphShape& shape) : advance_(shape.advance) {
    if (shape.dots.empty()) return;
    // The pixmap starts at the pen, or further left and up for dots there.
    int right = 0, bottom = 0;
    // The box always touches the pen, since all four edges start at 0. Dots at x = 2 and x = 4
    // give left 0 and width 5; a single dot at x = -1 gives left -1, right 0 and width 1.
    for (const Dot& dot : shape.dots) {
      left_ = std::min(left_, dot.x);
      top_ = std::min(top_, dot.y);
      right = std::max(right, dot.x + 1);
      bottom = std::max(bottom, dot.y + 1);
    }
    pixmap_ = std::make_shared<TPixmap>(right - left_, bottom - top_, PF_A8);
    for (const Dot& dot : shape.dots) {
      pixmap_->WritePixel(dot.x - left_, dot.y - top_, static_cast<uint32_t>(dot.coverage) << 24);
    }
  }
  TPixmapRef Pixels() const override { return pixmap_; }
  float Advance() const override { return advance_; }
  void GetRect(int& x, int& y, int& w, int& h) const override {
    x = left_;
    y = top_;
    w = pixmap_ ? pixmap_->width() : 0;
    h = pixmap_ ? pixmap_->height() : 0;
  }

 private:
  TPixmapRef pixmap_;
  int left_ = 0, top_ = 0;
  float advance_;
};

class FakeFont : public TFont {
 public:
  explicit FakeFont(const FakeGlyphs& glyphs) {
    // The map runs in ascending code order and both vectors grow together, so codes 65 and 72
    // become glyphs 0 and 1.
    for (const auto& [code, shape] : glyphs) {
      codes_.push_back(code);
      glyphs_.push_back(std::make_shared<FakeGlyph>(shape));
    }
  }
  int Style() const override { return SMOOTHFONT; }
  int Height() const override { return 16; }
  int CountGlyphs() const override { return static_cast<int>(glyphs_.size()); }
  int CharToGlyph(int ch) const override {
    const auto found = std::find(codes_.begin(), codes_.end(), ch);
    return found == codes_.end() ? -1 : static_cast<int>(found - codes_.begin());
  }
  // An index of -1, CharToGlyph's answer for an unknown code, makes at() throw std::out_of_range.
  std::shared_ptr<TGlyph> LoadGlyph(int index) override { return glyphs_.at(index); }

 private:
  std::vector<int> codes_;
  std::vector<std::shared_ptr<TGlyph>> glyphs_;
};

// Answers one path, in front of the loaders added before it.
class FakeFontLoader : public TFontLoader {
 public:
  FakeFontLoader(std::string path, FakeFontMaker maker, std::vector<std::weak_ptr<TFont>>* made)
      : path_(std::move(path)), maker_(std::move(maker)), made_(made) {}
  std::shared_ptr<TFont> LoadFont(const FontSource& src, int size, int,
                                  const GlyphRendering&) override {
    if (src.text() != path_) return nullptr;
    auto font = std::make_shared<FakeFont>(maker_(size));
    // The weak reference does not keep the font alive, so a test can see when its last owner lets
    // go. The vector must outlive the loader's use.
    if (made_ != nullptr) made_->push_back(font);
    return font;
  }

 private:
  std::string path_;
  FakeFontMaker maker_;
  std::vector<std::weak_ptr<TFont>>* made_;
};

}  // namespace

void RegisterFakeFont(FontLoaderChain& loaders, const std::string& path, FakeFontMaker maker,
                      std::vector<std::weak_ptr<TFont>>* made) {
  loaders.Add(std::make_shared<FakeFontLoader>(path, std::move(maker), made));
}

std::vector<Dot> Block(int x, int y, int w, int h, int coverage) {
  std::vector<Dot> dots;
  for (int j = y; j < y + h; ++j) {
    for (int i = x; i < x + w; ++i) dots.push_back({i, j, coverage});
  }
  return dots;
}

}  // namespace cellfont::testing
