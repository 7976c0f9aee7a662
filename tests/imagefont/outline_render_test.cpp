// The outline rendering of a glyph's part, through the fonts that use it: a
// glyph keeps only the part of its bitmap that can land on the canvas, and
// renders no more than that: every pixel it keeps is the pixel FreeType renders
// for the whole glyph, overlapping contours and FreeType's reach included.

#include "imagefont/outline_render.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "canvas/canvas.h"
#include "imagefont/freetype_font.h"
#include "imagefont/image_font.h"
#include "support/freetype_reference.h"
#include "support/test_support.h"

#include FT_OUTLINE_H

namespace cellfont {
namespace {

using testing::ExpectGlyphAsFreeType;
using testing::FixturePath;
using testing::kDejaVuSans;
using testing::ReferenceFace;
using testing::ReferenceGlyph;

// ProggyTiny's glyphs about 600 px tall, sheared, shifted past every edge of a
// 512 px canvas's reach; every third with overlapping contours.
const std::string kLargeGlyphs = FixturePath("large_glyphs.ttf").string();
// 4000 × 4000-unit squares at 16 units an em: 3000 to 4500 px.
const std::string kHugeGlyphs = FixturePath("huge_glyphs.ttf").string();
const std::string kStrikes = FixturePath("strikes.otb").string();

std::shared_ptr<TFreeTypeFont> LoadThrough(TFreeTypeFontLoader& loader, const std::string& path,
                                           int size, int style,
                                           const GlyphRendering& rendering = {}) {
  auto font =
      std::dynamic_pointer_cast<TFreeTypeFont>(loader.LoadFont(path, size, style, rendering));
  EXPECT_NE(font, nullptr) << path << " at " << size;
  return font;
}

// Glyphs of codes 32..176.
std::vector<int> GlyphsOfCodes(const TFont& font, int first = 32, int last = 176) {
  std::vector<int> indices;
  for (int code = first; code <= last; ++code) {
    if (const int index = font.CharToGlyph(code); index >= 0) indices.push_back(index);
  }
  return indices;
}

// How the glyphs FreeType renders whole meet the window.
struct Crossings {
  int left = 0, top = 0, right = 0, bottom = 0, outside = 0, overlapping = 0;
};

void CountCrossings(const ReferenceGlyph& ref, int ascend, const PixelBox& window, bool overlapping,
                    Crossings& crossings) {
  if (ref.error != 0 || ref.width == 0) return;
  const PixelBox whole{ref.left, ascend - ref.top, ref.left + ref.width,
                       ascend - ref.top + ref.rows};
  if (whole.Intersect(window).empty()) ++crossings.outside;
  if (whole.left < window.left) ++crossings.left;
  if (whole.top < window.top) ++crossings.top;
  if (whole.right > window.right) ++crossings.right;
  if (whole.bottom > window.bottom) ++crossings.bottom;
  if (overlapping && !window.Contains(whole)) ++crossings.overlapping;
}

// Whether FreeType marks the glyph's outline as having overlapping contours.
bool HasOverlapFlag(const ReferenceFace& ref, FT_UInt glyph) {
  return FT_Load_Glyph(ref.face(), glyph, FT_LOAD_FORCE_AUTOHINT) == 0 &&
         ref.face()->glyph->format == FT_GLYPH_FORMAT_OUTLINE &&
         (ref.face()->glyph->outline.flags & FT_OUTLINE_OVERLAP) != 0;
}

// Every glyph of codes 32..176 at sizes 12..18 (bitmap strikes: the strike each
// size takes) smooth as the program opens them, and at two sizes plain, against
// FreeType's whole rendering, both hinted and rendered as `rendering` says.
Crossings ExpectEveryGlyphAsFreeTypeWithin(const std::string& path, const PixelBox& window,
                                           const GlyphRendering& rendering = {}) {
  Crossings crossings;
  for (const bool smooth : {false, true}) {
    TFreeTypeFontLoader loader(window);
    for (const int size : smooth ? std::vector{12, 13, 14, 15, 16, 17, 18} : std::vector{13, 18}) {
      SCOPED_TRACE(path + " at " + std::to_string(size) + (smooth ? " smooth" : ""));
      const auto font = LoadThrough(loader, path, size, smooth ? SMOOTHFONT : 0, rendering);
      if (!font) return crossings;
      const ReferenceFace ref(path, ReferenceFace::LargestAcceptedSize(path, size), rendering);
      for (const int index : GlyphsOfCodes(*font)) {
        SCOPED_TRACE("glyph " + std::to_string(index));
        const auto glyph = static_cast<FT_UInt>(index + 1);
        const ReferenceGlyph expected = ref.TryLoad(glyph);
        EXPECT_EQ(expected.error, 0);
        if (smooth) {
          CountCrossings(expected, ref.ascend(), window, HasOverlapFlag(ref, glyph), crossings);
        }
        ExpectGlyphAsFreeType(*font->LoadGlyph(index), expected, ref.ascend(), smooth, window);
        if (::testing::Test::HasFatalFailure()) return crossings;
      }
    }
  }
  return crossings;
}

TEST(GlyphWindow, LargeGlyphsKeepFreeTypesPixelsInsideTheCanvasReach) {
  const Crossings crossings = ExpectEveryGlyphAsFreeTypeWithin(kLargeGlyphs, kDefaultGlyphWindow);
  // The fixture crosses every edge, both ways of rendering, and lies wholly outside.
  EXPECT_GT(crossings.left, 0);
  EXPECT_GT(crossings.top, 0);
  EXPECT_GT(crossings.right, 0);
  EXPECT_GT(crossings.bottom, 0);
  EXPECT_GT(crossings.outside, 0);
  EXPECT_GT(crossings.overlapping, 0);
}

// Small windows cut ordinary glyphs and bitmap strikes through their middles.
TEST(GlyphWindow, SmallWindowsKeepFreeTypesPixelsInside) {
  const struct {
    std::string path;
    PixelBox window;
  } cases[] = {
      {kDejaVuSans, {-2, -3, 5, 9}},
      {kDejaVuSans, {3, 4, 12, 14}},
      {kDejaVuSans, {0, 0, 1, 30}},
      {kDejaVuSans, CanvasGlyphWindow(6)},
      {kStrikes, {1, 2, 4, 9}},
      {kStrikes, {-1, 5, 3, 20}},
      {kLargeGlyphs, {-40, -300, 200, 100}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " in " + std::to_string(c.window.left) + "," +
                 std::to_string(c.window.top) + ".." + std::to_string(c.window.right) + "," +
                 std::to_string(c.window.bottom));
    const Crossings crossings = ExpectEveryGlyphAsFreeTypeWithin(c.path, c.window);
    EXPECT_GT(crossings.left + crossings.top + crossings.right + crossings.bottom, 0);
  }
}

// Every hinting, antialiased and monochrome, on fonts with TrueType
// instructions, CFF outlines, bitmap strikes and glyphs larger than the
// window: whole or cut, each glyph is FreeType's own rendering with the same
// flags (the monochrome one bit for bit).
TEST(GlyphWindow, EveryRenderingKeepsFreeTypesPixels) {
  const std::string liberation = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";
  const std::string cantarell = "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf";
  const GlyphRendering renderings[] = {
      {Hinting::kNative, false}, {Hinting::kLight, false}, {Hinting::kNone, false},
      {Hinting::kAuto, true},    {Hinting::kNative, true}, {Hinting::kNone, true},
  };
  const struct {
    std::string path;
    PixelBox window;
  } cases[] = {
      {kDejaVuSans, kDefaultGlyphWindow},  {liberation, kDefaultGlyphWindow},
      {cantarell, kDefaultGlyphWindow},    {kStrikes, kDefaultGlyphWindow},
      {kLargeGlyphs, kDefaultGlyphWindow}, {liberation, {-2, -3, 5, 9}},
  };
  for (const GlyphRendering& rendering : renderings) {
    for (const auto& c : cases) {
      // The antialiased part of a large glyph is made alike whatever the hinting.
      if (c.path == kLargeGlyphs && !rendering.mono) continue;
      SCOPED_TRACE(c.path + " hinting " + std::string(HintingName(rendering.hinting)) +
                   (rendering.mono ? " mono" : "") + " window " + std::to_string(c.window.left));
      ExpectEveryGlyphAsFreeTypeWithin(c.path, c.window, rendering);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

// Bars from the origin that end 32750 px away at 131 px and 33000 px away at
// 132 px: FreeType renders the first and refuses the second, and so do the
// fonts, clipped as they are.
// The monochrome rasteriser renders a glyph this large in part (its whole
// bitmap of bits would be too large), and keeps FreeType's pixels still.
TEST(GlyphWindow, GlyphsBeyondFreeTypesReachFailAsTheyDoWhole) {
  for (const bool mono : {false, true}) {
    const GlyphRendering rendering{.hinting = Hinting::kAuto, .mono = mono};
    int failures = 0, rendered = 0;
    for (const int size : {130, 131, 132, 133}) {
      TFreeTypeFontLoader loader;
      const auto font = LoadThrough(loader, kHugeGlyphs, size, SMOOTHFONT, rendering);
      ASSERT_NE(font, nullptr);
      const ReferenceFace ref(kHugeGlyphs, size, rendering);
      for (const int index : GlyphsOfCodes(*font, 177, 180)) {
        SCOPED_TRACE("size " + std::to_string(size) + " glyph " + std::to_string(index) +
                     (mono ? " mono" : ""));
        const ReferenceGlyph expected = ref.TryLoad(static_cast<FT_UInt>(index + 1));
        (expected.error == 0 ? rendered : failures) += 1;
        ExpectGlyphAsFreeType(*font->LoadGlyph(index), expected, ref.ascend(), true);
      }
    }
    EXPECT_EQ(rendered, 8);
    EXPECT_EQ(failures, 8);
  }
}

// A canvas shows the same pixels of a clipped font as of the same font kept
// whole, wherever the pen is on it.
TEST(GlyphWindow, CanvasShowsTheSamePixelsOfClippedAndWholeGlyphs) {
  Canvas canvas(512, 512, 60, OpenHeadlessDisplay());
  canvas.SetBlendMode(ALPHABLEND);
  TFreeTypeFontLoader clippedLoader;
  TFreeTypeFontLoader wholeLoader(CanvasGlyphWindow(1 << 20));
  const auto imageFont = [](std::shared_ptr<TFont> source) {
    auto font = std::make_shared<TImageFont>();
    font->_glyphs.resize(static_cast<size_t>(source->CountGlyphs()));
    font->_imageFlags = IMAGE_FILTERED | IMAGE_MIPMAPPED;  // as a smooth font is opened
    font->_src_font = std::move(source);
    return font;
  };
  const auto clipped = imageFont(LoadThrough(clippedLoader, kLargeGlyphs, 18, SMOOTHFONT));
  const auto whole = imageFont(LoadThrough(wholeLoader, kLargeGlyphs, 18, SMOOTHFONT));
  const auto drawn = [&](TImageFont& font, char16_t code, float x, float y) {
    canvas.SetColor(0, 0, 0);
    canvas.FillRect(0, 0, 512, 512);
    canvas.SetColor(255, 255, 255);
    font.Draw(canvas, std::u16string(1, code), x, y, 1, 0, 0, 1);
    const TPixmapRef shown = canvas.ReadBack(0, 0, 512, 512);
    std::vector<uint8_t> bytes;
    for (int row = 0; row < shown->height(); ++row) {
      bytes.insert(bytes.end(), shown->Row(row), shown->Row(row) + 4 * shown->width());
    }
    return bytes;
  };
  int differentGlyphs = 0;
  for (char16_t code = 33; code <= 52; ++code) {
    const int index = clipped->CharToGlyph(code);
    ASSERT_GE(index, 0);
    int x, y, w, h, wx, wy, ww, wh;
    clipped->LoadGlyph(index)->GetRect(x, y, w, h);
    whole->LoadGlyph(index)->GetRect(wx, wy, ww, wh);
    if (std::vector{x, y, w, h} != std::vector{wx, wy, ww, wh}) ++differentGlyphs;
    for (const auto& [penX, penY] : {std::pair{0.0f, 0.0f},
                                     {512.0f, 512.0f},
                                     {512.0f, 0.0f},
                                     {0.0f, 512.0f},
                                     {200.0f, 300.0f}}) {
      SCOPED_TRACE("code " + std::to_string(code) + " pen " + std::to_string(penX) + "," +
                   std::to_string(penY));
      ASSERT_EQ(drawn(*clipped, code, penX, penY), drawn(*whole, code, penX, penY));
    }
  }
  EXPECT_GT(differentGlyphs, 5);  // clipping was put to the test
}

// Loads every glyph of codes 32..176 of the huge font at sizes 12..18, each
// size's font alive until the next one is made, as the program does; ends the
// process with 0 when each kept just the canvas's reach, as FreeType renders it.
[[noreturn]] void LoadEveryHugeGlyph() {
  TFreeTypeFontLoader loader;
  std::shared_ptr<TFreeTypeFont> previous;
  for (int size = 12; size <= 18; ++size) {
    const auto font = LoadThrough(loader, kHugeGlyphs, size, SMOOTHFONT);
    if (!font) std::exit(2);
    for (const int index : GlyphsOfCodes(*font)) {
      const auto glyph = font->LoadGlyph(index);
      int x, y, w, h;
      glyph->GetRect(x, y, w, h);
      // The square covers the whole reach, −512..511 each way, inside its zero border.
      EXPECT_EQ((std::vector{x, y, w, h}), (std::vector{-513, -513, 1026, 1026}));
      const TPixmapRef pixmap = glyph->Pixels();
      if (!pixmap) std::exit(3);
      EXPECT_EQ(pixmap->Row(1)[1], 255);
      EXPECT_EQ(pixmap->Row(512)[700], 255);
      EXPECT_EQ(pixmap->Row(1024)[1024], 255);
      EXPECT_EQ(pixmap->Row(0)[5], 0);
      EXPECT_EQ(pixmap->Row(1025)[1025], 0);
    }
    previous = font;
  }
  std::exit(::testing::Test::HasFailure() ? 1 : 0);
}

#if !defined(CELLFONT_UNDER_SANITIZERS)
// Bounds the address space to what the process has and `room` more.
void BoundAddressSpace(rlim_t room) {
  long pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  const rlim_t limit =
      static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + room;
  const rlimit bound{limit, limit};
  if (setrlimit(RLIMIT_AS, &bound) != 0) std::exit(4);
}
#endif

// Whole bitmaps of the huge font would take gigabytes; kept to the canvas's
// reach, two sizes of 145 glyphs take about 300 MB. A sanitizer needs a vast
// address space of its own, so there only the glyphs are checked.
TEST(GlyphWindowDeathTest, HugeGlyphsFitAMemoryBound) {
#if defined(CELLFONT_UNDER_SANITIZERS)
  EXPECT_EXIT(LoadEveryHugeGlyph(), ::testing::ExitedWithCode(0), "");
#else
  EXPECT_EXIT((BoundAddressSpace(rlim_t{600} << 20), LoadEveryHugeGlyph()),
              ::testing::ExitedWithCode(0), "");
#endif
}

}  // namespace
}  // namespace cellfont
