/*
 * Renders glyphs with FreeType directly and checks the glyphs of the fonts under test against
 * them. A reference face loads a glyph and copies its metrics and coverage out of FreeType's slot,
 * which the next load overwrites. The checks then derive from that copy the rectangle, border and
 * pixels a tested glyph should have. Mismatches are reported through GoogleTest, so the calls
 * belong inside a running test.
 */
#include "support/freetype_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

// After ft2build.h, which defines where FreeType's headers are.
#include FT_BITMAP_H

namespace cellfont::testing {

// Rounds towards minus infinity, where integer division would round towards zero: 127 gives 1, and
// -65 gives -2 rather than -1.
int FloorOf64ths(long value) { return static_cast<int>(std::floor(value / 64.0)); }

std::vector<uint8_t> ReferenceCoverage(FT_Library library, const FT_Bitmap& bitmap) {
  FT_Bitmap converted;
  FT_Bitmap_Init(&converted);
  // The conversion yields one byte per pixel, and the alignment of 1 leaves the rows without
  // padding.
  EXPECT_EQ(FT_Bitmap_Convert(library, &bitmap, &converted, 1), 0);
  std::vector<uint8_t> coverage;
  const int maxLevel = converted.num_grays - 1;
  for (unsigned y = 0; y < converted.rows; ++y) {
    for (unsigned x = 0; x < converted.width; ++x) {
      const int level = converted.buffer[y * static_cast<unsigned>(converted.pitch) + x];
      // Stretches the bitmap's own levels to 0..255: with 2 greys level 1 becomes 255, with 16
      // greys level 5 becomes 85, and with 256 greys levels stay as they are.
      coverage.push_back(static_cast<uint8_t>(level * 255 / maxLevel));
    }
  }
  FT_Bitmap_Done(library, &converted);
  return coverage;
}

ReferenceFace::ReferenceFace(const std::string& path, int pixelSize,
                             const GlyphRendering& rendering)
    : rendering_(rendering) {
  EXPECT_EQ(FT_Init_FreeType(&library_), 0);
  EXPECT_EQ(FT_New_Face(library_, path.c_str(), 0, &face_), 0);
  EXPECT_EQ(FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(pixelSize)), 0);
}

ReferenceFace::~ReferenceFace() {
  // The face goes first: closing the library would destroy it too and leave face_ dangling.
  FT_Done_Face(face_);
  FT_Done_FreeType(library_);
}

int ReferenceFace::LargestAcceptedSize(const std::string& path, int request) {
  // Each size gets a new library and face, so a refused size cannot affect the next attempt. If a
  // face takes 13 but neither 14 nor 15, a request of 15 returns 13 on the third try.
  for (int size = request; size > 0; --size) {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    EXPECT_EQ(FT_Init_FreeType(&library), 0);
    EXPECT_EQ(FT_New_Face(library, path.c_str(), 0, &face), 0);
    const bool taken = FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size)) == 0;
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    if (taken) return size;
  }
  return 0;
}

ReferenceGlyph ReferenceFace::Load(FT_UInt glyphIndex) const {
  ReferenceGlyph glyph = TryLoad(glyphIndex);
  EXPECT_EQ(glyph.error, 0) << "glyph " << glyphIndex;
  return glyph;
}

ReferenceGlyph ReferenceFace::TryLoad(FT_UInt glyphIndex) const {
  ReferenceGlyph glyph;
  glyph.error = FT_Load_Glyph(face_, glyphIndex, GlyphLoadFlags(rendering_) | FT_LOAD_RENDER);
  if (glyph.error != 0) return glyph;
  const FT_GlyphSlot slot = face_->glyph;
  glyph.left = slot->bitmap_left;
  glyph.top = slot->bitmap_top;
  glyph.width = static_cast<int>(slot->bitmap.width);
  glyph.rows = static_cast<int>(slot->bitmap.rows);
  glyph.advance = slot->advance.x;
  glyph.pixelMode = slot->bitmap.pixel_mode;
  // A glyph without width, such as a space, keeps an empty coverage, so At must not be called on
  // it.
  if (glyph.width > 0) glyph.coverage = ReferenceCoverage(library_, slot->bitmap);
  return glyph;
}

std::vector<uint8_t> PixelsOf(const TPixmapRef& pixmap) {
  std::vector<uint8_t> pixels;
  if (!pixmap) {
    ADD_FAILURE() << "no pixmap";
    return pixels;
  }
  for (int y = 0; y < pixmap->height(); ++y) {
    // Takes width() bytes from each row, which is the whole row only for formats of one byte per
    // pixel such as PF_A8.
    pixels.insert(pixels.end(), pixmap->Row(y), pixmap->Row(y) + pixmap->width());
  }
  return pixels;
}

void ExpectCoverageWithBorder(const TPixmap& pixmap, const std::vector<uint8_t>& inner, int width,
                              int rows, int border) {
  EXPECT_EQ(pixmap.format(), PF_A8);
  // A failed ASSERT leaves only this function; the calling test goes on.
  ASSERT_EQ(pixmap.width(), width + 2 * border);
  ASSERT_EQ(pixmap.height(), rows + 2 * border);
  std::vector<uint8_t> expected(static_cast<size_t>(pixmap.width()));
  for (int y = 0; y < pixmap.height(); ++y) {
    // Maps back to the inner image: with a border of 1, pixel (0, 0) becomes (-1, -1) and must be
    // zero, while (1, 1) becomes the first inner value.
    const int iy = y - border;
    for (int x = 0; x < pixmap.width(); ++x) {
      const int ix = x - border;
      const bool inside = ix >= 0 && iy >= 0 && ix < width && iy < rows;
      expected[static_cast<size_t>(x)] = inside ? inner[static_cast<size_t>(iy * width + ix)] : 0;
    }
    const uint8_t* row = pixmap.Row(y);
    // Only a row that differs is walked pixel by pixel, to name its first wrong pixel.
    if (std::equal(expected.begin(), expected.end(), row)) continue;
    for (int x = 0; x < pixmap.width(); ++x) {
      ASSERT_EQ(row[x], expected[static_cast<size_t>(x)]) << "pixel " << x << "," << y;
    }
  }
}

void ExpectGlyphAsFreeType(const TGlyph& glyph, const ReferenceGlyph& ref, int ascend, bool smooth,
                           const PixelBox& window) {
  // Starting at -1 makes a GetRect that writes nothing fail even where zeros are expected.
  int x = -1, y = -1, w = -1, h = -1;
  glyph.GetRect(x, y, w, h);
  const TPixmapRef pixmap = glyph.Pixels();
  if (ref.error != 0) {
    EXPECT_EQ((std::vector{x, y, w, h}), (std::vector{0, 0, 0, 0}));
    EXPECT_EQ(glyph.Advance(), 0.0f);
    EXPECT_EQ(pixmap, nullptr);
    return;
  }
  EXPECT_EQ(glyph.Advance(), static_cast<float>(FloorOf64ths(ref.advance)));

  // FreeType's top counts up from the baseline, the box counts down from the top of the line:
  // ascend 12 and top 9 put the first row at y = 3.
  const PixelBox whole{ref.left, ascend - ref.top, ref.left + ref.width,
                       ascend - ref.top + ref.rows};
  const bool clipped = !window.Contains(whole);
  PixelBox kept = clipped ? whole.Intersect(window) : whole;
  // A glyph clipped away entirely is expected at 0, 0, whereas a blank glyph inside the window
  // keeps its own position.
  if (clipped && kept.empty()) kept = {};
  const bool hasPixels = ref.width > 0 && !kept.empty();
  // The ring grows the box on every side: a kept part of 5 by 7 at (2, 3) is expected as 7 by 9 at
  // (1, 2).
  const int border = smooth && hasPixels ? 1 : 0;
  EXPECT_EQ(x, kept.left - border);
  EXPECT_EQ(y, kept.top - border);
  EXPECT_EQ(w, kept.right - kept.left + 2 * border);
  EXPECT_EQ(h, kept.bottom - kept.top + 2 * border);
  if (!hasPixels) {
    EXPECT_EQ(pixmap, nullptr);
    return;
  }
  ASSERT_NE(pixmap, nullptr);
  const int keptWidth = static_cast<int>(kept.right - kept.left);
  const int keptRows = static_cast<int>(kept.bottom - kept.top);
  std::vector<uint8_t> inner;
  inner.reserve(static_cast<size_t>(keptWidth) * keptRows);
  // Rows and columns count from the corner of the whole rendering: with whole.left -3 and
  // kept.left 0, copying starts at column 3.
  for (int64_t row = kept.top - whole.top; row < kept.bottom - whole.top; ++row) {
    for (int64_t column = kept.left - whole.left; column < kept.right - whole.left; ++column) {
      inner.push_back(ref.At(static_cast<int>(column), static_cast<int>(row)));
    }
  }
  ExpectCoverageWithBorder(*pixmap, inner, keptWidth, keptRows, border);
}

}  // namespace cellfont::testing
