#include "batch/character_measure.h"

#include <algorithm>
#include <string>

#include "batch/probe.h"

namespace cellfont {
namespace {

// Makes the probe's clear region, (2W+2) × (2H+2) at the origin, black again.
// Only the previous character's origin drawing can have left anything there
// (cells lie below it, and each size starts on a cleared canvas), so only that
// box is filled: the same pixels at a fraction of the cost.
void ClearProbe(Workbench& bench) {
  const Geometry& geometry = bench.geometry();
  const PixelBox drawn = bench.TakeOriginInk();
  const PixelBox ink =
      PixelBox{0, 0, geometry.probeClearWidth(), geometry.probeClearHeight()}.Intersect(drawn);
  if (ink.empty()) return;
  Canvas& canvas = bench.canvas();
  canvas.SetColor(0, 0, 0);
  canvas.FillRect(static_cast<float>(ink.left), static_cast<float>(ink.top),
                  static_cast<float>(ink.right - ink.left),
                  static_cast<float>(ink.bottom - ink.top));
}

// Draws the text at the origin moved by `shift`, and notes the box it covered
// for the next ClearProbe.
void DrawAtOrigin(Workbench& bench, const std::u16string& text, PlaceShift shift) {
  Canvas& canvas = bench.canvas();
  canvas.TakeDrawnBox();
  DrawString(canvas, text, static_cast<float>(shift.x), static_cast<float>(shift.y));
  bench.NoteOriginInk(canvas.TakeDrawnBox());
}

// The fringe of the character's glyph in `font` drawn alone at the origin
// moved by `shift`: counted from the glyph's image, clipped to the probe,
// which is all that drawing it on the black probe would put there.
int FringeOfGlyph(TImageFont& font, int code, PlaceShift shift, const Geometry& geometry) {
  const int index = font.CharToGlyph(code);
  if (index < 0) return 0;
  const TImageGlyphRef glyph = font.LoadGlyph(index);
  if (glyph == nullptr || glyph->Pixels() == nullptr || glyph->Pixels()->pixmap() == nullptr) {
    return 0;
  }
  int x, y, w, h;
  glyph->GetRect(x, y, w, h);
  SizeMeasure alone;
  MeasureImageInProbe(*glyph->Pixels()->pixmap(), x + shift.x, y + shift.y, geometry.probeWidth(),
                      geometry.probeHeight(), alone);
  return alone.grayCount;
}

// Adds the fringe of the character's antialiased rendering, as if drawn alone
// at the origin, to the size: where the atlas gets other pixels, the fringe
// still tells how far the outlines fall off the grid. Returns that fringe.
// A glyph that reaches from the origin into the atlas is still drawn (and the
// probe cleared after it), since what it leaves below the probe's clear
// region is read with the atlas.
int AddFringeApart(Workbench& bench, const std::u16string& text, PlaceShift shift,
                   SizeMeasure& size) {
  const Geometry& geometry = bench.geometry();
  TImageFont& fringeFont = *bench.fringeFont();
  const int code = text.front();
  const int fringe = FringeOfGlyph(fringeFont, code, shift, geometry);
  size.grayCount += fringe;
  if (PaintsAboveTheAtlas(fringeFont, code, shift, geometry.atlasTop())) return fringe;
  Canvas& canvas = bench.canvas();
  TImageFontRef current = canvas.state().image_font;
  UseImageFont(canvas, bench.fringeFont());
  DrawAtOrigin(bench, text, shift);
  UseImageFont(canvas, std::move(current));
  ClearProbe(bench);
  canvas.SetColor(255, 255, 255);
  return fringe;
}

// The box of the ink pixels of a glyph's image, relative to the image's top-left corner.
PixelBox InkInImage(const TPixmap& pixels) {
  PixelBox ink;
  for (int y = 0; y < pixels.height(); ++y) {
    for (int x = 0; x < pixels.width(); ++x) {
      if (!IsAtlasInk(pixels.ReadPixel(x, y))) continue;
      ink = Union(ink, PixelBox{x, y, x + 1, y + 1});
    }
  }
  return ink;
}

}  // namespace

PixelBox GlyphInkBox(TImageFont& font, int code) {
  const int index = font.CharToGlyph(code);
  if (index < 0) return {};
  const TImageGlyphRef glyph = font.LoadGlyph(index);
  if (glyph == nullptr || glyph->Pixels() == nullptr || glyph->Pixels()->pixmap() == nullptr) {
    return {};
  }
  int x, y, w, h;
  glyph->GetRect(x, y, w, h);
  return Shifted(InkInImage(*glyph->Pixels()->pixmap()), PlaceShift{x, y});
}

bool PaintsAboveTheAtlas(TImageFont& font, int code, PlaceShift shift, int atlasTop) {
  const int index = font.CharToGlyph(code);
  if (index < 0) return true;
  const TImageGlyphRef glyph = font.LoadGlyph(index);
  if (glyph == nullptr) return true;
  int x, y, w, h;
  glyph->GetRect(x, y, w, h);
  return int64_t{y} + shift.y + h <= atlasTop;
}

CharMeasure MeasureCharacter(Workbench& bench, int index, PlaceShift shift, SizeMeasure& size) {
  const Geometry& geometry = bench.geometry();
  Canvas& canvas = bench.canvas();
  const int code = geometry.codes[index];
  const CellCorner cell = geometry.CellOnCanvas(index);
  ClearProbe(bench);
  canvas.SetColor(255, 255, 255);
  // A character the font does not have draws nothing: its probe is the black
  // just filled, which holds neither ink nor fringe.
  const TImageFontRef& font = canvas.state().image_font;
  if (font != nullptr && font->CharToGlyph(code) < 0) return {};
  const std::u16string text(1, static_cast<char16_t>(code));
  const int fringeApart =
      bench.fringeFont() != nullptr ? AddFringeApart(bench, text, shift, size) : 0;
  DrawAtOrigin(bench, text, shift);
  canvas.SetClipRect(cell.x, cell.y, geometry.cellWidth, geometry.cellHeight);
  DrawString(canvas, text, static_cast<float>(cell.x + shift.x),
             static_cast<float>(cell.y + shift.y));
  canvas.SetClipRect(0, 0, canvas.width(), canvas.height());

  SizeMeasure own;
  CharMeasure measure;
  measure.width = MeasureProbeOnCanvas(canvas, geometry.probeWidth(), geometry.probeHeight(), own);
  measure.height = measure.width > 0 ? own.maxInkY + 1 : 0;
  measure.grayCount = own.grayCount + fringeApart;
  measure.ink = font != nullptr ? Shifted(GlyphInkBox(*font, code), shift) : PixelBox{};
  size.maxInkX = std::max(size.maxInkX, own.maxInkX);
  size.maxInkY = std::max(size.maxInkY, own.maxInkY);
  size.grayCount += own.grayCount;
  if (!InsideCell(geometry, measure.ink)) size.inkOutside = true;
  return measure;
}

}  // namespace cellfont
