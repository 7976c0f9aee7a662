/*
 * Checks TFreeTypeFont by comparing it with FreeType called directly on the same files.
 * ReferenceFace opens a file in its own library and renders a glyph into a ReferenceGlyph, and
 * ExpectGlyphAsFreeType compares that with the font's glyph: rectangle, advance and pixels, plus
 * the zero ring of the smooth style. Around this core, the tests cover strike choice, character
 * mapping, glyph caching, bitmap unpacking, file and stream sources, and the lifetime of the face.
 * Font glyph indices are one below FreeType's throughout, so the two sides convert by adding or
 * subtracting 1.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "imagefont/freetype_font.h"
#include "support/test_support.h"

// After ft2build.h, which defines where FreeType's headers are.
#include FT_BITMAP_H

namespace cellfont {
namespace {

namespace fs = std::filesystem;
using testing::FixturePath;
using testing::kDejaVuSans;
using testing::TempDir;

const std::string kStrikes = FixturePath("strikes.otb").string();
const std::string kStrikesNoCmap = FixturePath("strikes_nocmap.otb").string();

// FreeType gives these values in 1/64 pixel. The floor matters for negative ones such as a
// descender: -100 / 64 is about -1.56 and becomes -2, where a plain cast would give -1.
int FloorOf64ths(long value) { return static_cast<int>(std::floor(value / 64.0)); }

// A glyph as FreeType renders it, its levels unpacked by FreeType and spread over 0..255.
struct ReferenceGlyph {
  // left and top are FreeType's bearings: top counts upwards from the baseline to the first row,
  // unlike the font's own y, which counts downwards.
  int left = 0, top = 0, width = 0, rows = 0;
  // In 1/64 pixel, not yet floored.
  long advance = 0;
  int pixelMode = 0;
  std::vector<uint8_t> coverage;  // rows × width, top row first

  uint8_t At(int x, int y) const { return coverage[static_cast<size_t>(y * width + x)]; }
};

// Coverage of a FreeType bitmap through FreeType's own conversion, which honours the flow.
std::vector<uint8_t> ReferenceCoverage(FT_Library library, const FT_Bitmap& bitmap) {
  FT_Bitmap converted;
  // FT_Bitmap_Convert reuses or frees the buffer that its target already has, so the target must
  // start out as a valid empty bitmap.
  FT_Bitmap_Init(&converted);
  EXPECT_EQ(FT_Bitmap_Convert(library, &bitmap, &converted, 1), 0);
  std::vector<uint8_t> coverage;
  // The converted bitmap holds one byte per pixel, but still with the source's own levels: 2, 4,
  // 16 or 256 of them. Dividing by the highest level spreads them, so level 2 of a 2-bit glyph
  // becomes 2 * 255 / 3 = 170.
  const int maxLevel = converted.num_grays - 1;
  for (unsigned y = 0; y < converted.rows; ++y) {
    for (unsigned x = 0; x < converted.width; ++x) {
      const int level = converted.buffer[y * static_cast<unsigned>(converted.pitch) + x];
      coverage.push_back(static_cast<uint8_t>(level * 255 / maxLevel));
    }
  }
  FT_Bitmap_Done(library, &converted);
  return coverage;
}

// The same file opened apart from the font under test, in a library of its own.
class ReferenceFace {
 public:
  // The path must name a face that FreeType can open at this size, since the accessors and Load
  // read through face_. A face with bitmap strikes alone accepts only the exact size of one of
  // them.
  ReferenceFace(const std::string& path, int pixelSize) {
    EXPECT_EQ(FT_Init_FreeType(&library_), 0);
    EXPECT_EQ(FT_New_Face(library_, path.c_str(), 0, &face_), 0);
    EXPECT_EQ(FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(pixelSize)), 0);
  }
  ~ReferenceFace() {
    // The face goes first: FT_Done_FreeType also destroys the faces still open in its library, so
    // the reverse order would release this one twice.
    FT_Done_Face(face_);
    FT_Done_FreeType(library_);
  }
  // A copy would release the same face and library a second time.
  ReferenceFace(const ReferenceFace&) = delete;
  ReferenceFace& operator=(const ReferenceFace&) = delete;

  FT_Face face() const { return face_; }
  const FT_Size_Metrics& metrics() const { return face_->size->metrics; }
  int ascend() const { return FloorOf64ths(metrics().ascender); }
  FT_UInt GlyphOf(FT_ULong code) const { return FT_Get_Char_Index(face_, code); }

  ReferenceGlyph Load(FT_UInt glyphIndex) const {
    ReferenceGlyph glyph;
    // The slot belongs to the face and is overwritten by the next load, so everything needed is
    // copied out of it.
    EXPECT_EQ(FT_Load_Glyph(face_, glyphIndex, kGlyphLoadFlags), 0);
    const FT_GlyphSlot slot = face_->glyph;
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    glyph.width = static_cast<int>(slot->bitmap.width);
    glyph.rows = static_cast<int>(slot->bitmap.rows);
    glyph.advance = slot->advance.x;
    glyph.pixelMode = slot->bitmap.pixel_mode;
    // A glyph without a bitmap, such as the space, keeps an empty coverage; callers test width
    // before they use it.
    if (glyph.width > 0) glyph.coverage = ReferenceCoverage(library_, slot->bitmap);
    return glyph;
  }

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

// Joins the rows without any padding between them. A missing pixmap is recorded as a failure and
// gives an empty vector, because the fatal ASSERT macros cannot be used in a function that returns
// a value.
std::vector<uint8_t> PixelsOf(const TPixmapRef& pixmap) {
  std::vector<uint8_t> pixels;
  if (!pixmap) {
    ADD_FAILURE() << "no pixmap";
    return pixels;
  }
  for (int y = 0; y < pixmap->height(); ++y) {
    pixels.insert(pixels.end(), pixmap->Row(y), pixmap->Row(y) + pixmap->width());
  }
  return pixels;
}

// The pixmap holds `inner` (rows × width, top row first) inside a ring of `border` zeros.
void ExpectCoverageWithBorder(const TPixmap& pixmap, const std::vector<uint8_t>& inner, int width,
                              int rows, int border) {
  EXPECT_EQ(pixmap.format(), PF_A8);
  // The size checks are fatal because the loops below index `inner` by the pixmap's own width and
  // height.
  ASSERT_EQ(pixmap.width(), width + 2 * border);
  ASSERT_EQ(pixmap.height(), rows + 2 * border);
  for (int y = 0; y < pixmap.height(); ++y) {
    for (int x = 0; x < pixmap.width(); ++x) {
      // Shifts pixmap coordinates to those of the glyph. With a border of 1, pixel 0,0 becomes
      // -1,-1 and must be zero, while pixel 1,1 is inner[0].
      const int ix = x - border, iy = y - border;
      const bool inside = ix >= 0 && iy >= 0 && ix < width && iy < rows;
      ASSERT_EQ(pixmap.Row(y)[x], inside ? inner[static_cast<size_t>(iy * width + ix)] : 0)
          << "pixel " << x << "," << y;
    }
  }
}

// Checks rectangle, advance and pixels of a glyph against FreeType's rendering; the
// smooth style adds a zero ring around a glyph that has a bitmap.
void ExpectGlyphAsFreeType(const TGlyph& glyph, const ReferenceGlyph& ref, int ascend,
                           bool smooth) {
  const int border = smooth && ref.width > 0 ? 1 : 0;
  int x = 0, y = 0, w = 0, h = 0;
  glyph.GetRect(x, y, w, h);
  EXPECT_EQ(x, ref.left - border);
  // Turns FreeType's distance above the baseline into a distance below the top of the line. With
  // ascend 15, top 12 and a border of 1, the rectangle starts at y = 2.
  EXPECT_EQ(y, ascend - ref.top - border);
  EXPECT_EQ(w, ref.width + 2 * border);
  EXPECT_EQ(h, ref.rows + 2 * border);
  // The advance has no border term: the smooth ring enlarges the rectangle but must not move the
  // next character.
  EXPECT_EQ(glyph.Advance(), static_cast<float>(FloorOf64ths(ref.advance)));
  const TPixmapRef pixmap = glyph.Pixels();
  if (ref.width == 0) {
    EXPECT_EQ(pixmap, nullptr);
    return;
  }
  ASSERT_NE(pixmap, nullptr);
  ExpectCoverageWithBorder(*pixmap, ref.coverage, ref.width, ref.rows, border);
}

// Records a failure but still returns null, so callers check the pointer before using it. A plain
// string converts to a FontSource, and text with a double colon after its start then counts as a
// stream.
std::shared_ptr<TFreeTypeFont> LoadOrFail(const FontSource& src, int size, int style = 0) {
  auto font = TFreeTypeFont::Load(src, size, style);
  EXPECT_NE(font, nullptr) << src.text() << " at " << size;
  return font;
}

void CopyFile(const std::string& from, const fs::path& to) {
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

// Makes a folder the working directory while it lives.
class WorkingDirectory {
 public:
  // previous_ is set before the body changes the folder. An object of this class should be
  // declared after the TempDir it enters, so that it is destroyed first and the process has left
  // the folder by then.
  explicit WorkingDirectory(const fs::path& path) : previous_(fs::current_path()) {
    fs::current_path(path);
  }
  ~WorkingDirectory() { fs::current_path(previous_); }

 private:
  fs::path previous_;
};

// ---- Sizes and metrics ----

TEST(SourceFontMetrics, EqualFreeTypeSizeMetricsFloored) {
  const struct {
    std::string path;
    // The sizes for the strikes file are exact strikes, because ReferenceFace cannot open a
    // bitmap-only face at any other size.
    int size;
  } cases[] = {{kDejaVuSans, 6},  {kDejaVuSans, 12}, {kDejaVuSans, 15}, {kDejaVuSans, 18},
               {kDejaVuSans, 41}, {kStrikes, 10},    {kStrikes, 11},    {kStrikes, 16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " at " + std::to_string(c.size));
    const auto font = LoadOrFail(c.path, c.size, SMOOTHFONT);
    ASSERT_NE(font, nullptr);
    const ReferenceFace ref(c.path, c.size);
    EXPECT_EQ(font->Height(), FloorOf64ths(ref.metrics().height));
    EXPECT_EQ(font->ascend(), FloorOf64ths(ref.metrics().ascender));
    EXPECT_EQ(font->descend(), FloorOf64ths(ref.metrics().descender));
    // Depths below the baseline are negative, so flooring moves them away from the baseline and
    // never cuts into the descenders.
    EXPECT_LT(font->descend(), 0);
    EXPECT_EQ(font->CountGlyphs(), ref.face()->num_glyphs);
    EXPECT_EQ(font->Style(), SMOOTHFONT);
  }
}

TEST(SourceFontMetrics, NoPixelSizeGivesNull) {
  EXPECT_EQ(TFreeTypeFont::Load(kDejaVuSans, 0, 0), nullptr);
  EXPECT_EQ(TFreeTypeFont::Load(kDejaVuSans, -5, 0), nullptr);
  // Below the smallest strike (10) of a bitmap-only face.
  EXPECT_EQ(TFreeTypeFont::Load(kStrikes, 9, 0), nullptr);
}

TEST(SourceFontMetrics, FixedStrikesTakeTheLargestAtOrBelowTheRequest) {
  const struct {
    int request;
    int strike;
  } cases[] = {{18, 16}, {16, 16}, {15, 13}, {14, 13}, {13, 13}, {12, 11}, {11, 11}, {10, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE("request " + std::to_string(c.request));
    const auto font = LoadOrFail(kStrikes, c.request);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->face()->size->metrics.y_ppem, c.strike);
    // Opened at the strike, not at the request: FreeType itself refuses a size such as 15 for this
    // face, while the font falls back to 13.
    const ReferenceFace ref(kStrikes, c.strike);
    EXPECT_EQ(font->Height(), FloorOf64ths(ref.metrics().height));
    EXPECT_EQ(font->ascend(), FloorOf64ths(ref.metrics().ascender));
    EXPECT_EQ(font->descend(), FloorOf64ths(ref.metrics().descender));
  }
}

// ---- Character codes ----

TEST(SourceFontChars, GlyphIndexIsFreeTypesLessOne) {
  const auto font = LoadOrFail(kDejaVuSans, 16);
  ASSERT_NE(font, nullptr);
  const ReferenceFace ref(kDejaVuSans, 16);
  for (const int code : {0x20, 0x41, 0x7A, 0xE9, 0x416}) {
    // Makes sure that the font's index is at least 1, so a correct result can be confused neither
    // with the first glyph nor with the -1 for a missing one.
    ASSERT_GT(ref.GlyphOf(static_cast<FT_ULong>(code)), 1u);
    EXPECT_EQ(font->CharToGlyph(code),
              static_cast<int>(ref.GlyphOf(static_cast<FT_ULong>(code))) - 1)
        << code;
  }
  // Codes the charmap lacks map to FreeType's missing glyph 0: no glyph.
  for (const int code : {0xFFFF, 0xE000}) {
    ASSERT_EQ(ref.GlyphOf(static_cast<FT_ULong>(code)), 0u);
    EXPECT_EQ(font->CharToGlyph(code), -1) << code;
  }
}

TEST(SourceFontChars, FaceWithoutCharmapMapsNothingButHasGlyphs) {
  const auto mapped = LoadOrFail(kStrikes, 13);
  const auto unmapped = LoadOrFail(kStrikesNoCmap, 13);
  ASSERT_NE(mapped, nullptr);
  ASSERT_NE(unmapped, nullptr);
  EXPECT_EQ(mapped->CharToGlyph('A'), 0);
  EXPECT_EQ(mapped->CharToGlyph('B'), 1);
  // The file has three glyphs, and FreeType's glyph 0 is the one for missing characters. That
  // leaves indices 0 and 1 for A and B, and an unmapped code must give -1 rather than a further
  // index.
  EXPECT_EQ(mapped->CharToGlyph('C'), -1);
  ASSERT_EQ(unmapped->face()->charmap, nullptr);
  for (const int code : {0x00, 0x20, 0x41, 0x42, 0xE9})
    EXPECT_EQ(unmapped->CharToGlyph(code), -1) << code;
  ASSERT_EQ(unmapped->CountGlyphs(), 3);
  // Without a charmap the glyphs can still be reached by index; index 0 is FreeType's glyph 1.
  EXPECT_NE(unmapped->LoadGlyph(0)->Pixels(), nullptr);
}

// ---- Glyphs ----

TEST(SourceFontGlyphs, ScalableGlyphsEqualFreeTypesWithAndWithoutSmoothing) {
  // The text mixes descenders, an accented capital, codes beyond Latin-1 and a final space, so
  // negative offsets, tall glyphs and a glyph without a bitmap all pass through the same
  // comparison.
  const std::u32string text = U"AgjQW@1é,ЖÅ ";
  for (const int size : {12, 16, 18}) {
    for (const bool smooth : {false, true}) {
      SCOPED_TRACE("size " + std::to_string(size) + (smooth ? " smooth" : ""));
      const auto font = LoadOrFail(kDejaVuSans, size, smooth ? SMOOTHFONT : 0);
      ASSERT_NE(font, nullptr);
      const ReferenceFace ref(kDejaVuSans, size);
      for (const char32_t ch : text) {
        SCOPED_TRACE("char " + std::to_string(ch));
        const int index = font->CharToGlyph(static_cast<int>(ch));
        ASSERT_GE(index, 0);
        const auto glyph = font->LoadGlyph(index);
        ASSERT_NE(glyph, nullptr);
        ExpectGlyphAsFreeType(*glyph, ref.Load(static_cast<FT_UInt>(index + 1)), ref.ascend(),
                              smooth);
      }
    }
  }
}

TEST(SourceFontGlyphs, SpaceHasAdvanceButNoPixmapEvenWhenSmooth) {
  for (const int style : {0, static_cast<int>(SMOOTHFONT)}) {
    const auto font = LoadOrFail(kDejaVuSans, 16, style);
    ASSERT_NE(font, nullptr);
    const auto space = font->LoadGlyph(font->CharToGlyph(' '));
    // Starting from -1 shows that GetRect really writes its results. A width of 2 in the smooth
    // style would mean that the ring had been drawn around nothing.
    int x = -1, y = -1, w = -1, h = -1;
    space->GetRect(x, y, w, h);
    EXPECT_EQ(space->Pixels(), nullptr);
    EXPECT_EQ(w, 0);
    EXPECT_GT(space->Advance(), 0.0f);
    const ReferenceFace ref(kDejaVuSans, 16);
    ExpectGlyphAsFreeType(*space, ref.Load(ref.GlyphOf(' ')), ref.ascend(), style != 0);
  }
}

TEST(SourceFontGlyphs, AntialiasedGlyphHasIntermediateLevels) {
  const auto font = LoadOrFail(kDejaVuSans, 16);
  ASSERT_NE(font, nullptr);
  const auto pixels = PixelsOf(font->LoadGlyph(font->CharToGlyph('O'))->Pixels());
  const std::set<uint8_t> levels(pixels.begin(), pixels.end());
  // O has pixels wholly inside and wholly outside its outline; the levels between them come from
  // its curved edges.
  EXPECT_TRUE(levels.count(0) && levels.count(255));
  EXPECT_GT(levels.size(), 4u);
}

// Strike 10 holds 2-bit, 11 4-bit and 13/16 1-bit glyphs; each level is spread over 0..255.
TEST(SourceFontGlyphs, BitmapStrikesSpreadTheirLevelsOverFullCoverage) {
  const struct {
    int size;
    int pixelMode;
    int levels;
  } cases[] = {{10, FT_PIXEL_MODE_GRAY2, 4},
               {11, FT_PIXEL_MODE_GRAY4, 16},
               {13, FT_PIXEL_MODE_MONO, 2},
               {16, FT_PIXEL_MODE_MONO, 2}};
  for (const auto& c : cases) {
    for (const bool smooth : {false, true}) {
      SCOPED_TRACE("strike " + std::to_string(c.size) + (smooth ? " smooth" : ""));
      const auto font = LoadOrFail(kStrikes, c.size, smooth ? SMOOTHFONT : 0);
      ASSERT_NE(font, nullptr);
      const ReferenceFace ref(kStrikes, c.size);
      for (const int ch : {'A', 'B'}) {
        const auto glyph = font->LoadGlyph(font->CharToGlyph(ch));
        const ReferenceGlyph expected = ref.Load(ref.GlyphOf(static_cast<FT_ULong>(ch)));
        // Confirms that the strike really is stored at the depth this case is about; otherwise the
        // level check below would test something else.
        ASSERT_EQ(expected.pixelMode, c.pixelMode);
        // A fatal failure inside the helper only leaves the helper, so this wrapper is what stops
        // the test.
        ASSERT_NO_FATAL_FAILURE(ExpectGlyphAsFreeType(*glyph, expected, ref.ascend(), smooth));

        const auto pixels = PixelsOf(glyph->Pixels());
        std::set<int> levels(pixels.begin(), pixels.end());
        std::set<int> wanted;
        // Two bits give 0, 85, 170 and 255, four bits give steps of 17, and one bit gives 0 and
        // 255. The sets must match exactly, so A and B of the fixture have to use each level of
        // their strike.
        for (int level = 0; level < c.levels; ++level) wanted.insert(level * 255 / (c.levels - 1));
        EXPECT_EQ(levels, wanted);
      }
    }
  }
}

TEST(SourceFontGlyphs, SameGlyphIsRenderedOnceAndShared) {
  const auto font = LoadOrFail(kDejaVuSans, 16);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->renderCount(), 0);
  const int index = font->CharToGlyph('A');
  const auto first = font->LoadGlyph(index);
  EXPECT_EQ(font->renderCount(), 1);
  // Compares pointers: a second request returns the very same object, and the unchanged render
  // count shows that nothing was drawn again.
  EXPECT_EQ(font->LoadGlyph(index), first);
  EXPECT_EQ(font->renderCount(), 1);
  EXPECT_NE(font->LoadGlyph(font->CharToGlyph('B')), first);
  EXPECT_EQ(font->renderCount(), 2);
  // Another font object has a cache of its own.
  const auto other = LoadOrFail(kDejaVuSans, 16);
  // `first` keeps its glyph alive, so the address cannot have been reused and a different pointer
  // does mean a different object.
  EXPECT_NE(other->LoadGlyph(index), first);
}

TEST(SourceFontGlyphs, GlyphThatFailsToLoadStaysEmpty) {
  for (const int style : {0, static_cast<int>(SMOOTHFONT)}) {
    const auto font = LoadOrFail(kDejaVuSans, 16, style);
    ASSERT_NE(font, nullptr);
    // Source index CountGlyphs()−1 is FreeType glyph num_glyphs, which does not exist.
    const int index = font->CountGlyphs() - 1;
    const auto glyph = font->LoadGlyph(index);
    ASSERT_NE(glyph, nullptr);
    int x = -1, y = -1, w = -1, h = -1;
    glyph->GetRect(x, y, w, h);
    EXPECT_EQ(glyph->Pixels(), nullptr);
    EXPECT_EQ(glyph->Advance(), 0.0f);
    EXPECT_EQ((std::vector{x, y, w, h}), (std::vector{0, 0, 0, 0}));
    // A failed load counts as a rendering, and its empty glyph is cached like any other. Asking
    // again returns the same object without a second try.
    EXPECT_EQ(font->renderCount(), 1);
    EXPECT_EQ(font->LoadGlyph(index), glyph);
    EXPECT_EQ(font->renderCount(), 1);
    // The face still works after the failed load.
    EXPECT_NE(font->LoadGlyph(font->CharToGlyph('A'))->Pixels(), nullptr);
  }
}

TEST(SourceFontGlyphs, IndexOutsideTheFontGivesNull) {
  const auto font = LoadOrFail(kStrikes, 13);
  ASSERT_NE(font, nullptr);
  // An index outside 0 to CountGlyphs() - 1 gives null and renders nothing, whereas an index
  // within the range whose load fails gives an empty glyph.
  EXPECT_EQ(font->LoadGlyph(-1), nullptr);
  EXPECT_EQ(font->LoadGlyph(font->CountGlyphs()), nullptr);
  EXPECT_EQ(font->renderCount(), 0);
}

// ---- Coverage of FreeType bitmaps in every layout ----

TEST(CoveragePixmap, UnpacksEveryModeAndFlowLikeFreeType) {
  FT_Library library = FreeTypeLibrary();
  ASSERT_NE(library, nullptr);
  const struct {
    unsigned char mode;
    int depth;
  } modes[] = {{FT_PIXEL_MODE_MONO, 1},
               {FT_PIXEL_MODE_GRAY2, 2},
               {FT_PIXEL_MODE_GRAY4, 4},
               {FT_PIXEL_MODE_GRAY, 8}};
  for (const auto& m : modes) {
    // Widths 5 and 11 end inside a byte at one, two and four bits per pixel, so the unused bits of
    // a row's last byte must be left out.
    for (const int width : {1, 5, 11}) {
      for (const int padding : {0, 3}) {
        for (const int flow : {1, -1}) {
          for (const int border : {0, 1}) {
            SCOPED_TRACE("mode " + std::to_string(m.mode) + " width " + std::to_string(width) +
                         " padding " + std::to_string(padding) + " flow " + std::to_string(flow) +
                         " border " + std::to_string(border));
            const int rows = 3;
            // Rounds the row up to whole bytes: 11 pixels of 2 bits are 22 bits, so 3 bytes,
            // before the padding that a reader must skip.
            const int rowBytes = (width * m.depth + 7) / 8 + padding;
            // Exactly the bitmap's bytes: a read past its rows is a heap overflow.
            std::vector<unsigned char> bytes(static_cast<size_t>(rows * rowBytes));
            for (size_t i = 0; i < bytes.size(); ++i)
              bytes[i] = static_cast<unsigned char>(i * 97 + 13);
            FT_Bitmap bitmap;
            FT_Bitmap_Init(&bitmap);
            bitmap.rows = rows;
            bitmap.width = static_cast<unsigned>(width);
            // A negative pitch means that the bottom row comes first in memory. The buffer pointer
            // still names the lowest address, so the top row has to be found from the other end.
            bitmap.pitch = flow * rowBytes;
            bitmap.buffer = bytes.data();
            bitmap.pixel_mode = m.mode;
            // FreeType uses num_grays for the 8-bit mode; the smaller modes fix their number of
            // levels themselves.
            bitmap.num_grays = m.mode == FT_PIXEL_MODE_GRAY ? 256 : 0;

            const std::vector<uint8_t> expected = ReferenceCoverage(library, bitmap);
            const TPixmapRef pixmap = CoveragePixmap(bitmap, border);
            ASSERT_NE(pixmap, nullptr);
            ExpectCoverageWithBorder(*pixmap, expected, width, rows, border);
          }
        }
      }
    }
  }
}

TEST(CoveragePixmap, NoPixmapForEmptyBitmapsOrModesWithoutCoverage) {
  std::vector<unsigned char> bytes(64, 0xFF);
  FT_Bitmap bitmap;
  FT_Bitmap_Init(&bitmap);
  bitmap.rows = 2;
  bitmap.width = 4;
  // 32 bytes a row are enough for four pixels in any of the modes below, even at four bytes each,
  // so the mode alone is the reason for a null result.
  bitmap.pitch = 32;
  bitmap.buffer = bytes.data();
  for (const unsigned char mode :
       {FT_PIXEL_MODE_NONE, FT_PIXEL_MODE_LCD, FT_PIXEL_MODE_LCD_V, FT_PIXEL_MODE_BGRA}) {
    bitmap.pixel_mode = mode;
    EXPECT_EQ(CoveragePixmap(bitmap, 0), nullptr) << int{mode};
  }
  bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
  // The same bitmap works once its mode has coverage, which shows that the nulls above did not
  // come from its size or buffer.
  ASSERT_NE(CoveragePixmap(bitmap, 0), nullptr);
  bitmap.width = 0;
  // With no width there is no pixmap even when a border is asked for, so a ring around nothing is
  // never made.
  EXPECT_EQ(CoveragePixmap(bitmap, 1), nullptr);
}

// ---- Sources: files, names, streams ----

TEST(SourceFontFiles, FilesThatAreNoFontGiveNull) {
  const TempDir dir;
  const fs::path text = dir.path() / "notes.ttf";
  std::ofstream(text) << "not a font at all\n";
  const fs::path empty = dir.path() / "empty.ttf";
  // Creates an empty file. The braces are needed: with parentheses this statement would declare a
  // variable named `empty`.
  std::ofstream{empty};
  for (const fs::path& path : {text, empty, dir.path() / "missing.ttf", dir.path()}) {
    EXPECT_EQ(TFreeTypeFont::Load(path.string(), 16, 0), nullptr) << path;
  }
}

TEST(SourceFontFiles, NameBeyondLatin1Opens) {
  const TempDir dir;
  const fs::path renamed = dir.path() / "шрифт.ttf";
  CopyFile(kDejaVuSans, renamed);
  const auto font = LoadOrFail(FontSource::File(renamed.string()), 16);
  ASSERT_NE(font, nullptr);
  // The reference opens the original path, so the comparison also proves that the renamed copy was
  // read and no other font took its place.
  const ReferenceFace ref(kDejaVuSans, 16);
  const int index = font->CharToGlyph('A');
  ExpectGlyphAsFreeType(*font->LoadGlyph(index), ref.Load(static_cast<FT_UInt>(index + 1)),
                        ref.ascend(), false);
}

TEST(SourceFontFiles, PlainFileSourceIgnoresDoubleColons) {
  const TempDir dir;
  const fs::path odd = dir.path() / "a::b.ttf";
  CopyFile(kDejaVuSans, odd);
  EXPECT_TRUE(FontSource(odd.string()).IsStream());
  // As a stream its protocol is the folder part, which nothing reads.
  EXPECT_EQ(TFreeTypeFont::Load(odd.string(), 16, 0), nullptr);
  const auto font = LoadOrFail(FontSource::File(odd.string()), 16);
  ASSERT_NE(font, nullptr);
  // _buf holds the bytes of a font read as a stream; an empty one shows that the file was opened
  // directly.
  EXPECT_TRUE(font->_buf.empty());
}

TEST(SourceFontFiles, DoubleColonsAtTheStartNameAFile) {
  const TempDir dir;
  CopyFile(kDejaVuSans, dir.path() / "::font.ttf");
  // The name must begin with the colons to be tested, so it cannot carry a folder in front;
  // entering the folder makes the bare name work.
  const WorkingDirectory inside(dir.path());
  EXPECT_FALSE(FontSource("::font.ttf").IsStream());
  const auto font = LoadOrFail("::font.ttf", 16);
  ASSERT_NE(font, nullptr);
  EXPECT_TRUE(font->_buf.empty());
}

TEST(SourceFontStreams, FileStreamGivesTheSameFont) {
  const std::string data = testing::ReadFile(kDejaVuSans);
  const auto streamed = LoadOrFail("file::" + std::string(kDejaVuSans), 16, SMOOTHFONT);
  const auto direct = LoadOrFail(kDejaVuSans, 16, SMOOTHFONT);
  ASSERT_NE(streamed, nullptr);
  ASSERT_NE(direct, nullptr);
  // A streamed font keeps the whole file in _buf. FreeType does not copy the data of a face opened
  // from memory, so such bytes must live as long as the face.
  EXPECT_EQ(streamed->_buf, std::vector<FT_Byte>(data.begin(), data.end()));
  EXPECT_EQ(streamed->Height(), direct->Height());
  EXPECT_EQ(streamed->ascend(), direct->ascend());
  EXPECT_EQ(streamed->descend(), direct->descend());
  EXPECT_EQ(streamed->CountGlyphs(), direct->CountGlyphs());
  for (const int ch : {0x41, 0x67, 0xE9}) {
    const int index = streamed->CharToGlyph(ch);
    ASSERT_EQ(index, direct->CharToGlyph(ch));
    const auto a = streamed->LoadGlyph(index);
    const auto b = direct->LoadGlyph(index);
    int ax, ay, aw, ah, bx, by, bw, bh;
    a->GetRect(ax, ay, aw, ah);
    b->GetRect(bx, by, bw, bh);
    EXPECT_EQ((std::vector{ax, ay, aw, ah}), (std::vector{bx, by, bw, bh}));
    EXPECT_EQ(a->Advance(), b->Advance());
    EXPECT_EQ(PixelsOf(a->Pixels()), PixelsOf(b->Pixels()));
  }
}

TEST(SourceFontStreams, UnreadableStreamsGiveNothing) {
  const TempDir dir;
  const fs::path text = dir.path() / "notes.txt";
  std::ofstream(text) << "not a font";
  const fs::path empty = dir.path() / "empty.ttf";
  std::ofstream{empty};
  EXPECT_EQ(ReadStream("file::" + text.string()),
            (std::vector<FT_Byte>{'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'}));
  for (const std::string& source :
       {"file::" + (dir.path() / "missing.ttf").string(), "file::" + dir.path().string(),
        "file::" + empty.string(), "http::" + std::string(kDejaVuSans),
        "::" + std::string(kDejaVuSans)}) {
    // An empty result is how ReadStream reports failure, so an empty file looks the same as a
    // missing one, a folder or a protocol that is not read.
    EXPECT_TRUE(ReadStream(source).empty()) << source;
    EXPECT_EQ(TFreeTypeFont::Load(source, 16, 0), nullptr) << source;
  }
  // Bytes that are there but no font.
  EXPECT_EQ(TFreeTypeFont::Load("file::" + text.string(), 16, 0), nullptr);
}

// ---- Lifetime and loader ----

TEST(SourceFontLifetime, FaceGoesWithTheLastReferenceToTheFont) {
  for (const std::string& source :
       {std::string(kDejaVuSans), "file::" + std::string(kDejaVuSans)}) {
    // Declared before the font because the finalizer writes to it when the face is destroyed.
    bool released = false;
    auto font = LoadOrFail(source, 16);
    ASSERT_NE(font, nullptr);
    FT_Face face = font->face();
    face->generic.data = &released;
    // FreeType calls this with the face itself while destroying it. A function pointer needs a
    // lambda without captures, so the flag is reached through generic.data.
    face->generic.finalizer = [](void* object) {
      *static_cast<bool*>(static_cast<FT_Face>(object)->generic.data) = true;
    };
    // The glyph is still held when the last font reference goes. It must not own the font, or the
    // face would not be released at that point.
    const auto glyph = font->LoadGlyph(font->CharToGlyph('A'));
    auto second = font;
    font.reset();
    EXPECT_FALSE(released);
    second.reset();
    EXPECT_TRUE(released) << source;
    EXPECT_NE(glyph->Pixels(), nullptr);  // glyphs handed out outlive their font
  }
}

TEST(FreeTypeFontLoader, DeclinesEmptyTextAndOtherwiseLoads) {
  TFreeTypeFontLoader loader;
  EXPECT_EQ(loader.LoadFont("", 16, 0), nullptr);
  EXPECT_EQ(loader.LoadFont(FontSource::File(""), 16, 0), nullptr);
  const auto font = loader.LoadFont(kDejaVuSans, 17, SMOOTHFONT);
  ASSERT_NE(font, nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<TFreeTypeFont>(font), nullptr);
  EXPECT_EQ(font->Style(), SMOOTHFONT);
  // The shift by 6 divides by 64 rounding down, as FloorOf64ths does. The temporary face lives
  // until the end of the whole expression, long enough for its metrics to be read.
  EXPECT_EQ(font->Height(), ReferenceFace(kDejaVuSans, 17).metrics().height >> 6);
}

}  // namespace
}  // namespace cellfont
