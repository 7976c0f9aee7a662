#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imagefont/freetype_font.h"
#include "support/test_support.h"

namespace cellfont {
namespace {

using testing::kDejaVuSans;

// A font that only says which loader made it.
class MarkedFont : public TFont {
 public:
  explicit MarkedFont(std::string maker) : maker(std::move(maker)) {}
  int Style() const override { return 0; }
  int Height() const override { return 0; }
  int CountGlyphs() const override { return 0; }
  int CharToGlyph(int) const override { return -1; }
  std::shared_ptr<TGlyph> LoadGlyph(int) override { return nullptr; }
  const std::string maker;
};

// Answers sources starting with its prefix and logs every question.
class PrefixLoader : public TFontLoader {
 public:
  PrefixLoader(std::string name, std::string prefix, std::vector<std::string>& log)
      : name_(std::move(name)), prefix_(std::move(prefix)), log_(log) {}
  std::shared_ptr<TFont> LoadFont(const FontSource& src, int, int, const GlyphRendering&) override {
    log_.push_back(name_);
    if (src.text().rfind(prefix_, 0) != 0) return nullptr;
    return std::make_shared<MarkedFont>(name_);
  }

 private:
  std::string name_;
  std::string prefix_;
  std::vector<std::string>& log_;
};

// Which loader of the chain made the font of `src`; "none" when none did.
std::string MakerOf(const FontLoaderChain& chain, const FontSource& src) {
  std::shared_ptr<TFont> font;
  FontFileRead read;
  if (!chain.Load(src, 16, 0, {}, font, read)) return font ? "a font, yet false" : "none";
  if (!font) return "true, yet no font";
  if (std::dynamic_pointer_cast<TFreeTypeFont>(font)) return "freetype";
  return std::dynamic_pointer_cast<MarkedFont>(font)->maker;
}

TEST(FontLoaderChain, NewestLoaderIsAskedFirstAndFreeTypeLast) {
  FontLoaderChain chain;
  // Before any loader is added the FreeType loader is already on the chain.
  EXPECT_EQ(MakerOf(chain, kDejaVuSans), "freetype");

  std::vector<std::string> log;
  auto first = std::make_shared<PrefixLoader>("first", "mem:", log);
  auto second = std::make_shared<PrefixLoader>("second", "mem:a", log);
  chain.Add(first);
  chain.Add(second);

  EXPECT_EQ(MakerOf(chain, "mem:a"), "second");
  EXPECT_EQ(log, (std::vector<std::string>{"second"}));
  log.clear();
  EXPECT_EQ(MakerOf(chain, "mem:b"), "first");
  EXPECT_EQ(log, (std::vector<std::string>{"second", "first"}));
  log.clear();
  EXPECT_EQ(MakerOf(chain, kDejaVuSans), "freetype");
  EXPECT_EQ(log, (std::vector<std::string>{"second", "first"}));
  log.clear();
  EXPECT_EQ(MakerOf(chain, "/no/such/font.ttf"), "none");
  EXPECT_EQ(log, (std::vector<std::string>{"second", "first"}));

  // A linked loader is not linked again: the chain stays as it was.
  const auto firstSucc = first->_succ;
  chain.Add(first);
  chain.Add(second);
  EXPECT_EQ(first->_succ, firstSucc);
  EXPECT_EQ(second->_succ, first);
  log.clear();
  EXPECT_EQ(MakerOf(chain, "mem:b"), "first");
  EXPECT_EQ(log, (std::vector<std::string>{"second", "first"}));

  // Exactly one FreeType loader, at the end of the chain.
  int freeTypeLoaders = 0;
  EXPECT_EQ(chain.head(), second);
  for (std::shared_ptr<TFontLoader> link = second; link; link = link->_succ) {
    if (std::dynamic_pointer_cast<TFreeTypeFontLoader>(link)) {
      ++freeTypeLoaders;
      EXPECT_EQ(link->_succ, nullptr);
    }
  }
  EXPECT_EQ(freeTypeLoaders, 1);
}

// Each chain is its own: what one test adds never reaches another chain, and a
// chain that is gone leaves nothing behind that a later load could reach.
TEST(FontLoaderChain, LoadersAddedToOneChainStayWithIt) {
  std::vector<std::string> log;
  {
    FontLoaderChain chain;
    chain.Add(std::make_shared<PrefixLoader>("scoped", "mem:", log));
    EXPECT_EQ(MakerOf(chain, "mem:a"), "scoped");
  }
  const FontLoaderChain fresh;
  log.clear();
  EXPECT_EQ(MakerOf(fresh, "mem:a"), "none");
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(MakerOf(fresh, kDejaVuSans), "freetype");
}

// What a run learns of the chain between fonts: what the read gave, and
// to let go of the face kept for the next size.
TEST(FontLoaderChain, TellsWhatTheReadGaveAndForgetsTheKeptFace) {
  const FontLoaderChain chain;
  FontFileRead read;
  const auto load = [&](const std::string& path, int size) {
    std::shared_ptr<TFont> font;
    return chain.Load(path, size, 0, {}, font, read)
               ? std::dynamic_pointer_cast<TFreeTypeFont>(font)
               : nullptr;
  };
  EXPECT_EQ(load("/no/such/font.ttf", 12), nullptr);
  EXPECT_EQ(read.status, FontFileRead::Status::kNotAFontFile);

  const auto first = load(kDejaVuSans, 12);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(read.IsRead());
  const auto second = load(kDejaVuSans, 13);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->face(), first->face());  // kept for the next size
  chain.ForgetFace();
  const auto third = load(kDejaVuSans, 13);
  ASSERT_NE(third, nullptr);
  EXPECT_NE(third->face(), first->face());
}

}  // namespace
}  // namespace cellfont
