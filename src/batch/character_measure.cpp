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

// The glyph of `code` in `font`; null for a character the font does not map.
TImageGlyphRef GlyphOf(TImageFont& font, int code) {
  const int index = font.CharToGlyph(code);
  return index < 0 ? nullptr : font.LoadGlyph(index);
}

// The image of a glyph; null for none (no glyph, or one without pixels).
const TPixmap* ImageOf(const TImageGlyph* glyph) {
  if (glyph == nullptr || glyph->Pixels() == nullptr) return nullptr;
  return glyph->Pixels()->pixmap().get();
}

// Where the top-left corner of the glyph's image lies from the pen.
PlaceShift CornerOf(const TImageGlyph& glyph) {
  int x, y, w, h;
  glyph.GetRect(x, y, w, h);
  return {x, y};
}

// Measures the probe as it is after the glyph was drawn alone at the origin
// moved by `shift`: from the glyph's image, clipped to the probe, which is all
// that drawing it on the black probe puts there (white at each pixel's
// coverage). Returns the character's width.
int MeasureGlyphInProbe(const TImageGlyph* glyph, PlaceShift shift, const Geometry& geometry,
                        SizeMeasure& probe) {
  const TPixmap* const image = ImageOf(glyph);
  if (image == nullptr) return 0;
  const PlaceShift corner = CornerOf(*glyph);
  return MeasureImageInProbe(*image, corner.x + shift.x, corner.y + shift.y, geometry.probeWidth(),
                             geometry.probeHeight(), probe);
}

// Whether the glyph, drawn at the origin moved by `shift`, paints only above
// the atlas; as PaintsAboveTheAtlas.
bool GlyphPaintsAboveTheAtlas(const TImageGlyph* glyph, PlaceShift shift, int atlasTop) {
  if (glyph == nullptr) return true;
  int x, y, w, h;
  glyph->GetRect(x, y, w, h);
  return int64_t{y} + shift.y + h <= atlasTop;
}

// Whether the glyph must still be drawn at the origin, though the probe is
// measured from its image: where a window shows the canvas, and where it
// reaches into the atlas, which keeps what lands there outside the probe's
// clear region.
bool DrawnAtOrigin(const Canvas& canvas, const TImageGlyph* glyph, PlaceShift shift, int atlasTop) {
  return canvas.IsShown() || !GlyphPaintsAboveTheAtlas(glyph, shift, atlasTop);
}

// Adds the fringe of the character's antialiased rendering, as if drawn alone
// at the origin, to the size: where the atlas gets other pixels, the fringe
// still tells how far the outlines fall off the grid. Returns that fringe.
int AddFringeApart(Workbench& bench, const std::u16string& text, PlaceShift shift,
                   SizeMeasure& size) {
  const Geometry& geometry = bench.geometry();
  TImageFont& fringeFont = *bench.fringeFont();
  const TImageGlyphRef glyph = GlyphOf(fringeFont, text.front());
  SizeMeasure antialiased;
  MeasureGlyphInProbe(glyph.get(), shift, geometry, antialiased);
  size.grayCount += antialiased.grayCount;
  Canvas& canvas = bench.canvas();
  if (!DrawnAtOrigin(canvas, glyph.get(), shift, geometry.atlasTop())) {
    return antialiased.grayCount;
  }
  TImageFontRef current = canvas.state().image_font;
  UseImageFont(canvas, bench.fringeFont());
  DrawAtOrigin(bench, text, shift);
  UseImageFont(canvas, std::move(current));
  ClearProbe(bench);
  canvas.SetColor(255, 255, 255);
  return antialiased.grayCount;
}

// The box of the pixels of a w × h image where `isInk(x, y)`: each row's
// first and last such pixel, found from either end.
template <class IsInk>
PixelBox InkBoxOf(int width, int height, IsInk isInk) {
  PixelBox ink;
  for (int y = 0; y < height; ++y) {
    int first = 0;
    while (first < width && !isInk(first, y)) ++first;
    if (first == width) continue;
    int last = width - 1;
    while (!isInk(last, y)) --last;
    ink = Union(ink, PixelBox{first, y, last + 1, y + 1});
  }
  return ink;
}

// The box of the ink pixels of an image, relative to its top-left corner.
PixelBox InkInImage(const TPixmap& pixels) {
  if (pixels.format() == PF_A8) {
    // The coverage byte is the alpha a coverage image reads with.
    return InkBoxOf(pixels.width(), pixels.height(),
                    [&](int x, int y) { return BrightnessIsInk(pixels.Row(y)[x]); });
  }
  return InkBoxOf(pixels.width(), pixels.height(),
                  [&](int x, int y) { return IsAtlasInk(pixels.ReadPixel(x, y)); });
}

// The ink of the glyph, relative to the pen; empty for no glyph or no ink.
PixelBox InkOfGlyph(const TImageGlyph* glyph) {
  const TPixmap* const image = ImageOf(glyph);
  if (image == nullptr) return {};
  return Shifted(InkInImage(*image), CornerOf(*glyph));
}

}  // namespace

PixelBox GlyphInkBox(TImageFont& font, int code) { return InkOfGlyph(GlyphOf(font, code).get()); }

bool PaintsAboveTheAtlas(TImageFont& font, int code, PlaceShift shift, int atlasTop) {
  return GlyphPaintsAboveTheAtlas(GlyphOf(font, code).get(), shift, atlasTop);
}

CharMeasure MeasureCharacter(Workbench& bench, int index, PlaceShift shift, SizeMeasure& size) {
  const Geometry& geometry = bench.geometry();
  Canvas& canvas = bench.canvas();
  const int code = geometry.codes[index];
  const CellCorner cell = geometry.CellOnCanvas(index);
  ClearProbe(bench);
  canvas.SetColor(255, 255, 255);
  // A character the font does not have draws nothing: its probe holds
  // neither ink nor fringe.
  const TImageFontRef& font = canvas.state().image_font;
  if (font != nullptr && font->CharToGlyph(code) < 0) return {};
  const std::u16string text(1, static_cast<char16_t>(code));
  const int fringeApart =
      bench.fringeFont() != nullptr ? AddFringeApart(bench, text, shift, size) : 0;
  const TImageGlyphRef glyph = GlyphOf(font != nullptr ? *font : *DefaultImageFont(), code);
  SizeMeasure own;
  CharMeasure measure;
  measure.width = MeasureGlyphInProbe(glyph.get(), shift, geometry, own);
  if (DrawnAtOrigin(canvas, glyph.get(), shift, geometry.atlasTop())) {
    DrawAtOrigin(bench, text, shift);
  }
  canvas.SetClipRect(cell.x, cell.y, geometry.cellWidth, geometry.cellHeight);
  DrawString(canvas, text, static_cast<float>(cell.x + shift.x),
             static_cast<float>(cell.y + shift.y));
  canvas.SetClipRect(0, 0, canvas.width(), canvas.height());

  measure.height = measure.width > 0 ? own.maxInkY + 1 : 0;
  measure.grayCount = own.grayCount + fringeApart;
  measure.ink = font != nullptr ? Shifted(InkOfGlyph(glyph.get()), shift) : PixelBox{};
  size.maxInkX = std::max(size.maxInkX, own.maxInkX);
  size.maxInkY = std::max(size.maxInkY, own.maxInkY);
  size.grayCount += own.grayCount;
  if (!InsideCell(geometry, measure.ink)) size.inkOutside = true;
  return measure;
}

}  // namespace cellfont
