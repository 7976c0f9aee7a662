#include "batch/size_trial.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "batch/probe.h"
#include "imagefont/font_file.h"
#include "imagefont/freetype_font.h"
#include "imagefont/image_font.h"

namespace cellfont {

namespace {

constexpr float kSpaceWidthFactor = 0.4f;
constexpr int kPauseAfterFrameMs = 20;
constexpr int kSpaceCode = 32;

// Makes the probe's clear region, (2W+2) × (2H+2) at the origin, black again.
// Only the previous character's origin drawing can have left anything there
// (cells lie below it, and each size starts on a cleared canvas), so only that
// box is filled: the same pixels at a fraction of the cost.
void ClearProbe(Workbench& bench) {
  const Geometry& geometry = bench.geometry();
  const PixelBox drawn = bench.TakeOriginInk();
  const PixelBox ink =
      Intersect(PixelBox{0, 0, geometry.probeClearWidth(), geometry.probeClearHeight()}, drawn.left,
                drawn.top, drawn.right, drawn.bottom);
  if (ink.empty()) return;
  Canvas& canvas = bench.canvas();
  canvas.SetColor(0, 0, 0);
  canvas.FillRect(static_cast<float>(ink.left), static_cast<float>(ink.top),
                  static_cast<float>(ink.right - ink.left),
                  static_cast<float>(ink.bottom - ink.top));
}

// Draws character `code` twice, unclipped at the origin and clipped into its
// cell, then measures the probe at the origin. What is measured is exactly what
// lands in the cell, plus two columns and rows that reveal a glyph too large.
// The character's figures are added to the size's.
CharMeasure MeasureCharacter(Workbench& bench, int index, SizeMeasure& size) {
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
  canvas.TakeDrawnBox();
  DrawString(canvas, text, 0, 0);
  bench.NoteOriginInk(canvas.TakeDrawnBox());
  canvas.SetClipRect(cell.x, cell.y, geometry.cellWidth, geometry.cellHeight);
  DrawString(canvas, text, static_cast<float>(cell.x), static_cast<float>(cell.y));
  canvas.SetClipRect(0, 0, canvas.width(), canvas.height());

  SizeMeasure own;
  CharMeasure measure;
  measure.width = MeasureProbeOnCanvas(canvas, geometry.probeWidth(), geometry.probeHeight(), own);
  measure.height = measure.width > 0 ? own.maxInkY + 1 : 0;
  measure.grayCount = own.grayCount;
  size.maxInkX = std::max(size.maxInkX, own.maxInkX);
  size.maxInkY = std::max(size.maxInkY, own.maxInkY);
  size.grayCount += own.grayCount;
  return measure;
}

// For each character without ink that the font maps, the font's own advance
// (rounded, at least 1); 0 for any other.
std::vector<int> BlankAdvances(const Geometry& geometry, TImageFont& font,
                               const std::vector<CharMeasure>& chars) {
  std::vector<int> advances(chars.size(), 0);
  for (size_t index = 0; index < chars.size(); ++index) {
    if (chars[index].width > 0) continue;
    const int glyph = font.CharToGlyph(geometry.codes[index]);
    if (glyph < 0) continue;
    const TImageGlyphRef loaded = font.LoadGlyph(glyph);
    advances[index] = std::max(1, loaded != nullptr ? loaded->RoundedAdvance() : 0);
  }
  return advances;
}

// Notes which characters overflowed the cell at the first size measured.
void NoteOverflows(const Geometry& geometry, const SizeMeasure& size,
                   const std::vector<CharMeasure>& chars, FontResult& result) {
  result.overflowSize = size.size;
  result.overflowsComplete = size.charactersMeasured == geometry.codeCount();
  result.overflows.clear();
  for (size_t index = 0; index < chars.size(); ++index) {
    const CharMeasure& measure = chars[index];
    if (measure.width > geometry.cellWidth || measure.height > geometry.cellHeight) {
      result.overflows.push_back({geometry.codes[index], measure.width, measure.height});
    }
  }
}

// Keeps the accepted size as the best: its reach, its atlas and its widths.
// The atlas is binarised once the font's last size is measured.
void CaptureBestSize(const Geometry& geometry, const Canvas& canvas, const SizeMeasure& size,
                     const std::vector<CharMeasure>& chars, FontResult& best) {
  best.bestMaxInkX = size.maxInkX;
  best.bestMaxInkY = size.maxInkY;
  best.bestSize = size.size;
  best.bestGrayCount = size.grayCount;
  best.widths.resize(chars.size());
  best.grayCounts.resize(chars.size());
  for (size_t index = 0; index < chars.size(); ++index) {
    best.widths[index] = chars[index].width;
    best.grayCounts[index] = chars[index].grayCount;
  }
  best.blankAdvances = BlankAdvances(geometry, *canvas.state().image_font, chars);
  if (const int space = geometry.IndexOf(kSpaceCode); space >= 0) {
    best.widths[space] = SpaceWidth(best.bestMaxInkX);
  }
  // With too much fringe the font has no results so far, and the atlas would
  // go unused: a later size can only be accepted with less fringe, and is
  // captured then.
  if (!best.HasResults(geometry)) return;
  // Read before the frame is presented, so the atlas holds this size's cells;
  // into the atlas of the size it replaces, which nothing else holds.
  const int width = geometry.atlasWidth(), height = geometry.atlasHeight();
  if (best.atlas == nullptr || best.atlas.use_count() > 1) {
    best.atlas = std::make_shared<TPixmap>(width, height, PF_BGRA8888);
  }
  canvas.ReadBackInto(0, geometry.atlasTop(), width, height, *best.atlas);
}

// Whether a glyph drawn at the origin paints only above the atlas, where
// nothing but the probe is read, and every probe is filled black first.
bool PaintsAboveTheAtlas(TImageFont& font, int code, int atlasTop) {
  const int index = font.CharToGlyph(code);
  if (index < 0) return true;
  const TImageGlyphRef glyph = font.LoadGlyph(index);
  if (glyph == nullptr) return true;
  int x, y, w, h;
  glyph->GetRect(x, y, w, h);
  return int64_t{y} + h <= atlasTop;
}

// Measures the characters in the telling order until the size is certainly
// rejected. Every cell is drawn only by its own character, clipped, and every
// probe is filled black before its character is drawn, so the order changes
// nothing that is read, as long as no glyph drawn at the origin paints into
// the atlas. When one does, there is no result: the size must be measured in
// code order.
std::optional<SizeMeasure> MeasureTellingFirst(Workbench& bench, int pixelSize,
                                               const FontResult& best,
                                               std::vector<CharMeasure>& chars) {
  const Geometry& geometry = bench.geometry();
  TImageFont& font = *bench.canvas().state().image_font;
  SizeMeasure size;
  size.size = pixelSize;
  for (const int index : bench.tellingOrder()) {
    if (!PaintsAboveTheAtlas(font, geometry.codes[index], geometry.atlasTop())) {
      return std::nullopt;
    }
    chars[index] = MeasureCharacter(bench, index, size);
    ++size.charactersMeasured;
    if (CertainlyRejected(geometry, size, best)) break;
  }
  return size;
}

// Measures the characters of one size: in the telling order, stopping once
// the size is certainly rejected, where allowed; else all, in code order.
SizeMeasure MeasureSize(Workbench& bench, int pixelSize, const FontResult& best,
                        const TrialOptions& options, std::vector<CharMeasure>& chars) {
  // Figures of a character left unmeasured are those of none.
  std::fill(chars.begin(), chars.end(), CharMeasure{});
  if (options.stopEarly) {
    if (const auto measured = MeasureTellingFirst(bench, pixelSize, best, chars)) return *measured;
    bench.canvas().Clear();  // what the telling order drew goes
    std::fill(chars.begin(), chars.end(), CharMeasure{});
  }
  SizeMeasure size;
  size.size = pixelSize;
  for (int index = 0; index < bench.geometry().codeCount(); ++index) {
    chars[index] = MeasureCharacter(bench, index, size);
    ++size.charactersMeasured;
  }
  return size;
}

std::string WindowTitle(const std::string& file, int size) {
  return "cellfont: " + file + " at " + std::to_string(size) + " px";
}

// A font whose file could not be read for the system's reasons (too many
// open files, no permission, an I/O error): no figures and no result.
MeasuredFont CannotRead(Workbench& bench, MeasuredFont measured, int error) {
  UseImageFont(bench.canvas(), nullptr);
  bench.loaders().freeType().ForgetFace();
  FontResult& result = measured.result;
  result.status = FontStatus::kFailed;
  result.failure = std::string("cannot read it: ") + std::strerror(error);
  result.sizes.clear();
  return measured;
}

// The geometry's sizes of one font, each measured and judged in turn.
MeasuredFont TrySizes(Workbench& bench, const std::filesystem::path& path, const std::string& file,
                      const TrialOptions& options, const StopRequest& stop) {
  const Geometry& geometry = bench.geometry();
  Canvas& canvas = bench.canvas();
  MeasuredFont measured;
  FontResult& best = measured.result;
  best.file = file;
  std::vector<CharMeasure> chars(geometry.codes.size());
  for (const int pixelSize : geometry.sizes) {
    // A font whose measuring failed midway may have left the clip on a cell.
    canvas.SetClipRect(0, 0, canvas.width(), canvas.height());
    canvas.Clear();
    // The listed name is opened as the plain file it is, whatever it contains.
    TImageFontRef currentFont =
        OpenImageFont(bench.loaders(), FontSource::File(path.string()), pixelSize, SMOOTHFONT);
    if (!currentFont) {
      // A file the system would not let us read may well be a font: it fails
      // alone, never measured with the built-in font in its place.
      const FontFileRead& read = bench.loaders().freeType().lastRead();
      if (read.status == FontFileRead::Status::kSystemError) {
        return CannotRead(bench, std::move(measured), read.error);
      }
      if (MeasuresSizeNotTakenAsAsked(geometry)) best.status = FontStatus::kUnreadable;
    }
    if (currentFont || bench.loaders().freeType().HoldsFace()) best.readByFreeType = true;
    if (currentFont && best.familyName.empty()) best.familyName = currentFont->FamilyName();
    if (currentFont && !best.openedByFreeType) {
      // What a font maps does not change with its size: the first size it opens at tells.
      best.openedByFreeType = true;
      NoteCoverage(currentFont.get(), geometry, options.requiredCodes, best);
      if (options.stopEarly && !best.missingRequired.empty()) break;
    }
    // Under a rule that takes a font only as it is, a size it does not load at
    // as asked is not measured: neither a smaller strike nor the built-in font.
    if (!MeasuresSizeNotTakenAsAsked(geometry) &&
        (currentFont == nullptr || !currentFont->TookSizeAsAsked())) {
      best.skippedSizes.push_back(pixelSize);
      continue;
    }
    UseImageFont(canvas, std::move(currentFont));

    SizeMeasure size = MeasureSize(bench, pixelSize, best, options, chars);
    size.accepted = AcceptsSize(geometry, size, best);
    if (size.accepted) CaptureBestSize(geometry, canvas, size, chars, best);
    if (best.sizes.empty()) NoteOverflows(geometry, size, chars, best);
    best.sizes.push_back(size);

    if (canvas.PollKeyHit(KEY_ESCAPE) != 0) {
      measured.end = TrialEnd::kEscaped;
      break;
    }
    if (stop.Requested()) {
      measured.end = TrialEnd::kInterrupted;
      break;
    }
    // Presenting and pausing serve only a window someone can look at.
    if (canvas.IsShown()) {
      canvas.SetTitle(WindowTitle(file, pixelSize));
      canvas.Present(-1);
      canvas.Pause(kPauseAfterFrameMs);
    }
  }
  if (best.atlas != nullptr) BinariseAtlas(*best.atlas);
  // A file no size could be opened at maps nothing.
  if (!best.openedByFreeType) NoteCoverage(nullptr, geometry, options.requiredCodes, best);
  // The canvas lets go of the last size's font, and the loader of its face.
  UseImageFont(canvas, nullptr);
  bench.loaders().freeType().ForgetFace();
  return measured;
}

}  // namespace

int SpaceWidth(int bestMaxInkX) {
  // The float factor lies slightly above 0.4; the product is exact in double,
  // so 5, 10 and 15 give exactly 2, 4 and 6 once truncated.
  return static_cast<int>(static_cast<double>(bestMaxInkX) *
                          static_cast<double>(kSpaceWidthFactor));
}

void NoteCoverage(const TImageFont* font, const Geometry& geometry,
                  const std::vector<int>& requiredCodes, FontResult& result) {
  const auto maps = [&](int code) { return font != nullptr && font->CharToGlyph(code) >= 0; };
  result.maps.clear();
  for (const int code : geometry.codes) result.maps.push_back(maps(code));
  result.missingRequired.clear();
  for (const int code : requiredCodes) {
    const int measured = geometry.IndexOf(code);
    const bool mapped = measured >= 0 ? result.maps[static_cast<size_t>(measured)] : maps(code);
    if (!mapped) result.missingRequired.push_back(code);
  }
}

MeasuredFont MeasureFont(Workbench& bench, const std::filesystem::path& folder,
                         const std::string& file, const TrialOptions& options,
                         const StopRequest& stop) noexcept {
  // Made before anything is measured: reporting a failure then needs no memory.
  MeasuredFont failed;
  failed.result.status = FontStatus::kFailed;
  try {
    failed.result.file = file;
    return TrySizes(bench, folder / file, file, options, stop);
  } catch (const std::bad_alloc&) {
    failed.result.failure = "out of memory";  // short enough to need no allocation
  } catch (const std::exception& error) {
    try {
      failed.result.failure = error.what();
    } catch (...) {
      failed.result.failure = "out of memory";
    }
  }
  // The workbench stays fit for the next font: the canvas lets go of the
  // font and its clip, the loader of its face.
  UseImageFont(bench.canvas(), nullptr);
  bench.loaders().freeType().ForgetFace();
  return failed;
}

}  // namespace cellfont
