#include "batch/character_measure.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "batch/probe.h"
#include "canvas/display.h"
#include "imagefont/image_font.h"
#include "support/test_support.h"

namespace cellfont {
namespace {

// The font of `path` at `size` as the trials open it.
TImageFontRef OpenFont(Workbench& bench, const char* path, int size,
                       const GlyphRendering& rendering) {
  TImageFontRef font;
  FontFileRead read;
  EXPECT_TRUE(OpenImageFont(bench.loaders(), FontSource::File(path), size, SMOOTHFONT, rendering,
                            font, read))
      << path;
  return font;
}

// What the probe holds once the character alone was drawn in white at the
// origin of a black canvas, moved by `shift`, counted on that canvas.
struct DrawnProbe {
  int width = 0;
  SizeMeasure figures;
};
DrawnProbe DrawAloneAndMeasure(const Geometry& geometry, const TImageFontRef& font, int code,
                               PlaceShift shift) {
  Canvas canvas(geometry.probeClearWidth() + 64, geometry.probeClearHeight() + 64, 60, nullptr);
  canvas.SetBlendMode(ALPHABLEND);
  canvas.SetColor(255, 255, 255);
  UseImageFont(canvas, font);
  DrawString(canvas, std::u16string(1, static_cast<char16_t>(code)), static_cast<float>(shift.x),
             static_cast<float>(shift.y));
  DrawnProbe probe;
  probe.width =
      MeasureProbeOnCanvas(canvas, geometry.probeWidth(), geometry.probeHeight(), probe.figures);
  return probe;
}

// Each character measures exactly as its glyph drawn alone at the origin and
// read back from the canvas measures, the antialiased fringe of a mono render
// included, for real glyphs at small and large sizes, moved either way; and the
// atlas holds every glyph drawn clipped into its cell.
TEST(MeasureCharacter, FiguresAreThoseOfTheGlyphDrawnAtTheOriginAndTheCellsHoldTheGlyphs) {
  struct Case {
    const char* font;
    RenderMode render;
    int size;
    PlaceShift shift;
  };
  const Case cases[] = {
      {testing::kDejaVuSans, RenderMode::kThreshold, 12, {0, 0}},
      {testing::kDejaVuSans, RenderMode::kThreshold, 17, {-1, 2}},
      {testing::kDejaVuSans, RenderMode::kMono, 14, {0, 0}},
      {testing::kDejaVuSans, RenderMode::kMono, 9, {2, -1}},
      {testing::kTerminus, RenderMode::kThreshold, 8, {1, 0}},
      {testing::kTerminus, RenderMode::kMono, 16, {0, -2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.font << " at " << c.size << " px, mono " << (c.render == RenderMode::kMono)
                 << ", shift " << c.shift.x << "," << c.shift.y);
    Geometry geometry = Geometry::Default();
    geometry.render = c.render;
    Workbench bench(geometry, OpenHeadlessDisplay());
    const TImageFontRef font =
        OpenFont(bench, c.font, c.size, geometry.AtlasRendering(Hinting::kAuto));
    const TImageFontRef fringe =
        c.render == RenderMode::kMono ? OpenFont(bench, c.font, c.size, GlyphRendering{}) : nullptr;
    ASSERT_NE(font, nullptr);
    UseImageFont(bench.canvas(), font);
    bench.UseFringeFont(fringe);

    // The reference atlas: each glyph drawn clipped into its cell.
    Canvas cells(bench.canvas().width(), bench.canvas().height(), 60, nullptr);
    cells.SetBlendMode(ALPHABLEND);
    cells.SetColor(255, 255, 255);
    UseImageFont(cells, font);
    SizeMeasure size;
    for (int index = 0; index < geometry.codeCount(); ++index) {
      const int code = geometry.codes[index];
      const CharMeasure measured = MeasureCharacter(bench, index, c.shift, size);
      if (font->CharToGlyph(code) < 0) continue;
      const DrawnProbe drawn = DrawAloneAndMeasure(geometry, font, code, c.shift);
      const int fringeGray =
          fringe != nullptr ? DrawAloneAndMeasure(geometry, fringe, code, c.shift).figures.grayCount
                            : 0;
      ASSERT_EQ((std::array{measured.width, measured.height, measured.grayCount}),
                (std::array{drawn.width, drawn.width > 0 ? drawn.figures.maxInkY + 1 : 0,
                            drawn.figures.grayCount + fringeGray}))
          << "U+" << std::hex << code;

      const CellCorner cell = geometry.CellOnCanvas(index);
      cells.SetClipRect(cell.x, cell.y, geometry.cellWidth, geometry.cellHeight);
      DrawString(cells, std::u16string(1, static_cast<char16_t>(code)),
                 static_cast<float>(cell.x + c.shift.x), static_cast<float>(cell.y + c.shift.y));
    }
    const auto atlasOf = [&](const Canvas& canvas) {
      return canvas.ReadBack(0, geometry.atlasTop(), geometry.atlasWidth(), geometry.atlasHeight());
    };
    const TPixmapRef measuredAtlas = atlasOf(bench.canvas()), drawnAtlas = atlasOf(cells);
    for (int y = 0; y < drawnAtlas->height(); ++y) {
      for (int x = 0; x < drawnAtlas->width(); ++x) {
        ASSERT_EQ(measuredAtlas->ReadPixel(x, y), drawnAtlas->ReadPixel(x, y)) << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace cellfont
