/*
 * Draws small pixmaps through an image's frame onto a 512 by 512 canvas and compares raster pixels
 * with expected colours. The fixture's tests start on a canvas cleared to one known colour, so a
 * pixel still holding it counts as untouched. Colour, alpha, blend mode, clip and transform are
 * canvas state that lasts from draw to draw, so each must be set before the draw it is meant for.
 * The last test needs no canvas: it checks when a frame is built.
 */
#include "canvas/image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "canvas/canvas.h"
#include "support/canvas_fakes.h"

namespace cellfont {
namespace {

// Must equal the clear colour the fixture sets, channel by channel. Its blue of 0x0C never matches
// DistinctTexels, whose blue is 0x99.
constexpr uint32_t kSentinel = 0x0A0B0C;

// A canvas cleared to a sentinel colour, alpha blending on, as the batch runs it.
struct ImageDrawing : ::testing::Test {
  // Declared before canvas because members are initialised in this order and the canvas's clock is
  // made from it.
  std::shared_ptr<testing::FakeTime> time = std::make_shared<testing::FakeTime>();
  Canvas canvas{512, 512, 60, OpenHeadlessDisplay(), testing::FakeClock(time)};

  ImageDrawing() {
    canvas.state().clscolor_red = 0x0A;
    canvas.state().clscolor_green = 0x0B;
    canvas.state().clscolor_blue = 0x0C;
    canvas.Clear();
    canvas.SetBlendMode(ALPHABLEND);
  }

  // Draws the whole image with its top-left corner at (tx, ty).
  void DrawWhole(TImage& image, float tx, float ty) {
    const TImageFrame* frame = image.Frame(0);
    // A failed assertion returns from this helper only; the calling test carries on.
    ASSERT_NE(frame, nullptr);
    const auto w = static_cast<float>(image.width()), h = static_cast<float>(image.height());
    // Quad and source rectangle have the same size, so under the identity transform one texel
    // covers one pixel.
    frame->Draw(canvas, 0, 0, w, h, tx, ty, 0, 0, w, h);
  }
};

// Opaque texels that all differ, so any shift, flip or stretch shows.
TPixmapRef DistinctTexels(int w, int h) {
  auto pixmap = std::make_shared<TPixmap>(w, h, PF_RGBA8888);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Red grows with x and green with y. They fit in 8 bits up to x = 10 (240) and y = 9 (255);
      // a larger y would spill into red. The 8 by 8 image reaches 180 and 205.
      pixmap->WritePixel(x, y, 0xFF000000u | (40 + 20 * x) << 16 | (30 + 25 * y) << 8 | 0x99);
    }
  }
  return pixmap;
}

// The raster is compared as 0xRRGGBB, so the alpha that ReadPixel returns has to go first.
uint32_t Rgb(uint32_t argb) { return argb & 0xFFFFFF; }

// A coverage pixmap holding every coverage 0..255 in one row.
TPixmapRef EveryCoverage() {
  auto pixmap = std::make_shared<TPixmap>(256, 1, PF_A8);
  for (int a = 0; a < 256; ++a) pixmap->Row(0)[a] = static_cast<uint8_t>(a);
  return pixmap;
}

TEST_F(ImageDrawing, WhiteCoverageOverBlackGivesTheCoverageExactly) {
  canvas.SetColor(255, 255, 255);
  canvas.FillRect(0, 0, 512, 512);
  canvas.SetColor(0, 0, 0);
  canvas.FillRect(0, 10, 256, 1);
  // Back to white, since the current colour tints the coverage; left black, both rows would come
  // out wrong.
  canvas.SetColor(255, 255, 255);
  const TImageRef image = TImage::Load(EveryCoverage(), IMAGE_FILTERED | IMAGE_MIPMAPPED, 0, 0, 0);
  DrawWhole(*image, 0, 10);  // over black
  DrawWhole(*image, 0, 20);  // over white
  for (int a = 0; a < 256; ++a) {
    EXPECT_EQ(canvas.raster().Get(a, 10), 0x010101u * a) << "coverage " << a;
    // White over white must stay 255 at every coverage, which catches blend rounding that loses a
    // step.
    EXPECT_EQ(canvas.raster().Get(a, 20), 0xFFFFFFu) << "coverage " << a;
  }
}

TEST_F(ImageDrawing, ZeroAlphaLeavesThePixelAndMaskModeThresholdsAtHalf) {
  auto pixmap = std::make_shared<TPixmap>(3, 1, PF_A8);
  pixmap->Row(0)[0] = 0;
  pixmap->Row(0)[1] = 127;
  pixmap->Row(0)[2] = 128;
  const TImageRef image = TImage::Load(pixmap, 0, 0, 0, 0);
  DrawWhole(*image, 0, 0);
  EXPECT_EQ(canvas.raster().Get(0, 0), kSentinel) << "no alpha test in alpha blending";
  canvas.SetBlendMode(MASKBLEND);
  DrawWhole(*image, 0, 1);
  EXPECT_EQ(canvas.raster().Get(0, 1), kSentinel);
  EXPECT_EQ(canvas.raster().Get(1, 1), kSentinel);
  // Coverage 128 passes the threshold and is written at full strength, not blended at 128/255 with
  // the sentinel.
  EXPECT_EQ(canvas.raster().Get(2, 1), 0xFFFFFFu);
}

// The pixel contract: texel (i, j) lands on pixel (tx + i, ty + j) and nowhere
// else, exactly, whatever the filtered and mipmapped flags.
TEST_F(ImageDrawing, EachTexelLandsOnExactlyOnePixel) {
  struct Case {
    int flags, tx, ty;
  };
  const Case cases[] = {{0, 0, 0},
                        {IMAGE_FILTERED | IMAGE_MIPMAPPED, 0, 0},
                        {0, 37, 101},
                        {IMAGE_FILTERED, 37, 101},
                        {IMAGE_MIPMAPPED, 37, 101},
                        {IMAGE_FILTERED | IMAGE_MIPMAPPED, 37, 101},
                        {IMAGE_FILTERED | IMAGE_MIPMAPPED, 509, -1}};  // cut by the edges
  const TPixmapRef pixmap = DistinctTexels(5, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "flags " << c.flags << " at " << c.tx << "," << c.ty);
    // Without this, pixels from the previous case would show up as stray ones.
    canvas.Clear();
    const TImageRef image = TImage::Load(pixmap, c.flags, 0, 0, 0);
    DrawWhole(*image, static_cast<float>(c.tx), static_cast<float>(c.ty));
    testing::ExpectRaster(canvas, [&](int x, int y) {
      // Works back from pixel to texel. With the image at (509, -1), pixel (511, 0) is texel (2,
      // 1); texel row 0 and columns 3 and 4 fall off the canvas.
      const int i = x - c.tx, j = y - c.ty;
      const bool covered = i >= 0 && i < 5 && j >= 0 && j < 3;
      return covered ? Rgb(pixmap->ReadPixel(i, j)) : kSentinel;
    });
  }
}

TEST_F(ImageDrawing, TexelColourIsTintedByTheColourAndAlpha) {
  auto pixmap = std::make_shared<TPixmap>(1, 1, PF_RGBA8888);
  pixmap->WritePixel(0, 0, 0xFFC86432);  // 200, 100, 50, opaque
  const TImageRef image = TImage::Load(pixmap, 0, 0, 0, 0);
  canvas.SetColor(128, 255, 64);
  DrawWhole(*image, 4, 4);
  const auto tinted = [](double channel, double colour) {
    return static_cast<uint32_t>(std::lround(channel * colour / 255.0));
  };
  // Rounded to nearest: 200 * 128 / 255 = 100.4 gives 100, green stays 100, and 50 * 64 / 255 =
  // 12.5 and a little gives 13.
  EXPECT_EQ(canvas.raster().Get(4, 4),
            tinted(200, 128) << 16 | tinted(100, 255) << 8 | tinted(50, 64));

  // Half the current alpha: white over black comes out at half brightness.
  canvas.Clear();
  canvas.SetColor(0, 0, 0);
  canvas.FillRect(0, 0, 1, 1);
  canvas.SetColor(255, 255, 255);
  canvas.state().color_alpha = 0.5f;
  auto white = std::make_shared<TPixmap>(1, 1, PF_A8);
  white->Row(0)[0] = 255;
  DrawWhole(*TImage::Load(white, 0, 0, 0, 0), 0, 0);
  // Half of 255 is 127.5, and the expected result is 128, not 127.
  EXPECT_EQ(canvas.raster().Get(0, 0), 0x808080u);
}

// One rule for colour values outside 0..255: each channel is clamped, whether
// it fills, clears or tints an image.
TEST_F(ImageDrawing, OutOfRangeColoursAreClampedAlikeByFillClearAndTint) {
  struct Case {
    int red, green, blue;
    uint32_t clamped;
  };
  // Clamping differs from keeping the low byte, which would turn 300 into 44 and 256 into 0. The
  // last case sits near both ends of int.
  const Case cases[] = {{300, -5, 128, 0xFF0080},
                        {256, 511, -1, 0xFFFF00},
                        {-256, 1000, 255, 0x00FFFF},
                        {-2147483647, 2147483647, 7, 0x00FF07}};
  auto white = std::make_shared<TPixmap>(1, 1, PF_RGBA8888);
  white->WritePixel(0, 0, 0xFFFFFFFF);
  const TImageRef image = TImage::Load(white, 0, 0, 0, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.red << ", " << c.green << ", " << c.blue);
    canvas.state().clscolor_red = c.red;
    canvas.state().clscolor_green = c.green;
    canvas.state().clscolor_blue = c.blue;
    canvas.Clear();
    // The draws below stay in row 0, so this pixel shows the clear alone.
    EXPECT_EQ(canvas.raster().Get(7, 7), c.clamped) << "clear colour";
    canvas.SetColor(c.red, c.green, c.blue);
    for (const int mode : {ALPHABLEND, SOLIDBLEND, MASKBLEND}) {
      canvas.SetBlendMode(mode);
      canvas.FillRect(0, 0, 1, 1);
      // The texel is opaque white, so tinting it must give exactly the current colour in each of
      // the three modes.
      DrawWhole(*image, 1, 0);
      EXPECT_EQ(canvas.raster().Get(0, 0), c.clamped) << "fill, mode " << mode;
      EXPECT_EQ(canvas.raster().Get(1, 0), c.clamped) << "tint, mode " << mode;
    }
    // The mask colour follows the same rule.
    auto pixmap = std::make_shared<TPixmap>(1, 1, PF_RGBA8888);
    pixmap->WritePixel(0, 0, 0xFF000000u | c.clamped);
    // The loop above leaves the case's colour and mask blending in force; both are reset so that
    // only the mask colour decides the outcome.
    canvas.SetColor(255, 255, 255);
    canvas.SetBlendMode(ALPHABLEND);
    canvas.FillRect(2, 0, 1, 1);
    // Clear left this pixel in the texel's own colour, where a drawn texel would look the same as
    // a skipped one. The sentinel makes the two differ.
    canvas.PlotPixel(2, 0, kSentinel, 255);
    // The mask colour is passed unclamped while the texel holds the clamped value, so they match
    // only if loading clamps too.
    DrawWhole(*TImage::Load(pixmap, IMAGE_MASKED, c.red, c.green, c.blue), 2, 0);
    EXPECT_EQ(canvas.raster().Get(2, 0), kSentinel) << "the mask colour is transparent";
  }
}

TEST_F(ImageDrawing, MaskColourIsTransparentOnlyWithTheMaskedFlag) {
  auto pixmap = std::make_shared<TPixmap>(2, 1, PF_RGBA8888);
  pixmap->WritePixel(0, 0, 0xFFFF00FF);  // the mask colour
  pixmap->WritePixel(1, 0, 0xFF123456);
  DrawWhole(*TImage::Load(pixmap, IMAGE_MASKED, 255, 0, 255), 0, 0);
  // Same pixmap and mask colour arguments, but no flag: the first texel must now be drawn.
  DrawWhole(*TImage::Load(pixmap, 0, 255, 0, 255), 0, 1);
  EXPECT_EQ(canvas.raster().Get(0, 0), kSentinel);
  EXPECT_EQ(canvas.raster().Get(1, 0), 0x123456u);
  EXPECT_EQ(canvas.raster().Get(0, 1), 0xFF00FFu);
}

TEST_F(ImageDrawing, DrawsOnlyInsideTheClipRectangle) {
  const TPixmapRef pixmap = DistinctTexels(8, 8);
  canvas.SetClipRect(12, 13, 3, 4);
  DrawWhole(*TImage::Load(pixmap, 0, 0, 0, 0), 10, 10);
  testing::ExpectRaster(canvas, [&](int x, int y) {
    const bool inClip = x >= 12 && x < 15 && y >= 13 && y < 17;
    // Clipping cuts the image without moving it: pixel (12, 13) shows texel (2, 3), not texel (0,
    // 0).
    return inClip ? Rgb(pixmap->ReadPixel(x - 10, y - 10)) : kSentinel;
  });
}

TEST_F(ImageDrawing, SourceRectangleSelectsTheTexels) {
  const TPixmapRef pixmap = DistinctTexels(4, 3);
  const TImageRef image = TImage::Load(pixmap, 0, 0, 0, 0);
  // The 2 by 1 quad at (50, 60) takes a 2 by 1 source starting at texel (1, 2), so pixel (51, 60)
  // shows texel (2, 2).
  image->Frame(0)->Draw(canvas, 0, 0, 2, 1, 50, 60, 1, 2, 2, 1);
  testing::ExpectRaster(canvas, [&](int x, int y) {
    if (y == 60 && (x == 50 || x == 51)) return Rgb(pixmap->ReadPixel(x - 50 + 1, 2));
    return kSentinel;
  });
}

// Y points down, so a quarter turn takes the image's x axis onto the canvas's
// y axis and its y axis onto −x: texel (i, j) lands on (tx − 1 − j, ty + i).
TEST_F(ImageDrawing, QuarterTurnMovesEachTexelToItsRotatedPixel) {
  const TPixmapRef pixmap = DistinctTexels(5, 3);
  canvas.state().SetTransform(90, 1, 1);
  DrawWhole(*TImage::Load(pixmap, IMAGE_FILTERED, 0, 0, 0), 100, 200);
  testing::ExpectRaster(canvas, [&](int x, int y) {
    // The inverse of the mapping above: pixel (99, 204) gives i = 4, j = 0. The image fills
    // columns 97 to 99, left of tx, and rows 200 to 204.
    const int i = y - 200, j = 100 - 1 - x;
    const bool covered = i >= 0 && i < 5 && j >= 0 && j < 3;
    return covered ? Rgb(pixmap->ReadPixel(i, j)) : kSentinel;
  });
}

TEST_F(ImageDrawing, DoubleScaleCoversTwoByTwoPixelsPerTexel) {
  const TPixmapRef pixmap = DistinctTexels(5, 3);
  canvas.state().SetTransform(0, 2, 2);
  DrawWhole(*TImage::Load(pixmap, 0, 0, 0, 0), 30, 40);
  testing::ExpectRaster(canvas, [&](int x, int y) {
    // Halving the offset gives two neighbouring pixels the same texel: x = 38 and x = 39 both give
    // i = 4, the last column.
    const int i = (x - 30) >> 1, j = (y - 40) >> 1;
    const bool covered = x >= 30 && x < 40 && y >= 40 && y < 46;
    return covered ? Rgb(pixmap->ReadPixel(i, j)) : kSentinel;
  });
}

TEST(TImage, MakesItsFrameOnceAndAgainAfterInvalidation) {
  auto pixmap = std::make_shared<TPixmap>(2, 2, PF_A8);
  pixmap->Row(0)[0] = 10;
  const TImageRef image = TImage::Load(pixmap, IMAGE_FILTERED | IMAGE_MIPMAPPED, 0, 0, 0);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width(), 2);
  EXPECT_EQ(image->height(), 2);
  EXPECT_EQ(image->pixmap(), pixmap);
  EXPECT_EQ(image->frameBuilds(), 0) << "made on first use, not at load";

  const TImageFrame* first = image->Frame(0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(image->Frame(0), first);
  EXPECT_EQ(image->frameBuilds(), 1);
  // A coverage pixmap becomes white texels with the coverage as alpha: 10 is 0x0A in the top byte.
  EXPECT_EQ(first->Texel(0, 0), 0x0AFFFFFFu);
  // An index past the single frame gives null, so callers must check the result.
  EXPECT_EQ(image->Frame(1), nullptr);

  // A recreated device: the texture is made again, from the kept pixmap.
  pixmap->Row(0)[0] = 20;
  image->InvalidateFrames();
  const TImageFrame* second = image->Frame(0);
  ASSERT_NE(second, nullptr);
  // The build count is compared rather than the pointers, as a new frame could be given the old
  // one's address.
  EXPECT_EQ(image->frameBuilds(), 2);
  // 20 is 0x14, so the second frame was built from the pixmap's present bytes, not from those seen
  // at load.
  EXPECT_EQ(second->Texel(0, 0), 0x14FFFFFFu);
}

}  // namespace
}  // namespace cellfont
