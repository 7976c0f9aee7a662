/*
 * Checks CoveragePixmap from both sides: bitmaps in four pixel depths must come out with the
 * coverage FreeType's own conversion gives, and bitmaps without width or in other modes must give
 * null. The first test crosses mode, width, row padding, flow and border, and builds each bitmap
 * by hand over a byte vector. The second keeps one bitmap and changes a field at a time.
 */
#include "imagefont/coverage_pixmap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imagefont/freetype_library.h"
#include "support/freetype_reference.h"

// After ft2build.h, which defines where FreeType's headers are.
#include FT_BITMAP_H

namespace cellfont {
namespace {

using testing::ExpectCoverageWithBorder;
using testing::ReferenceCoverage;

// Coverage of FreeType bitmaps in every layout, against FreeType's own conversion.
TEST(CoveragePixmap, UnpacksEveryModeAndFlowLikeFreeType) {
  FreeTypeLibraryRef library;
  std::string error;
  ASSERT_TRUE(TFreeTypeLibrary::Create(library, error)) << error;
  const struct {
    unsigned char mode;
    int depth;
  } modes[] = {{FT_PIXEL_MODE_MONO, 1},
               {FT_PIXEL_MODE_GRAY2, 2},
               {FT_PIXEL_MODE_GRAY4, 4},
               {FT_PIXEL_MODE_GRAY, 8}};
  for (const auto& m : modes) {
    for (const int width : {1, 5, 11}) {
      for (const int padding : {0, 3}) {
        for (const int flow : {1, -1}) {
          for (const int border : {0, 1}) {
            SCOPED_TRACE("mode " + std::to_string(m.mode) + " width " + std::to_string(width) +
                         " padding " + std::to_string(padding) + " flow " + std::to_string(flow) +
                         " border " + std::to_string(border));
            const int rows = 3;
            // The row's bits rounded up to whole bytes, then the padding: width 5 at depth 2 is 10
            // bits, (10 + 7) / 8 = 2 bytes, or 5 with padding 3.
            const int rowBytes = (width * m.depth + 7) / 8 + padding;
            // Exactly the bitmap's bytes: a read past its rows is a heap overflow.
            std::vector<unsigned char> bytes(static_cast<size_t>(rows * rowBytes));
            for (size_t i = 0; i < bytes.size(); ++i)
              bytes[i] = static_cast<unsigned char>(i * 97 + 13);
            FT_Bitmap bitmap;
            FT_Bitmap_Init(&bitmap);
            bitmap.rows = rows;
            bitmap.width = static_cast<unsigned>(width);
            // A negative pitch tells FreeType that the rows run bottom up in memory; the buffer
            // still points at the lowest address.
            bitmap.pitch = flow * rowBytes;
            bitmap.buffer = bytes.data();
            bitmap.pixel_mode = m.mode;
            bitmap.num_grays = m.mode == FT_PIXEL_MODE_GRAY ? 256 : 0;

            const std::vector<uint8_t> expected = ReferenceCoverage(library->get(), bitmap);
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
  bitmap.pitch = 32;
  bitmap.buffer = bytes.data();
  for (const unsigned char mode :
       {FT_PIXEL_MODE_NONE, FT_PIXEL_MODE_LCD, FT_PIXEL_MODE_LCD_V, FT_PIXEL_MODE_BGRA}) {
    bitmap.pixel_mode = mode;
    EXPECT_EQ(CoveragePixmap(bitmap, 0), nullptr) << int{mode};
  }
  bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
  // In a supported mode the same bitmap gives a pixmap, so the nulls above come from the mode
  // alone.
  ASSERT_NE(CoveragePixmap(bitmap, 0), nullptr);
  bitmap.width = 0;
  EXPECT_EQ(CoveragePixmap(bitmap, 1), nullptr);
}

}  // namespace
}  // namespace cellfont
