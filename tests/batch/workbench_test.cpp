#include "batch/workbench.h"

#include <gtest/gtest.h>

#include "batch/probe.h"
#include "imagefont/image_font.h"

namespace cellfont {
namespace {

// Whatever the cells, a job's canvas holds all that is read from it: the
// probe's clear region at the origin and every cell below the atlas's top,
// those past the atlas included. A fresh workbench draws with the built-in
// font, white over black.
TEST(Workbench, CanvasHoldsTheProbeAndEveryCellAndDrawsTheBuiltInFont) {
  struct Case {
    int cellWidth, cellHeight, columns;
  };
  const Case cases[] = {{16, 16, 12}, {8, 8, 16}, {40, 12, 12}, {12, 64, 4}, {64, 64, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.cellWidth << "x" << c.cellHeight << "/" << c.columns);
    Geometry geometry = Geometry::Default();
    geometry.cellWidth = c.cellWidth;
    geometry.cellHeight = c.cellHeight;
    geometry.columns = c.columns;
    geometry.cellCount = geometry.codeCount() - 1;  // the last code lies past the atlas
    Workbench bench(geometry, OpenHeadlessDisplay());
    Canvas& canvas = bench.canvas();
    EXPECT_GE(canvas.width(), geometry.probeClearWidth());
    EXPECT_GE(canvas.height(), geometry.probeClearHeight());
    for (int index = 0; index < geometry.codeCount(); ++index) {
      const CellCorner cell = geometry.CellOnCanvas(index);
      ASSERT_LE(cell.x + geometry.cellWidth, canvas.width()) << index;
      ASSERT_LE(cell.y + geometry.cellHeight, canvas.height()) << index;
      ASSERT_GE(cell.y, geometry.atlasTop()) << index;
    }
    canvas.SetColor(255, 255, 255);
    DrawString(canvas, u"A", 0, 0);
    SizeMeasure size;
    EXPECT_EQ(MeasureProbeOnCanvas(canvas, geometry.probeWidth(), geometry.probeHeight(), size),
              8);  // the built-in font's 'A' has ink up to column 7
  }
}

}  // namespace
}  // namespace cellfont
