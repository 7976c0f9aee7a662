#include "batch/probe.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <random>

#include "batch/geometry.h"
#include "canvas/image.h"

namespace cellfont {
namespace {

TEST(BrightnessClasses, FollowTheThresholds) {
  struct Case {
    int brightness;
    bool ink;
    bool gray;
  };
  const Case cases[] = {{0, false, false},  {20, false, false}, {21, false, true},
                        {128, false, true}, {129, true, true},  {219, true, true},
                        {220, true, false}, {255, true, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(BrightnessIsInk(c.brightness), c.ink) << c.brightness;
    EXPECT_EQ(BrightnessIsGray(c.brightness), c.gray) << c.brightness;
  }
}

// The probe is read where it lies on the canvas, row by row: the same figures
// as a plain column-by-column count of its pixels, and nothing beyond it.
// Atlases are binarised in whatever byte order the pixmap holds: the canvas's
// blue-first read-back and red-first pixmaps alike.
TEST(ProbePixels, MeasureOnTheCanvasAndBinariseInEveryByteOrder) {
  const int side = Geometry::Default().probeWidth();
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    TPixmap blueFirst(side, side, PF_BGRA8888), redFirst(side, side, PF_RGBA8888);
    Canvas canvas(2 * side, 2 * side, 60, nullptr);
    canvas.SetBlendMode(SOLIDBLEND);
    for (int y = 0; y < 2 * side; ++y) {
      for (int x = 0; x < 2 * side; ++x) {
        // Mostly dark, some fringe, some ink; white over black: equal channels.
        const uint32_t level = random() % 3 == 0 ? random() % 256 : 0;
        const uint32_t pixel = 0xFF000000u | level * 0x010101u;
        canvas.PlotPixel(x, y, pixel, 255);  // beyond the probe too, where nothing is read
        if (x >= side || y >= side) continue;
        blueFirst.WritePixel(x, y, pixel);
        redFirst.WritePixel(x, y, pixel);
      }
    }
    SizeMeasure byHand;
    int inkRight = -1;
    for (int x = 0; x < side; ++x) {
      for (int y = 0; y < side; ++y) {
        const int b = static_cast<int>(blueFirst.ReadPixel(x, y) & 0xFF);
        if (b > 128) {
          inkRight = x;
          byHand.maxInkX = std::max(byHand.maxInkX, x);
          byHand.maxInkY = std::max(byHand.maxInkY, y);
        }
        byHand.grayCount += b > 20 && b < 220;
      }
    }
    SizeMeasure onCanvas;
    EXPECT_EQ(MeasureProbeOnCanvas(canvas, side, side, onCanvas), inkRight + 1);
    EXPECT_EQ((std::array{onCanvas.maxInkX, onCanvas.maxInkY, onCanvas.grayCount}),
              (std::array{byHand.maxInkX, byHand.maxInkY, byHand.grayCount}));

    const TPixmap before = blueFirst;
    BinariseAtlas(blueFirst);
    BinariseAtlas(redFirst);
    for (int y = 0; y < side; ++y) {
      for (int x = 0; x < side; ++x) {
        const bool ink = (before.ReadPixel(x, y) & 0xFF) > 128;
        ASSERT_EQ(blueFirst.ReadPixel(x, y), ink ? 0xFFFFFFFFu : 0u) << x << "," << y;
        ASSERT_EQ(redFirst.ReadPixel(x, y), ink ? 0xFFFFFFFFu : 0u) << x << "," << y;
      }
    }
  }
}

// An image measured apart gives the figures of the same image drawn in white
// on the black canvas and measured there: coverage images and coloured ones
// with partial alpha, wherever they lie against the probe (inside it, across
// each edge, off it, partly off the canvas).
TEST(ProbePixels, AnImageMeasuredApartCountsAsDrawnOnTheCanvas) {
  const int side = Geometry::Default().probeWidth();
  std::mt19937 random(11);
  const int offsets[] = {-7, -1, 0, 3, side - 5, side - 1, side, side + 4};
  for (const PixmapFormat format : {PF_A8, PF_RGBA8888}) {
    for (const int left : offsets) {
      for (const int top : offsets) {
        const auto pixels = std::make_shared<TPixmap>(9, 7, format);
        TPixmap& image = *pixels;
        for (int y = 0; y < image.height(); ++y) {
          for (int x = 0; x < image.width(); ++x) {
            const uint32_t colour = format == PF_A8 ? 0xFFFFFFu : random() & 0xFFFFFFu;
            image.WritePixel(x, y, static_cast<uint32_t>(random() % 256) << 24 | colour);
          }
        }
        Canvas canvas(3 * side, 3 * side, 60, nullptr);
        canvas.SetBlendMode(ALPHABLEND);
        canvas.SetColor(255, 255, 255);
        const TImageFrame frame(pixels, 0);
        const auto w = static_cast<float>(image.width()), h = static_cast<float>(image.height());
        frame.Draw(canvas, 0, 0, w, h, static_cast<float>(left), static_cast<float>(top), 0, 0, w,
                   h);
        SizeMeasure drawn, apart;
        const int drawnWidth = MeasureProbeOnCanvas(canvas, side, side, drawn);
        EXPECT_EQ(MeasureImageInProbe(image, left, top, side, side, apart), drawnWidth)
            << format << " at " << left << "," << top;
        EXPECT_EQ((std::array{apart.maxInkX, apart.maxInkY, apart.grayCount}),
                  (std::array{drawn.maxInkX, drawn.maxInkY, drawn.grayCount}))
            << format << " at " << left << "," << top;
      }
    }
  }
}
}  // namespace
}  // namespace cellfont

namespace cellfont {
namespace {

// A gray atlas keeps each pixel's brightness as the alpha of white; the
// exports take its ink where that alpha is above 128, as the probe took it.
TEST(CoverageAtlas, KeepsTheBrightnessAsAlphaAndItsInkAboveHalf) {
  for (const PixmapFormat format : {PF_BGRA8888, PF_RGBA8888}) {
    TPixmap atlas(256, 1, format);
    for (int level = 0; level < 256; ++level) {
      atlas.WritePixel(level, 0, 0xFF000000u | static_cast<uint32_t>(level) * 0x010101u);
    }
    KeepCoverageInAtlas(atlas);
    for (int level = 0; level < 256; ++level) {
      const uint32_t pixel = atlas.ReadPixel(level, 0);
      EXPECT_EQ(pixel, level == 0 ? 0u : static_cast<uint32_t>(level) << 24 | 0xFFFFFFu) << level;
      EXPECT_EQ(IsAtlasInk(pixel), BrightnessIsInk(level)) << level;
    }
  }
  EXPECT_TRUE(IsAtlasInk(0xFFFFFFFFu));  // a binarised atlas's ink
  EXPECT_FALSE(IsAtlasInk(0u));
}

}  // namespace
}  // namespace cellfont
