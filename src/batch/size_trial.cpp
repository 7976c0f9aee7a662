#include "batch/size_trial.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <set>
#include <string>

#include "batch/character_measure.h"
#include "batch/font_folder.h"
#include "batch/probe.h"
#include "imagefont/image_font.h"

namespace cellfont {

namespace {

constexpr float kSpaceWidthFactor = 0.4f;
constexpr int kPauseAfterFrameMs = 20;
constexpr int kSpaceCode = 32;

// Thrown between two characters once a font has been measured for longer than
// its time limit: MeasureFont gives the font up.
struct FontTimeLimitReached {};

void StopPastDeadline(const TrialOptions& options) {
  if (options.deadline.Passed()) throw FontTimeLimitReached{};
}

// For each character the font maps, its glyph's own advance (rounded, at
// least 1); 0 for any other.
std::vector<int> FontAdvances(const Geometry& geometry, TImageFont& font) {
  std::vector<int> advances(geometry.codes.size(), 0);
  for (size_t index = 0; index < advances.size(); ++index) {
    const int glyph = font.CharToGlyph(geometry.codes[index]);
    if (glyph < 0) continue;
    const TImageGlyphRef loaded = font.LoadGlyph(glyph);
    advances[index] = std::max(1, loaded != nullptr ? loaded->RoundedAdvance() : 0);
  }
  return advances;
}

// Of the font's advances, those of the characters without ink; 0 for any other.
std::vector<int> BlankAdvances(const std::vector<int>& fontAdvances,
                               const std::vector<CharMeasure>& chars) {
  std::vector<int> advances(chars.size(), 0);
  for (size_t index = 0; index < chars.size(); ++index) {
    if (chars[index].width == 0) advances[index] = fontAdvances[index];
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
    if (!InsideCell(geometry, chars[index].ink)) {
      result.overflows.push_back({geometry.codes[index], chars[index].ink});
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
  best.placeShift = size.shift;
  const std::optional<int> ascent = canvas.state().image_font->Ascent();
  best.baselineRow = ascent ? std::optional<int>(*ascent + size.shift.y) : std::nullopt;
  best.widths.resize(chars.size());
  best.grayCounts.resize(chars.size());
  for (size_t index = 0; index < chars.size(); ++index) {
    best.widths[index] = chars[index].width;
    best.grayCounts[index] = chars[index].grayCount;
  }
  best.fontAdvances = FontAdvances(geometry, *canvas.state().image_font);
  best.blankAdvances = BlankAdvances(best.fontAdvances, chars);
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

// Measures the characters in the telling order until the size is certainly
// rejected. Every cell is drawn only by its own character, clipped, and every
// probe is filled black before its character is drawn, so the order changes
// nothing that is read, as long as no glyph drawn at the origin paints into
// the atlas. When one does, there is no result: the size must be measured in
// code order.
std::optional<SizeMeasure> MeasureTellingFirst(Workbench& bench, int pixelSize, PlaceShift shift,
                                               const FontResult& best, const TrialOptions& options,
                                               std::vector<CharMeasure>& chars) {
  const Geometry& geometry = bench.geometry();
  TImageFont& font = *bench.canvas().state().image_font;
  SizeMeasure size;
  size.size = pixelSize;
  size.shift = shift;
  TImageFont* const fringeFont = bench.fringeFont().get();
  for (const int index : bench.tellingOrder()) {
    const int code = geometry.codes[index];
    if (!PaintsAboveTheAtlas(font, code, shift, geometry.atlasTop()) ||
        (fringeFont != nullptr &&
         !PaintsAboveTheAtlas(*fringeFont, code, shift, geometry.atlasTop()))) {
      return std::nullopt;
    }
    StopPastDeadline(options);
    chars[index] = MeasureCharacter(bench, index, shift, size);
    ++size.charactersMeasured;
    if (CertainlyRejected(geometry, size, best)) break;
  }
  return size;
}

// Where the glyphs of the canvas's font sit in their cells at this size: under
// --place fit, moved by the least that brings the ink of every measured
// character inside the cell.
PlaceShift ShiftOfSize(Workbench& bench) {
  const Geometry& geometry = bench.geometry();
  if (geometry.place == PlaceRule::kFont) return {};
  TImageFont& font = *bench.canvas().state().image_font;
  PixelBox ink;
  for (const int code : geometry.codes) ink = Union(ink, GlyphInkBox(font, code));
  return ShiftFor(geometry, ink);
}

// Measures the characters of one size: in the telling order, stopping once
// the size is certainly rejected, where allowed; else all, in code order.
SizeMeasure MeasureSize(Workbench& bench, int pixelSize, const FontResult& best,
                        const TrialOptions& options, std::vector<CharMeasure>& chars) {
  // Figures of a character left unmeasured are those of none.
  std::fill(chars.begin(), chars.end(), CharMeasure{});
  const PlaceShift shift = ShiftOfSize(bench);
  if (options.stopEarly) {
    if (const auto measured = MeasureTellingFirst(bench, pixelSize, shift, best, options, chars)) {
      return *measured;
    }
    bench.canvas().Clear();  // what the telling order drew goes
    std::fill(chars.begin(), chars.end(), CharMeasure{});
  }
  SizeMeasure size;
  size.size = pixelSize;
  size.shift = shift;
  for (int index = 0; index < bench.geometry().codeCount(); ++index) {
    StopPastDeadline(options);
    chars[index] = MeasureCharacter(bench, index, shift, size);
    ++size.charactersMeasured;
  }
  return size;
}

// Adds the measured characters whose glyph `font` would not load to the
// font's result, with the font's reason.
void NoteUnloadedGlyphs(const TImageFont& font, const Geometry& geometry, FontResult& best) {
  std::set<int> unloaded(best.unloadedCodes.begin(), best.unloadedCodes.end());
  const size_t before = unloaded.size();
  for (const int code : geometry.codes) {
    if (font.GlyphFailedToLoad(font.CharToGlyph(code))) unloaded.insert(code);
  }
  if (unloaded.size() == before) return;
  best.unloadedCodes.assign(unloaded.begin(), unloaded.end());
  best.unloadedReason = font.LastGlyphLoadFailure();
}

std::string WindowTitle(const std::string& file, int size) {
  return "cellfont: " + file + " at " + std::to_string(size) + " px";
}

// A font whose file could not be read for the system's reasons (too many
// open files, no permission, an I/O error): no figures and no result.
MeasuredFont CannotRead(Workbench& bench, MeasuredFont measured, const std::string& error,
                        bool outOfMemory) {
  bench.ReleaseFont();
  FontResult& result = measured.result;
  result.status = FontStatus::kFailed;
  result.failure = "cannot read it: " + error;
  result.sizes.clear();
  measured.outOfMemory = outOfMemory;
  return measured;
}

// Opens the font at the size for the hinting: the canvas gets the font whose
// pixels the atlas takes, the workbench the one that gives the fringe when
// that is another. `read` says what reading the file gave.
TImageFontRef OpenFontsOfSize(Workbench& bench, const std::filesystem::path& path, int pixelSize,
                              Hinting hinting, FontFileRead& read) {
  const Geometry& geometry = bench.geometry();
  // The listed name is opened as the plain file it is, whatever it contains.
  const FontSource source = FontSource::File(path.string());
  TImageFontRef font;
  if (!OpenImageFont(bench.loaders(), source, pixelSize, SMOOTHFONT,
                     geometry.AtlasRendering(hinting), font, read)) {
    font.reset();
  }
  bench.UseFringeFont(nullptr);
  FontFileRead fringeRead;
  if (TImageFontRef fringe;
      font && geometry.CountsFringeApart() &&
      OpenImageFont(bench.loaders(), source, pixelSize, SMOOTHFONT,
                    GlyphRendering{.hinting = hinting, .mono = false}, fringe, fringeRead)) {
    bench.UseFringeFont(std::move(fringe));
  }
  return font;
}

// The geometry's sizes of one font with one hinting, each measured and judged in turn.
MeasuredFont TrySizes(Workbench& bench, const std::filesystem::path& path, const std::string& file,
                      const TrialOptions& options, const StopRequest& stop, Hinting hinting) {
  const Geometry& geometry = bench.geometry();
  Canvas& canvas = bench.canvas();
  MeasuredFont measured;
  FontResult& best = measured.result;
  best.file = file;
  best.hinting = hinting;
  std::vector<CharMeasure> chars(geometry.codes.size());
  for (const int pixelSize : geometry.sizes) {
    // A font whose measuring failed midway may have left the clip on a cell.
    canvas.SetClipRect(0, 0, canvas.width(), canvas.height());
    canvas.Clear();
    FontFileRead read;
    TImageFontRef currentFont = OpenFontsOfSize(bench, path, pixelSize, hinting, read);
    if (!currentFont) {
      // A file the system would not let us read may well be a font: it fails
      // alone, never measured with the built-in font in its place.
      if (read.status == FontFileRead::Status::kSystemError) {
        return CannotRead(bench, std::move(measured), std::strerror(read.error),
                          read.error == ENOMEM);
      }
      // Nor is a file that is gone since the listing (renamed or deleted meanwhile).
      if (std::string gone;
          read.status == FontFileRead::Status::kNotAFontFile && !ListedEntryStays(path, gone)) {
        return CannotRead(bench, std::move(measured), gone, false);
      }
      if (MeasuresSizeNotTakenAsAsked(geometry)) {
        best.status = FontStatus::kUnreadable;
        if (bench.loaders().HoldsFace()) {
          best.builtInSizes.push_back(pixelSize);
          best.strikeSizes = bench.loaders().StrikeSizes();
        }
      }
    }
    if (currentFont || bench.loaders().HoldsFace()) best.readByFreeType = true;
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
    NoteUnloadedGlyphs(*canvas.state().image_font, geometry, best);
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
  if (best.atlas != nullptr) {
    if (geometry.render == RenderMode::kGray) {
      KeepCoverageInAtlas(*best.atlas);
    } else {
      BinariseAtlas(*best.atlas);
    }
  }
  // A file no size could be opened at maps nothing.
  if (!best.openedByFreeType) NoteCoverage(nullptr, geometry, options.requiredCodes, best);
  bench.ReleaseFont();
  return measured;
}

// Every hinting of the geometry tried in turn, the winner's result kept with
// each one's trials beside it. A font that fails, or a run that ends, ends the trials.
MeasuredFont TryHintings(Workbench& bench, const std::filesystem::path& path,
                         const std::string& file, const TrialOptions& options,
                         const StopRequest& stop) {
  const std::vector<Hinting>& hintings = bench.geometry().hintings;
  if (hintings.size() == 1) return TrySizes(bench, path, file, options, stop, hintings.front());
  std::vector<FontResult> results;
  for (const Hinting hinting : hintings) {
    MeasuredFont measured = TrySizes(bench, path, file, options, stop, hinting);
    if (measured.end != TrialEnd::kCompleted || measured.result.status == FontStatus::kFailed) {
      return measured;
    }
    results.push_back(std::move(measured.result));
  }
  const size_t winner = ChooseHinting(bench.geometry(), results);
  std::vector<HintingTrials> trials;
  for (size_t i = 0; i < results.size(); ++i) {
    trials.push_back({.hinting = results[i].hinting,
                      .sizes = results[i].sizes,
                      .chosen = i == winner && results[i].HasResults(bench.geometry())});
  }
  MeasuredFont chosen;
  chosen.result = std::move(results[winner]);
  chosen.result.hintingTrials = std::move(trials);
  return chosen;
}

}  // namespace

size_t ChooseHinting(const Geometry& geometry, const std::vector<FontResult>& results) {
  size_t winner = 0;
  bool found = false;
  for (size_t i = 0; i < results.size(); ++i) {
    if (!results[i].HasResults(geometry)) continue;
    if (!found || results[i].bestGrayCount < results[winner].bestGrayCount) winner = i;
    found = true;
  }
  return winner;
}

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
  failed.outOfMemory = true;  // unless an error of another kind says otherwise
  try {
    failed.result.file = file;
    TrialOptions timed = options;
    if (options.timeLimit.count() > 0) {
      timed.deadline = CpuDeadline::After(options.timeLimit);
    }
    return TryHintings(bench, folder / file, file, timed, stop);
  } catch (const FontTimeLimitReached&) {
    failed.outOfMemory = false;
    try {
      failed.result.failure = "stopped after " + std::to_string(options.timeLimit.count()) +
                              " s of measuring (--font-time-limit)";
    } catch (...) {
      failed.result.failure = "out of memory";
    }
  } catch (const std::bad_alloc&) {
    failed.result.failure = "out of memory";  // short enough to need no allocation
  } catch (const std::exception& error) {
    try {
      failed.result.failure = error.what();
      failed.outOfMemory = false;
    } catch (...) {
      failed.result.failure = "out of memory";
    }
  }
  // The workbench stays fit for the next font (each size resets the clip).
  bench.ReleaseFont();
  return failed;
}

}  // namespace cellfont
