#include "batch/workbench.h"

#include <algorithm>

#include "batch/telling_order.h"
#include "imagefont/image_font.h"

namespace cellfont {
namespace {

constexpr int kFrameRate = 60;

// The pixels around the pen that anything is read from: the origin draw lands
// in the probe and, unclipped, in the atlas below it; a cell draw lands in its
// cell; and the ink left of the pen and above the line, which a size must not
// have (or --place fit moves into the cell), is seen up to two cells away.
// Glyphs keep no more, however large a hostile font makes them.
PixelBox ReadGlyphWindow(const Geometry& geometry) {
  return {-2 * geometry.cellWidth, -2 * geometry.cellHeight,
          std::max(geometry.atlasWidth(), geometry.probeWidth()),
          std::max(geometry.atlasTop() + geometry.atlasHeight(), geometry.probeHeight())};
}

}  // namespace

Workbench::Workbench(const Geometry& geometry, std::unique_ptr<Display> display)
    : geometry_(geometry),
      canvas_(geometry.canvasWidth(), geometry.canvasHeight(), kFrameRate, std::move(display)),
      loaders_(ReadGlyphWindow(geometry)),
      tellingOrder_(TellingOrder(geometry)) {
  canvas_.SetBlendMode(ALPHABLEND);
  UseBuiltInFont();
}

void Workbench::UseBuiltInFont() {
  // No font means the built-in one to whatever draws or measures, which makes
  // it only when a font is measured with it: most runs never need it.
  canvas_.state().image_font = nullptr;
}

void Workbench::ReleaseFont() {
  UseBuiltInFont();
  fringeFont_ = nullptr;
  loaders_.ForgetFace();
}

}  // namespace cellfont
