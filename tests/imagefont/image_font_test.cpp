/*
 * Draws text through an image font on a headless canvas, reads the pixels back as a Coverage and
 * compares it with a picture worked out separately. That picture comes from the written-down rows
 * of "A", from glyphs that ReferenceFace renders with FreeType itself, or from the constant block
 * of TestFont. A drawing test opens a font, hands it to UseImageFont inside a Render callback,
 * calls DrawString there and compares the returned Coverage. Other tests look past the pixels at
 * glyph slots, image pointers, kept bytes and frame build counts, to see what is made lazily,
 * shared or let go of. Nearly every picture comparison also needs a check that there is ink, since
 * two blank pictures would compare equal.
 */
#include "imagefont/image_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "canvas/canvas.h"
#include "imagefont/default_font.h"
#include "imagefont/freetype_font.h"
#include "support/case_name.h"
#include "support/test_support.h"

namespace cellfont {
namespace {

using cellfont::testing::FixturePath;
using cellfont::testing::kDejaVuSans;
using cellfont::testing::kTerminus;

// Both Render and ExpectedText default to this size. A test that changes it for one side must
// change it for the other, because pictures of different sizes are unequal.
constexpr int kCanvasWidth = 128;
constexpr int kCanvasHeight = 48;
// The default font starts at code 32, so "A" (65) has glyph index 33.
constexpr int kGlyphOfA = 'A' - 32;
// The rows of "A" in the default font, top to bottom.
constexpr std::array<uint8_t, 16> kRowsOfA = {0,    0,    0x7C, 0xC6, 0xC6, 0xC6, 0xFE, 0xC6,
                                              0xC6, 0xC6, 0xC6, 0,    0,    0,    0,    0};

// ---------------------------------------------------------------------------
// Canvas helpers

// Canvas pixels as coverage: the common value of the three channels, or −1
// where they differ (white drawn over black keeps them equal).
struct Coverage {
  // The cast comes before the multiplication so that the product is computed in size_t and not in
  // int. Pixels start at 0, the value Snapshot gives for black.
  Coverage(int w, int h) : width(w), height(h), values(static_cast<size_t>(w) * h, 0) {}
  // Does not check the position. A caller whose pixel may fall off the canvas asks Contains first;
  // a column past the right edge would otherwise land in the next row.
  int& at(int x, int y) { return values[static_cast<size_t>(y) * width + x]; }
  int at(int x, int y) const { return values[static_cast<size_t>(y) * width + x]; }
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  // Counts nonzero values, so a pixel with unequal channels (−1) is ink as well.
  int InkCount() const {
    int count = 0;
    for (const int value : values) count += value != 0;
    return count;
  }
  // Compares width, height and values. GoogleTest uses it in EXPECT_EQ and prints both sides with
  // PrintTo when they differ.
  bool operator==(const Coverage&) const = default;

  int width;
  int height;
  std::vector<int> values;
};

// Rows with ink, one hex digit (coverage / 16) per pixel, '.' for 0, '!' for
// unequal channels.
void PrintTo(const Coverage& coverage, std::ostream* os) {
  for (int y = 0; y < coverage.height; ++y) {
    std::string line;
    bool ink = false;
    for (int x = 0; x < coverage.width; ++x) {
      const int value = coverage.at(x, y);
      // A value of −1 also sets this, so a row holding nothing but unequal channels is still
      // printed.
      ink |= value != 0;
      // Full coverage 255 / 16 gives 15, printed as 'F'. Faint ink of 1 to 15 prints as '0', which
      // keeps it apart from the '.' of an empty pixel. Negative values are caught before they
      // could index the digits.
      line += value == 0 ? '.' : value < 0 ? '!' : "0123456789ABCDEF"[value / 16];
    }
    // Row numbers below 10 get a leading space, so the pixel columns of rows 0 to 99 line up.
    if (ink) *os << "\n" << (y < 10 ? " " : "") << y << " " << line;
  }
}

// A headless canvas set up as the batch draws: alpha blending in white over
// black, clip = whole canvas.
std::unique_ptr<Canvas> MakeCanvas(int width, int height) {
  // One callback keeps returning 0 and the other does nothing, so this clock stands still.
  Clock stoppedClock{[] { return 0u; }, [](int) {}};
  auto canvas = std::make_unique<Canvas>(width, height, 60, OpenHeadlessDisplay(), stoppedClock);
  canvas->SetBlendMode(ALPHABLEND);
  canvas->SetColor(255, 255, 255);
  canvas->SetClipRect(0, 0, width, height);
  return canvas;
}

// Turns the raster into numbers that can be compared with a reference. White blended over black by
// alpha leaves the glyph's coverage in the three channels, so one number per pixel is enough. An
// example is 0x808080, which becomes 128, while 0x80807F-like mixtures with differing channels
// become −1 and match no coverage value from 0 to 255.
Coverage Snapshot(const Canvas& canvas) {
  Coverage coverage(canvas.width(), canvas.height());
  for (int y = 0; y < canvas.height(); ++y) {
    for (int x = 0; x < canvas.width(); ++x) {
      const uint32_t rgb = canvas.raster().Get(x, y);
      const int red = (rgb >> 16) & 0xFF, green = (rgb >> 8) & 0xFF, blue = rgb & 0xFF;
      coverage.at(x, y) = red == green && green == blue ? blue : -1;
    }
  }
  return coverage;
}

// What a fresh canvas shows after `draw`.
Coverage Render(const std::function<void(Canvas&)>& draw, int width = kCanvasWidth,
                int height = kCanvasHeight) {
  // A new canvas for each call keeps the ink, clip and drawing state of one picture out of the
  // next. The callback returns nothing, so a failing ASSERT inside it leaves just the callback and
  // the snapshot is still taken.
  const auto canvas = MakeCanvas(width, height);
  draw(*canvas);
  return Snapshot(*canvas);
}

// The default font's "A" with its top-left corner at (x, y).
void AddDefaultA(Coverage& coverage, int x, int y) {
  // Bit 0 is the leftmost column: 0x7C has bits 2 to 6 set and inks columns 2 to 6. Positions are
  // not checked against the canvas, so the caller has to keep the inked part of the 8 × 16 cell
  // inside it.
  for (int row = 0; row < 16; ++row) {
    for (int column = 0; column < 8; ++column) {
      if ((kRowsOfA[row] >> column) & 1) coverage.at(x + column, y + row) = 255;
    }
  }
}

// ---------------------------------------------------------------------------
// FreeType as the reference: glyphs rendered here, independently of the font
// under test, with the same load flags and pixel size.

struct ReferenceGlyph {
  // left runs from the pen to the first bitmap column. top runs upwards from the baseline to the
  // first bitmap row, so it is subtracted when a canvas row is worked out. advance is in whole
  // pixels.
  int left = 0;
  int top = 0;
  int width = 0;
  int rows = 0;
  int advance = 0;
  std::vector<uint8_t> coverage;  // rows × width, 0..255
};

// Owns one FreeType library and one face at a fixed pixel size. The constructor cannot report
// failure, so a test must check ok() before the other methods, which use the face without a null
// check.
class ReferenceFace {
 public:
  ReferenceFace(const char* path, int size) {
    // Stops at the first step that fails and leaves ok_ false. The members start out null, so the
    // destructor can tell which handles were opened.
    if (FT_Init_FreeType(&library_) != 0) return;
    if (FT_New_Face(library_, path, 0, &face_) != 0) return;
    // A width of 0 tells FreeType to use the height for both directions.
    ok_ = FT_Set_Pixel_Sizes(face_, 0, size) == 0;
  }
  // The face goes first: FT_Done_FreeType also destroys the faces of its library, so releasing the
  // face afterwards would touch freed memory.
  ~ReferenceFace() {
    if (face_) FT_Done_Face(face_);
    if (library_) FT_Done_FreeType(library_);
  }
  // A copy would hold the same handles, and both destructors would release them.
  ReferenceFace(const ReferenceFace&) = delete;
  ReferenceFace& operator=(const ReferenceFace&) = delete;

  bool ok() const { return ok_; }
  // FreeType gives the ascender in 1/64 pixel, so the shift yields whole pixels: 1088 >> 6 is 17.
  int ascend() const { return static_cast<int>(face_->size->metrics.ascender >> 6); }

  // The glyph of a character, or nothing when the face does not map it.
  std::optional<ReferenceGlyph> Render(char16_t ch) const {
    const FT_UInt index = FT_Get_Char_Index(face_, ch);
    // FreeType returns index 0 for a character the face does not map. Rendering it would give the
    // missing-glyph box, while the fonts under test are expected to skip such a character.
    if (index == 0) return std::nullopt;
    if (FT_Load_Glyph(face_, index, FT_LOAD_RENDER | FT_LOAD_FORCE_AUTOHINT) != 0) {
      ADD_FAILURE() << "FreeType cannot render U+" << std::hex << int{ch};
      return std::nullopt;
    }
    // The face has one glyph slot, which the next FT_Load_Glyph overwrites. The metrics and pixels
    // are therefore copied into a ReferenceGlyph.
    const FT_GlyphSlot slot = face_->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    ReferenceGlyph glyph;
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    glyph.width = static_cast<int>(bitmap.width);
    glyph.rows = static_cast<int>(bitmap.rows);
    glyph.advance = static_cast<int>(slot->advance.x >> 6);
    for (int j = 0; j < glyph.rows; ++j) {
      // pitch is the distance in bytes from one row to the next. It can differ from the width,
      // through padding or because several pixels share a byte, so rows are found by pitch and not
      // by width.
      const unsigned char* row = bitmap.buffer + static_cast<ptrdiff_t>(j) * bitmap.pitch;
      for (int i = 0; i < glyph.width; ++i) {
        if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
          // One bit per pixel with the leftmost pixel in the highest bit. Pixel 10 is in byte 1,
          // shifted right by 5. A set bit becomes 255, so embedded bitmap glyphs compare on the
          // same scale as gray ones.
          glyph.coverage.push_back((row[i / 8] >> (7 - i % 8)) & 1 ? 255 : 0);
        } else {
          // Formats other than mono and 8-bit gray fail the test here, as their bytes are not
          // plain coverage.
          EXPECT_EQ(bitmap.pixel_mode, FT_PIXEL_MODE_GRAY);
          glyph.coverage.push_back(row[i]);
        }
      }
    }
    return glyph;
  }

  // Where `text` drawn at (x, y) belongs: bitmap pixel (i, j) at
  // (pen + left + i, y + ascend − top + j), the pen moving by each mapped
  // glyph's advance. Fails when inked pixels of two glyphs would overlap.
  Coverage ExpectedText(const std::u16string& text, int x, int y, int width = kCanvasWidth,
                        int height = kCanvasHeight) const {
    Coverage expected(width, height);
    int pen = x;
    for (const char16_t ch : text) {
      const std::optional<ReferenceGlyph> glyph = Render(ch);
      // An unmapped character leaves the pen where it is. This is the same rule the fonts under
      // test are held to.
      if (!glyph) continue;
      for (int j = 0; j < glyph->rows; ++j) {
        for (int i = 0; i < glyph->width; ++i) {
          const int value = glyph->coverage[static_cast<size_t>(j) * glyph->width + i];
          // With the pen at 5, left 1, y 7, an ascent of 17 and top 13, the bitmap's first pixel
          // belongs at (6, 11).
          const int cx = pen + glyph->left + i, cy = y + ascend() - glyph->top + j;
          // Blank pixels are passed over, so the empty margins of neighbouring glyphs may overlap
          // without tripping the check below. Pixels off the canvas are dropped, as the canvas
          // would drop them.
          if (value == 0 || !expected.Contains(cx, cy)) continue;
          // Where two inked pixels meet, the canvas would blend them and the result would be
          // neither coverage value. Case texts have to be chosen so that this does not happen.
          EXPECT_EQ(expected.at(cx, cy), 0) << "glyphs overlap at " << cx << "," << cy;
          expected.at(cx, cy) = value;
        }
      }
      // Applies to glyphs without pixels too, so a space moves the pen although the loops above do
      // nothing for it.
      pen += glyph->advance;
    }
    return expected;
  }

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
  bool ok_ = false;
};

// ---------------------------------------------------------------------------
// A source font made here, for cases no real font shows cleanly: fractional
// advances, glyph indices beyond the font.

class TestGlyph : public TGlyph {
 public:
  TestGlyph(TPixmapRef pixels, float advance, int x, int y)
      : pixels_(std::move(pixels)), advance_(advance), x_(x), y_(y) {}
  TPixmapRef Pixels() const override { return pixels_; }
  float Advance() const override { return advance_; }
  // Gives the offset from the pen and the bitmap's size; a glyph made without a bitmap reports 0 ×
  // 0.
  void GetRect(int& x, int& y, int& w, int& h) const override {
    x = x_;
    y = y_;
    w = pixels_ ? pixels_->width() : 0;
    h = pixels_ ? pixels_->height() : 0;
  }

 private:
  TPixmapRef pixels_;
  float advance_;
  int x_, y_;
};

// 'a': a 2 × 3 coverage block at (1, −1) from the pen, advance 3.
// 'q': no bitmap, advance 1.25. 'z' and 'y': indices beyond the font.
constexpr int kTestCoverage[3][2] = {{10, 20}, {30, 40}, {50, 60}};

// Two glyphs, index 0 for 'a' and index 1 for 'q'. CharToGlyph deliberately hands out indices that
// LoadGlyph does not have, to exercise the range check of the image font on top.
class TestFont : public TFont {
 public:
  TestFont() {
    // PF_A8 holds one coverage byte per pixel, so the block's values can be written straight into
    // the rows.
    auto block = std::make_shared<TPixmap>(2, 3, PF_A8);
    for (int j = 0; j < 3; ++j) {
      for (int i = 0; i < 2; ++i) block->Row(j)[i] = static_cast<uint8_t>(kTestCoverage[j][i]);
    }
    glyphs_ = {std::make_shared<TestGlyph>(block, 3.0f, 1, -1),
               std::make_shared<TestGlyph>(nullptr, 1.25f, 0, 0)};
  }
  int Style() const override { return 0; }
  int Height() const override { return 10; }
  int CountGlyphs() const override { return static_cast<int>(glyphs_.size()); }
  int CharToGlyph(int ch) const override {
    switch (ch) {
      case 'a':
        return 0;
      case 'q':
        return 1;
      // 2 is the first index past the two glyphs, the off-by-one case; 'y' below gives 7, well
      // beyond.
      case 'z':
        return 2;
      case 'y':
        return 7;
      default:
        return -1;
    }
  }
  // at() throws for an index out of range, so an image font that passed 2 or 7 down would fail the
  // test instead of reading past the vector.
  std::shared_ptr<TGlyph> LoadGlyph(int index) override { return glyphs_.at(index); }

 private:
  std::vector<std::shared_ptr<TestGlyph>> glyphs_;
};

// Answers to the name "test-font" and returns null for other sources. Size, style and rendering
// options are ignored, so the font is the same however it is opened.
class TestFontLoader : public TFontLoader {
 public:
  std::shared_ptr<TFont> LoadFont(const FontSource& src, int, int, const GlyphRendering&) override {
    if (src.text() != "test-font") return nullptr;
    return std::make_shared<TestFont>();
  }
};

TImageFontRef OpenTestFont() {
  FontLoaderChain loaders;
  loaders.Add(std::make_shared<TestFontLoader>());
  TImageFontRef font;
  FontFileRead read;
  // EXPECT is used because ASSERT cannot be used in a function that returns a value. Callers check
  // the returned font for null themselves.
  EXPECT_TRUE(OpenImageFont(loaders, "test-font", 10, 0, {}, font, read));
  return font;
}

// A font from a chain of FreeType alone, as the program opens files.
TImageFontRef OpenWithFreeType(const FontSource& path, int size, int style) {
  const FontLoaderChain loaders;
  TImageFontRef font;
  FontFileRead read;
  // A failed open becomes a null font, which a test can compare or hand on to UseImageFont.
  return OpenImageFont(loaders, path, size, style, {}, font, read) ? font : nullptr;
}

// The test font's 'a' block with its top-left corner at (x, y).
void AddTestBlock(Coverage& coverage, int x, int y) {
  // Clips to the canvas, unlike AddDefaultA, because one test places the block at row −1.
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 2; ++i) {
      if (coverage.Contains(x + i, y + j)) coverage.at(x + i, y + j) = kTestCoverage[j][i];
    }
  }
}

// ---------------------------------------------------------------------------
// Default font data

TEST(DefaultFontDataTest, AHasItsGivenRows) {
  // The table is laid out by row first: 96 bytes, one per glyph, for row 0, then 96 for row 1 and
  // so on. Row 2 of "A" is at 2 × 96 + 33 = 225 and holds 0x7C.
  const auto& data = DefaultFontData();
  for (int row = 0; row < 16; ++row) {
    EXPECT_EQ(data[row * 96 + kGlyphOfA], kRowsOfA[row]) << "row " << row;
  }
}

// Bit 0 is the leftmost column. Keeping it blank leaves a gap between neighbours, as characters
// follow each other at steps of exactly 8 pixels.
TEST(DefaultFontDataTest, InkStaysWithinColumnsOneToSevenAndRowsOneToTwelve) {
  const auto& data = DefaultFontData();
  for (int glyph = 0; glyph < 96; ++glyph) {
    for (int row = 0; row < 16; ++row) {
      const uint8_t bits = data[row * 96 + glyph];
      EXPECT_EQ(bits & 1, 0) << "code " << glyph + 32 << " row " << row;
      if (row == 0 || row >= 13) {
        EXPECT_EQ(bits, 0) << "code " << glyph + 32 << " row " << row;
      }
    }
  }
}

// Index 0 is the space. Code 127, the last glyph, has to have ink like the others.
TEST(DefaultFontDataTest, OnlyTheSpaceIsEmpty) {
  const auto& data = DefaultFontData();
  for (int glyph = 0; glyph < 96; ++glyph) {
    bool ink = false;
    for (int row = 0; row < 16; ++row) ink |= data[row * 96 + glyph] != 0;
    EXPECT_EQ(ink, glyph != 0) << "code " << glyph + 32;
  }
}

// ---------------------------------------------------------------------------
// The default image font

TEST(DefaultImageFontTest, GlyphsAreTheDataBitsInOpaqueWhite) {
  const TImageFontRef font = TImageFont::CreateDefault();
  ASSERT_EQ(font->CountGlyphs(), 96);
  EXPECT_EQ(font->_src_font, nullptr);
  EXPECT_EQ(font->_imageFlags, 0);
  const auto& data = DefaultFontData();
  for (int index = 0; index < 96; ++index) {
    SCOPED_TRACE("code " + std::to_string(index + 32));
    // Read directly from the slots, not through LoadGlyph, so the test shows that the font comes
    // with its glyphs already in place.
    const TImageGlyph& glyph = *font->_glyphs[index];
    int x, y, w, h;
    glyph.GetRect(x, y, w, h);
    EXPECT_EQ(std::vector<int>({x, y, w, h}), std::vector<int>({0, 0, 8, 16}));
    EXPECT_EQ(glyph.Advance(), 8.0f);
    const TImageRef& image = glyph.Pixels();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->flags(), 0);
    ASSERT_EQ(image->pixmap()->width(), 8);
    ASSERT_EQ(image->pixmap()->height(), 16);
    EXPECT_EQ(image->pixmap()->format(), PF_RGBA8888);
    for (int row = 0; row < 16; ++row) {
      for (int column = 0; column < 8; ++column) {
        const bool set = (data[row * 96 + index] >> column) & 1;
        // A clear bit is 0 in the alpha channel as well, so the background shows through when the
        // glyph is blended.
        EXPECT_EQ(image->pixmap()->ReadPixel(column, row), set ? 0xFFFFFFFFu : 0u)
            << column << "," << row;
      }
    }
  }
}

TEST(DefaultImageFontTest, MapsCodes32To127Only) {
  const TImageFontRef font = TImageFont::CreateDefault();
  // Both ends of the range are tested with their outer neighbours: 32 gives 0 and 127 gives 95,
  // while 31 and 128 give −1.
  const std::vector<std::pair<int, int>> cases = {{32, 0},      {65, 33},    {127, 95}, {31, -1},
                                                  {0, -1},      {-1, -1},    {128, -1}, {200, -1},
                                                  {0xFFFF, -1}, {0x4E00, -1}};
  for (const auto& [code, glyph] : cases) EXPECT_EQ(font->CharToGlyph(code), glyph) << code;
}

TEST(DefaultImageFontTest, IsMadeOnceAndHasHeight16AndStyle0) {
  const TImageFontRef& font = DefaultImageFont();
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(DefaultImageFont(), font);
  EXPECT_EQ(font->Height(), 16);
  EXPECT_EQ(font->Style(), 0);
}

// ---------------------------------------------------------------------------
// Choosing the font

TEST(UseImageFontTest, FailedOpenFallsBackToTheDefaultFont) {
  const auto canvas = MakeCanvas(16, 16);
  // Another font is set first, so that finding the default font later shows a real change and not
  // the canvas's initial state.
  UseImageFont(*canvas, OpenWithFreeType(kDejaVuSans, 14, SMOOTHFONT));
  ASSERT_NE(canvas->state().image_font, DefaultImageFont());

  const TImageFontRef missing = OpenWithFreeType("/nonexistent/missing.ttf", 14, SMOOTHFONT);
  EXPECT_EQ(missing, nullptr);
  UseImageFont(*canvas, missing);
  const TImageFontRef& current = canvas->state().image_font;
  ASSERT_EQ(current, DefaultImageFont());
  EXPECT_EQ(current->Height(), 16);
  EXPECT_EQ(current->Style(), 0);
}

TEST(UseImageFontTest, StateKeepsItsOwnReference) {
  const auto canvas = MakeCanvas(16, 16);
  TImageFontRef font = OpenWithFreeType(kDejaVuSans, 14, 0);
  ASSERT_NE(font, nullptr);
  // A weak reference observes the font without keeping it alive. Once the local reference is moved
  // away, the font lives just as long as the canvas state holds it.
  const std::weak_ptr<TImageFont> watch = font;
  UseImageFont(*canvas, std::move(font));
  EXPECT_FALSE(watch.expired());
  EXPECT_EQ(canvas->state().image_font, watch.lock());
  // Null selects the default font, which replaces the last reference to the opened one and so
  // destroys it.
  UseImageFont(*canvas, nullptr);
  EXPECT_TRUE(watch.expired());
}

TEST(ImageFontLoadTest, TakesTheSourceFontWithEmptySlots) {
  struct Case {
    int style;
    int imageFlags;
  };
  // The image flags depend on SMOOTHFONT and not on the other style bit: style 1 gives 0, and
  // SMOOTHFONT with or without it gives 6.
  for (const Case& c : {Case{0, 0}, Case{SMOOTHFONT, 6}, Case{SMOOTHFONT | 1, 6}, Case{1, 0}}) {
    SCOPED_TRACE("style " + std::to_string(c.style));
    const TImageFontRef font = OpenWithFreeType(kDejaVuSans, 17, c.style);
    ASSERT_NE(font, nullptr);
    ASSERT_NE(font->_src_font, nullptr);
    EXPECT_EQ(font->_imageFlags, c.imageFlags);
    EXPECT_EQ(font->CountGlyphs(), font->_src_font->CountGlyphs());
    EXPECT_GT(font->CountGlyphs(), 0);
    EXPECT_EQ(font->Style(), c.style);
    EXPECT_EQ(font->Height(), font->_src_font->Height());
    // Opening a font loads no glyph. The slots are there from the start, one per glyph of the
    // source, and are filled on request.
    for (const TImageGlyphRef& slot : font->_glyphs) ASSERT_EQ(slot, nullptr);
    EXPECT_EQ(font->CharToGlyph('H'), font->_src_font->CharToGlyph('H'));
  }
}

TEST(ImageFontLoadTest, GlyphImageIsTheSourceBitmap) {
  for (const int style : {0, int{SMOOTHFONT}}) {
    const TImageFontRef font = OpenWithFreeType(kDejaVuSans, 17, style);
    ASSERT_NE(font, nullptr);
    const int index = font->CharToGlyph('g');
    const TImageGlyphRef glyph = font->LoadGlyph(index);
    // The source is asked for the same index again, so the pointer comparison below can tell a
    // shared pixmap from an equal copy.
    const std::shared_ptr<TGlyph> source = font->_src_font->LoadGlyph(index);
    int x, y, w, h, sx, sy, sw, sh;
    glyph->GetRect(x, y, w, h);
    source->GetRect(sx, sy, sw, sh);
    EXPECT_EQ(std::vector<int>({x, y, w, h}), std::vector<int>({sx, sy, sw, sh}));
    EXPECT_EQ(glyph->Advance(), source->Advance());

    const TImageRef image = glyph->Pixels();
    ASSERT_NE(image, nullptr);
    // The pixels are held once, by both.
    EXPECT_EQ(image->pixmap(), source->Pixels());
    EXPECT_EQ(image->flags(), font->_imageFlags);
    EXPECT_EQ(image->frameBuilds(), 0);  // the texture waits for the first draw
  }
}

// A font whose glyphs are each as large as the glyph window keeps no more of
// their pixels than its budget: past it, it lets go of those it has, and a
// glyph asked for again is made again, the same.
TEST(ImageFontLoadTest, KeepsNoMoreGlyphPixelsThanItsBudget) {
  const TImageFontRef font =
      OpenWithFreeType(FixturePath("huge_glyphs.ttf").string(), 12, SMOOTHFONT);
  ASSERT_NE(font, nullptr);
  const int first = font->CharToGlyph('!');
  // Holding on to this glyph keeps its memory in use. A glyph made later therefore cannot get the
  // same address and pass for the old one in the comparison after the loop.
  const TImageGlyphRef firstGlyph = font->LoadGlyph(first);
  ASSERT_NE(firstGlyph->Pixels(), nullptr);
  const TPixmap firstPixels = *firstGlyph->Pixels()->pixmap();
  size_t largest = 0;
  for (int code = 32; code <= 176; ++code) {
    const int index = font->CharToGlyph(code);
    // Codes the font does not map are passed over, as are glyphs without a bitmap below; neither
    // adds pixels to the budget.
    if (index < 0) continue;
    const TImageGlyphRef glyph = font->LoadGlyph(index);
    ASSERT_NE(glyph, nullptr);
    if (glyph->Pixels() == nullptr) continue;
    largest = std::max(largest, font->KeptPixelBytes());
    EXPECT_LE(font->KeptPixelBytes(), TImageFont::kKeptPixelBytes) << "code " << code;
  }
  // Without this the limit could hold simply because the fixture's glyphs were too small to come
  // near it.
  EXPECT_GT(largest, TImageFont::kKeptPixelBytes / 2) << "the glyphs should fill the budget";
  const TImageGlyphRef again = font->LoadGlyph(first);
  EXPECT_NE(again, firstGlyph) << "the first glyph should have been let go of";
  ASSERT_NE(again->Pixels(), nullptr);
  const TPixmap& pixels = *again->Pixels()->pixmap();
  ASSERT_EQ(pixels.width(), firstPixels.width());
  ASSERT_EQ(pixels.height(), firstPixels.height());
  for (int y = 0; y < pixels.height(); ++y) {
    // Compares the width's worth of bytes in each row, so padding between rows, if there is some,
    // does not matter.
    ASSERT_TRUE(std::equal(pixels.Row(y), pixels.Row(y) + pixels.width(), firstPixels.Row(y)))
        << "row " << y;
  }
}

// Code that draws has to cope with a null image here and still move the pen by the advance.
TEST(ImageFontLoadTest, GlyphWithoutBitmapHasNoImageButItsAdvance) {
  const TImageFontRef font = OpenWithFreeType(kDejaVuSans, 17, SMOOTHFONT);
  ASSERT_NE(font, nullptr);
  const TImageGlyphRef space = font->LoadGlyph(font->CharToGlyph(' '));
  EXPECT_EQ(space->Pixels(), nullptr);
  EXPECT_GT(space->Advance(), 0.0f);
}

// ---------------------------------------------------------------------------
// Drawing with the default font

TEST(DefaultFontDrawingTest, DrawsTheBitsOfAAndTheNextCharacterStartsAtEight) {
  Coverage expected(kCanvasWidth, kCanvasHeight);
  AddDefaultA(expected, 0, 0);
  EXPECT_EQ(Render([](Canvas& c) { DrawString(c, u"A", 0, 0); }), expected);
  // Spot checks of the shape as written down: top bar, then the sides.
  EXPECT_EQ(expected.at(2, 2), 255);
  // Row 2 is 0x7C, columns 2 to 6. Row 3 is 0xC6, columns 1, 2, 6 and 7, so (1, 3) is inked and
  // (3, 3) is blank.
  EXPECT_EQ(expected.at(6, 2), 255);
  EXPECT_EQ(expected.at(1, 2), 0);
  EXPECT_EQ(expected.at(1, 3), 255);
  EXPECT_EQ(expected.at(3, 3), 0);

  // Added to the picture that already holds the first "A", which gives the expected result for
  // "AA".
  AddDefaultA(expected, 8, 0);
  EXPECT_EQ(Render([](Canvas& c) { DrawString(c, u"AA", 0, 0); }), expected);
}

TEST(DefaultFontDrawingTest, DrawsWithTheDefaultFontWhenNoneIsSet) {
  const Coverage unset = Render([](Canvas& c) {
    // Clears the state directly instead of through UseImageFont, which would put the default font
    // there. DrawString itself has to cope with null.
    c.state().image_font = nullptr;
    DrawString(c, u"A", 5, 9);
  });
  Coverage expected(kCanvasWidth, kCanvasHeight);
  AddDefaultA(expected, 5, 9);
  EXPECT_EQ(unset, expected);
}

TEST(DefaultFontDrawingTest, CodesOutside32To127DrawNothingAndKeepThePen) {
  const Coverage twoAs = Render([](Canvas& c) { DrawString(c, u"AA", 3, 4); });
  for (const char16_t code : {0x00, 0x1F, 0x80, 0xB0, 0xFF, 0x4E00, 0xFFFF}) {
    // If the code in the middle moved the pen, the second "A" would no longer sit right beside the
    // first as it does in "AA".
    const std::u16string text{u'A', code, u'A'};
    EXPECT_EQ(Render([&](Canvas& c) { DrawString(c, text, 3, 4); }), twoAs) << "code " << int{code};
  }
}

TEST(DefaultFontDrawingTest, SpaceDrawsNothingAndMovesThePenByEight) {
  Coverage expected(kCanvasWidth, kCanvasHeight);
  AddDefaultA(expected, 2, 1);
  // The first "A" starts at 2, the space at 10 and the second "A" at 2 + 8 + 8 = 18.
  AddDefaultA(expected, 18, 1);
  EXPECT_EQ(Render([](Canvas& c) { DrawString(c, u"A A", 2, 1); }), expected);
  EXPECT_EQ(Render([](Canvas& c) { DrawString(c, u" ", 2, 1); }).InkCount(), 0);
}

TEST(DefaultFontDrawingTest, OriginAndHandleShiftThePenWithoutRounding) {
  const Coverage plain = Render([](Canvas& c) { DrawString(c, u"AB", 2, 7); });
  ASSERT_GT(plain.InkCount(), 0);
  const Coverage shifted = Render([](Canvas& c) {
    // The parts are fractional but their sums are whole: 0.5 + 3.5 − 2 = 2 across and 6.25 + 1.25
    // − 0.5 = 7 down, the position of the plain drawing. Rounding a part before adding could shift
    // the text by a pixel.
    c.state().origin_x = 0.5f;
    c.state().origin_y = 6.25f;
    c.state().handle_x = -2.0f;  // a handle of (2, 0.5), stored negated
    c.state().handle_y = -0.5f;
    DrawString(c, u"AB", 3.5f, 1.25f);
  });
  EXPECT_EQ(shifted, plain);
}

// The default font is shared by every job: it is made whole at once, and
// drawing with it changes nothing in it.
TEST(DefaultFontDrawingTest, ImagesAndTexturesAreMadeOnceWithTheFont) {
  const TImageFontRef font = TImageFont::CreateDefault();
  const TImageRef imageOfA = font->_glyphs[kGlyphOfA]->Pixels();
  // The count is already 1 before a canvas exists, whereas a glyph loaded from a file starts at 0
  // and waits for its first draw.
  for (const TImageGlyphRef& glyph : font->_glyphs) EXPECT_EQ(glyph->Pixels()->frameBuilds(), 1);
  const auto canvas = MakeCanvas(kCanvasWidth, kCanvasHeight);
  UseImageFont(*canvas, font);
  DrawString(*canvas, u"AA", 0, 0);
  DrawString(*canvas, u"A", 20, 0);
  EXPECT_EQ(font->_glyphs[kGlyphOfA]->Pixels(), imageOfA);
  // Three drawings of "A" have gone by, and the count has not moved.
  EXPECT_EQ(imageOfA->frameBuilds(), 1);
}

// ---------------------------------------------------------------------------
// Drawing with TrueType fonts

struct TrueTypeCase {
  const char* path;
  int size;
  const char16_t* text;
};

// GoogleTest uses this to describe the parameter in its messages in place of the raw bytes of the
// struct.
void PrintTo(const TrueTypeCase& c, std::ostream* os) { *os << c.path << " @" << c.size; }

class TrueTypeDrawingTest : public ::testing::TestWithParam<TrueTypeCase> {};

// Every pixel of the canvas is FreeType's own coverage where the placement
// puts it, and 0 elsewhere; with and without the smooth style.
TEST_P(TrueTypeDrawingTest, EveryGlyphPixelLandsWhereThePlacementPutsIt) {
  const TrueTypeCase& c = GetParam();
  const ReferenceFace face(c.path, c.size);
  ASSERT_TRUE(face.ok());
  // Computed once for both styles, since the smooth style is expected to leave the pixels
  // unchanged.
  const Coverage expected = face.ExpectedText(c.text, 5, 7);
  ASSERT_GT(expected.InkCount(), 0);
  for (const int style : {0, int{SMOOTHFONT}}) {
    SCOPED_TRACE("style " + std::to_string(style));
    const TImageFontRef font = OpenWithFreeType(c.path, c.size, style);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(Render([&](Canvas& canvas) {
                UseImageFont(canvas, font);
                DrawString(canvas, c.text, 5, 7);
              }),
              expected);
  }
}

TEST_P(TrueTypeDrawingTest, SmoothStyleLeavesTheSamePixels) {
  const TrueTypeCase& c = GetParam();
  const auto draw = [&](int style) {
    return Render([&](Canvas& canvas) {
      UseImageFont(canvas, OpenWithFreeType(c.path, c.size, style));
      // If the file failed to open, both drawings would fall back to the default font and agree
      // with each other without testing anything.
      ASSERT_NE(canvas.state().image_font, DefaultImageFont());
      DrawString(canvas, c.text, 3, 2);
    });
  };
  const Coverage plain = draw(0);
  EXPECT_GT(plain.InkCount(), 0);
  EXPECT_EQ(draw(SMOOTHFONT), plain);
}

TEST_P(TrueTypeDrawingTest, UnmappedCharacterNeitherDrawsNorMovesThePen) {
  const TrueTypeCase& c = GetParam();
  const TImageFontRef font = OpenWithFreeType(c.path, c.size, SMOOTHFONT);
  ASSERT_NE(font, nullptr);
  // The test rests on the face having no glyph for this character, so that is checked first.
  ASSERT_EQ(font->CharToGlyph(0x4E00), -1);
  const auto draw = [&](const std::u16string& text) {
    return Render([&](Canvas& canvas) {
      UseImageFont(canvas, font);
      DrawString(canvas, text, 4, 3);
    });
  };
  const Coverage plain = draw(u"He");
  EXPECT_GT(plain.InkCount(), 0);
  // Equality with "He" shows both things at once: no box was drawn, and the 'e' stands where it
  // would without the character.
  EXPECT_EQ(draw(u"H\u4E00e"), plain);
  EXPECT_EQ(draw(u"\u4E00"), Coverage(kCanvasWidth, kCanvasHeight));
}

TEST_P(TrueTypeDrawingTest, EmptyStringDrawsNothingAndLoadsNoGlyph) {
  const TrueTypeCase& c = GetParam();
  const TImageFontRef font = OpenWithFreeType(c.path, c.size, SMOOTHFONT);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(Render([&](Canvas& canvas) {
              UseImageFont(canvas, font);
              DrawString(canvas, u"", 4, 3);
            }),
            Coverage(kCanvasWidth, kCanvasHeight));
  // A glyph loaded ahead of need would leave no trace in the picture, so the slots are looked at
  // directly.
  for (const TImageGlyphRef& slot : font->_glyphs) ASSERT_EQ(slot, nullptr);
}

// Mid-string spaces move the pen by FreeType's advance of the space and draw
// nothing: the reference placement skips no pen step for them.
INSTANTIATE_TEST_SUITE_P(Fonts, TrueTypeDrawingTest,
                         ::testing::Values(TrueTypeCase{kDejaVuSans, 12, u"Hg Ay"},
                                           TrueTypeCase{kDejaVuSans, 17, u"Wk%e @"},
                                           TrueTypeCase{kTerminus, 16,
                                                        u"Hg Ay"},  // an embedded bitmap strike
                                           TrueTypeCase{kTerminus, 17, u"Qj &e"}),
                         [](const auto& info) {
                           // GoogleTest needs a distinct name for each case. The index goes in
                           // along with the file stem and size, because two cases share each font.
                           return testing::CaseName(
                               info.index, std::filesystem::path(info.param.path).stem().string() +
                                               " " + std::to_string(info.param.size));
                         });  // outlines

TEST(TrueTypeEdgeTest, GlyphRisingAboveTheAscentLosesOnlyItsRowsAboveTheCanvas) {
  // DejaVu Sans at 15 pixels: the ring of "Å" rises above the ascent line.
  const ReferenceFace face(kDejaVuSans, 15);
  ASSERT_TRUE(face.ok());
  const std::optional<ReferenceGlyph> ring = face.Render(u'\u00C5');
  ASSERT_TRUE(ring);
  // ascend − top is the glyph's first row counted from the top of the line. A negative value means
  // it starts above the drawing position.
  ASSERT_LT(face.ascend() - ring->top, 0);
  const Coverage expected = face.ExpectedText(u"\u00C5", 4, 0);
  // The same glyph drawn 10 rows lower shows more ink, which proves that rows really are cut off
  // at y = 0.
  ASSERT_LT(expected.InkCount(), face.ExpectedText(u"\u00C5", 4, 10).InkCount());

  for (const int style : {0, int{SMOOTHFONT}}) {
    SCOPED_TRACE("style " + std::to_string(style));
    const TImageFontRef font = OpenWithFreeType(kDejaVuSans, 15, style);
    ASSERT_NE(font, nullptr);
    int x, y, w, h;
    font->LoadGlyph(font->CharToGlyph(0xC5))->GetRect(x, y, w, h);
    // The rectangle keeps its negative offset. Clamping it to 0 would push the glyph down instead
    // of cutting off its top.
    EXPECT_LT(y, 0);
    EXPECT_EQ(Render([&](Canvas& canvas) {
                UseImageFont(canvas, font);
                DrawString(canvas, u"\u00C5", 4, 0);
              }),
              expected);
  }
}

TEST(TrueTypeEdgeTest, SpaceMovesThePenByItsAdvanceOnly) {
  const ReferenceFace face(kDejaVuSans, 17);
  ASSERT_TRUE(face.ok());
  const std::optional<ReferenceGlyph> h = face.Render(u'H');
  const std::optional<ReferenceGlyph> space = face.Render(u' ');
  ASSERT_TRUE(h && space);
  ASSERT_GT(space->advance, 0);
  const TImageFontRef font = OpenWithFreeType(kDejaVuSans, 17, SMOOTHFONT);
  const auto draw = [&](const std::function<void(Canvas&)>& strings) {
    return Render([&](Canvas& canvas) {
      UseImageFont(canvas, font);
      strings(canvas);
    });
  };
  const Coverage apart = draw([&](Canvas& canvas) {
    DrawString(canvas, u"H", 2, 3);
    // The second "H" is placed by hand with FreeType's advances, so the comparison below tests the
    // pen's path through the space.
    DrawString(canvas, u"H", static_cast<float>(2 + h->advance + space->advance), 3);
  });
  EXPECT_EQ(draw([](Canvas& canvas) { DrawString(canvas, u"H H", 2, 3); }), apart);
  EXPECT_EQ(draw([](Canvas& canvas) { DrawString(canvas, u"  ", 2, 3); }),
            Coverage(kCanvasWidth, kCanvasHeight));
}

TEST(TrueTypeEdgeTest, NothingLandsOutsideTheClipRectangleAndNothingMoves) {
  const TImageFontRef font = OpenWithFreeType(kDejaVuSans, 17, SMOOTHFONT);
  // The null entry stands for the default font, so both kinds of font go through the clip test.
  for (const TImageFontRef& current : {font, TImageFontRef()}) {
    const auto draw = [&](Canvas& canvas) {
      UseImageFont(canvas, current);
      DrawString(canvas, u"Hg@AW", 6, 2);
    };
    const Coverage unclipped = Render(draw);
    // Right and bottom are exclusive: the rectangle covers columns 13 to 29 and rows 5 to 13, and
    // its size is 17 × 9.
    constexpr int kLeft = 13, kTop = 5, kRight = 30, kBottom = 14;
    const Coverage clipped = Render([&](Canvas& canvas) {
      canvas.SetClipRect(kLeft, kTop, kRight - kLeft, kBottom - kTop);
      draw(canvas);
    });
    Coverage expected(kCanvasWidth, kCanvasHeight);
    int inside = 0;
    for (int y = kTop; y < kBottom; ++y) {
      // The assignment copies the pixel into the expected picture, and its value is then counted
      // when it is nonzero. Pixels outside the rectangle stay 0.
      for (int x = kLeft; x < kRight; ++x) inside += (expected.at(x, y) = unclipped.at(x, y)) != 0;
    }
    ASSERT_GT(inside, 0);
    ASSERT_GT(unclipped.InkCount(), inside);  // the clip has something to cut
    EXPECT_EQ(clipped, expected);
  }
}

// A quarter turn carries the whole string with it: pen steps, glyph offsets
// and the handle all turn about the drawing position.
TEST(TrueTypeEdgeTest, TransformTurnsPenStepsGlyphOffsetsAndHandle) {
  constexpr int kSize = 96, kAnchor = 48;
  const TImageFontRef font = OpenWithFreeType(kDejaVuSans, 14, SMOOTHFONT);
  const auto draw = [&](bool turned) {
    return Render(
        [&](Canvas& canvas) {
          UseImageFont(canvas, font);
          TDrawingState& state = canvas.state();
          // The origin (47, 46) plus the drawing position (1, 2) makes (48, 48), the anchor in the
          // middle of the canvas. The handle then starts the text at (−3, 5) from there, so a
          // handle left unturned would show.
          state.origin_x = kAnchor - 1;
          state.origin_y = kAnchor - 2;
          state.handle_x = -3;
          state.handle_y = 5;
          if (turned) {  // (X, Y) becomes (−Y, X)
            state.tform_ix = 0, state.tform_iy = -1, state.tform_jx = 1, state.tform_jy = 0;
          }
          DrawString(canvas, u"Hgj", 1, 2);
        },
        kSize, kSize);
  };
  const Coverage upright = draw(false);
  ASSERT_GT(upright.InkCount(), 0);
  // Pixel (a, b) from the anchor covers the cell that turns into pixel (−b − 1, a).
  Coverage expected(kSize, kSize);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      if (upright.at(x, y) == 0) continue;
      // The pixel at (50, 51) has a = 2 and b = 3 and lands at (44, 50). The extra −1 is there
      // because a pixel is a cell: the span from b to b + 1 turns into the span from −b − 1 to −b.
      const int a = x - kAnchor, b = y - kAnchor;
      // Ink turned off the canvas would be lost from the expected picture, so the canvas has to be
      // large enough for both directions.
      ASSERT_TRUE(expected.Contains(kAnchor - b - 1, kAnchor + a));
      expected.at(kAnchor - b - 1, kAnchor + a) = upright.at(x, y);
    }
  }
  EXPECT_EQ(draw(true), expected);
}

TEST(TrueTypeEdgeTest, GlyphImageAndTextureAreMadeOnce) {
  const TImageFontRef font = OpenWithFreeType(kDejaVuSans, 17, SMOOTHFONT);
  ASSERT_NE(font, nullptr);
  // The cast confirms that the glyphs come from a FreeType font, whose own cache is checked at the
  // end of the test.
  const auto source = std::dynamic_pointer_cast<TFreeTypeFont>(font->_src_font);
  ASSERT_NE(source, nullptr);
  const int index = font->CharToGlyph('e');
  const auto canvas = MakeCanvas(kCanvasWidth, kCanvasHeight);
  UseImageFont(*canvas, font);

  // The same letter twice in one string: the second drawing has to reuse the image and frame of
  // the first.
  DrawString(*canvas, u"ee", 0, 0);
  const TImageGlyphRef glyph = font->_glyphs[index];
  ASSERT_NE(glyph, nullptr);
  const TImageRef image = glyph->Pixels();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->frameBuilds(), 1);
  const auto sourceGlyph = source->LoadGlyph(index);

  DrawString(*canvas, u"e", 30, 0);
  EXPECT_EQ(font->_glyphs[index], glyph);
  EXPECT_EQ(glyph->Pixels(), image);
  EXPECT_EQ(image->frameBuilds(), 1);
  // The source font keeps its glyph too: asking again gives the same object and not a new
  // rendering.
  EXPECT_EQ(source->LoadGlyph(index), sourceGlyph);
}

// ---------------------------------------------------------------------------
// Drawing with the test font

TEST(TestFontDrawingTest, FractionalAdvancesAddUpWithoutRounding) {
  // Rounding is what this would reveal: with each 'q' step of 1.25 rounded to 1, the pen would
  // reach 14 instead of 15 and both blocks would sit one pixel too far left.
  const TImageFontRef font = OpenTestFont();
  ASSERT_NE(font, nullptr);
  Coverage expected(kCanvasWidth, kCanvasHeight);
  // From pen (10, 5): four 'q' steps of 1.25 reach 15, where 'a' sits at (+1, −1);
  // its advance of 3 takes the next 'a' to 18.
  AddTestBlock(expected, 16, 4);
  // The pen is at 18 after the first 'a', and the block's offset of +1 puts it at 19.
  AddTestBlock(expected, 19, 4);
  EXPECT_EQ(Render([&](Canvas& canvas) {
              UseImageFont(canvas, font);
              DrawString(canvas, u"qqqqaa", 10, 5);
            }),
            expected);
}

TEST(TestFontDrawingTest, GlyphIndexBeyondTheFontIsSkippedWithoutMovingThePen) {
  const TImageFontRef font = OpenTestFont();
  ASSERT_NE(font, nullptr);
  const auto draw = [&](const std::u16string& text) {
    return Render([&](Canvas& canvas) {
      UseImageFont(canvas, font);
      DrawString(canvas, text, 2, 3);
    });
  };
  Coverage expected(kCanvasWidth, kCanvasHeight);
  // The pen starts at (2, 3) and the block sits at (+1, −1) from it, so at (3, 2). The advance of
  // 3 puts the next one at (6, 2).
  AddTestBlock(expected, 3, 2);
  AddTestBlock(expected, 6, 2);
  EXPECT_EQ(draw(u"aa"), expected);
  // 'z' and 'y' do get an index from the font, 2 and 7, but no glyph has it. They must be treated
  // like an unmapped character.
  EXPECT_EQ(draw(u"azya"), expected);
}

TEST(TestFontDrawingTest, GlyphAboveTheTopEdgeLosesItsTopRowOnly) {
  const TImageFontRef font = OpenTestFont();
  ASSERT_NE(font, nullptr);
  Coverage expected(kCanvasWidth, kCanvasHeight);
  // The row with 10 and 20 falls at y = −1 and is dropped. The other two rows appear in canvas
  // rows 0 and 1.
  AddTestBlock(expected, 1, -1);
  EXPECT_EQ(Render([&](Canvas& canvas) {
              UseImageFont(canvas, font);
              DrawString(canvas, u"a", 0, 0);
            }),
            expected);
}

// An index outside the glyphs (as for a character the font does not map:
// CharToGlyph gives −1) gives no glyph, from a FreeType font as from the
// default font; the glyphs inside still come, each made once.
TEST(ImageFontGlyphIndexTest, OutsideTheGlyphsGivesNoGlyph) {
  // The two fonts get their glyphs differently, one on request from a source font and one whole at
  // creation, so the range check is tried on both.
  const TImageFontRef fonts[] = {OpenWithFreeType(kDejaVuSans, 16, SMOOTHFONT),
                                 TImageFont::CreateDefault()};
  for (const TImageFontRef& font : fonts) {
    ASSERT_NE(font, nullptr);
    SCOPED_TRACE(font->_src_font ? "FreeType font" : "default font");
    // U+FFFF is mapped by neither font.
    ASSERT_EQ(font->CharToGlyph(0xFFFF), -1);
    const int count = font->CountGlyphs();
    // Covers both sides of the range: −1 and −2 below it, count as the first index past the end,
    // and one far beyond.
    for (const int index : {font->CharToGlyph(0xFFFF), -2, count, count + 1000}) {
      EXPECT_EQ(font->LoadGlyph(index), nullptr) << "index " << index;
    }
    const int index = font->CharToGlyph('A');
    ASSERT_GE(index, 0);
    const TImageGlyphRef glyph = font->LoadGlyph(index);
    ASSERT_NE(glyph, nullptr);
    EXPECT_NE(glyph->Pixels(), nullptr);
    // The same pointer on the second request shows that the glyph was kept and not made anew.
    EXPECT_EQ(font->LoadGlyph(index), glyph);
  }
}

}  // namespace
}  // namespace cellfont
