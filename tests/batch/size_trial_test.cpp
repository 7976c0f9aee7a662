#include "batch/size_trial.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "batch/probe.h"
#include "imagefont/image_font.h"
#include "support/fake_font.h"
#include "support/test_support.h"

namespace cellfont {
namespace {

using testing::Block;
using testing::Dot;
using testing::FakeGlyphs;
using testing::FakeGlyphShape;
using testing::RegisterFakeFont;

// A headless workbench as a job sets it up, with a fresh fonts folder.
class SizeTrialTest : public ::testing::Test {
 protected:
  SizeTrialTest() { std::filesystem::create_directory(fonts_); }

  std::filesystem::path FontPath(const std::string& name) const { return fonts_ / name; }

  // Trials of a font file in the fonts folder; its sizes land in log_.
  FontResult Measure(const std::string& name, TrialOptions options = {}) {
    MeasuredFont measured = MeasureFont(bench_, fonts_, name, options, stop_);
    end_ = measured.end;
    log_ = measured.result.sizes;
    return std::move(measured.result);
  }

  // Trials of a made-up font whose glyphs are the same at every size.
  FontResult TryFont(const std::string& name, const FakeGlyphs& glyphs) {
    RegisterFakeFont(bench_.loaders(), FontPath(name).string(), [glyphs](int) { return glyphs; });
    return Measure(name);
  }

  testing::TempDir folder_;
  std::filesystem::path fonts_ = folder_.path() / "fonts";
  // The workbench reads it: a test may change the rule that selects the best size.
  Geometry geometry_ = Geometry::Default();
  Workbench bench_{geometry_, OpenHeadlessDisplay()};
  StopRequest stop_;
  TrialEnd end_ = TrialEnd::kCompleted;
  std::vector<SizeMeasure> log_;
};

TEST_F(SizeTrialTest, BrightnessClassesFollowTheThresholds) {
  struct Case {
    int brightness;
    bool ink;
    bool gray;
  };
  const Case cases[] = {{128, false, true}, {129, true, true},  {20, false, false},
                        {21, false, true},  {219, true, true},  {220, true, false},
                        {200, true, true},  {255, true, false}, {0, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.brightness);
    const FontResult result = TryFont(std::to_string(c.brightness).insert(0, 1, 'b') + ".ttf",
                                      {{'!', {{{3, 4, c.brightness}}}}});
    EXPECT_EQ(log_[0].grayCount, c.gray ? 1 : 0);
    // Without ink no size is accepted, so no widths are kept.
    EXPECT_EQ(result.bestSize, c.ink ? geometry_.sizes.front() : 0);
    EXPECT_EQ(result.WidthOf(geometry_, '!'), c.ink ? 4 : 0);
    EXPECT_EQ(log_[0].maxInkX, c.ink ? 3 : 0);
    EXPECT_EQ(log_[0].maxInkY, c.ink ? 4 : 0);
  }
}

TEST_F(SizeTrialTest, WidthIsTheRightmostInkColumnPlusOne) {
  const FontResult result = TryFont("widths.ttf", {{'A', {{{0, 2, 255}}}},
                                                   {'B', {{{15, 3, 255}, {3, 3, 255}}}},
                                                   {'C', {Block(0, 0, 10, 10, 100)}},
                                                   {'D', {}}});
  ASSERT_EQ(result.bestSize, geometry_.sizes.front());
  EXPECT_EQ(result.WidthOf(geometry_, 'A'), 1);
  EXPECT_EQ(result.WidthOf(geometry_, 'B'), 16);
  EXPECT_EQ(result.WidthOf(geometry_, 'C'), 0);  // gray but no ink
  EXPECT_EQ(result.WidthOf(geometry_, 'D'), 0);
  EXPECT_EQ(log_[0].maxInkX, 15);
  EXPECT_EQ(log_[0].maxInkY, 3);
  EXPECT_EQ(log_[0].grayCount, 100);
}

TEST_F(SizeTrialTest, InkBeyondTheCellRejectsEverySize) {
  const Dot outside[] = {{16, 0, 255}, {17, 5, 255}, {0, 16, 255}, {4, 17, 255}};
  for (const Dot& dot : outside) {
    SCOPED_TRACE(::testing::Message() << dot.x << "," << dot.y);
    const std::string name = "out" + std::to_string(dot.x) + "_" + std::to_string(dot.y) + ".ttf";
    const FontResult outcome = TryFont(name, {{'#', {{dot}}}});
    EXPECT_EQ(outcome.bestSize, 0);
  }
  const FontResult inside = TryFont("edge.ttf", {{'#', {{{15, 15, 255}}}}});
  EXPECT_EQ(inside.bestSize, geometry_.sizes.front());
  EXPECT_EQ(inside.bestMaxInkX, 15);
  EXPECT_EQ(inside.bestMaxInkY, 15);
}

// Ink the probe cannot show (left of the cell, above it, or past its two
// extra columns and rows) rejects the size all the same, and the first
// size's overflow names where the glyph's ink reaches; a faint pixel there is
// no ink. Measured in code order and with the early stop alike.
TEST_F(SizeTrialTest, InkOutsideTheCellOnAnySideRejectsTheSize) {
  struct Case {
    const char* name;
    Dot outside;
    PixelBox ink;  // of '#', relative to the cell; empty: the size fits
  };
  const Case cases[] = {
      {"left", {-1, 5, 255}, {-1, 2, 3, 6}},         {"above", {2, -2, 255}, {2, -2, 3, 3}},
      {"far_right", {18, 2, 255}, {2, 2, 19, 3}},    {"far_below", {2, 18, 255}, {2, 2, 3, 19}},
      {"far_beyond", {25, 25, 255}, {2, 2, 26, 26}}, {"faint_left", {-3, 2, 128}, {}},
  };
  for (const bool stopEarly : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.name << (stopEarly ? " early" : ""));
      const std::string name = std::string(c.name) + (stopEarly ? "_early" : "") + ".ttf";
      RegisterFakeFont(bench_.loaders(), FontPath(name).string(), [&c](int) {
        return FakeGlyphs{{'#', {{{2, 2, 255}, c.outside}}}, {'A', {{{1, 1, 255}}}}};
      });
      const FontResult outcome = Measure(name, {.stopEarly = stopEarly});
      if (c.ink.empty()) {
        EXPECT_EQ(outcome.bestSize, geometry_.sizes.front());
        EXPECT_TRUE(outcome.overflows.empty());
        continue;
      }
      EXPECT_EQ(outcome.bestSize, 0);
      ASSERT_EQ(outcome.overflows.size(), 1u);
      EXPECT_EQ(outcome.overflows[0].code, '#');
      const PixelBox& ink = outcome.overflows[0].ink;
      EXPECT_EQ((std::array{ink.left, ink.top, ink.right, ink.bottom}),
                (std::array{c.ink.left, c.ink.top, c.ink.right, c.ink.bottom}));
    }
  }
}

// --place fit moves each size's glyphs by the least that brings every measured
// character's ink into the cell: the probe, the widths and the atlas see the
// moved glyphs, and the result keeps the move. Ink larger than the cell still
// does not fit.
TEST_F(SizeTrialTest, PlaceFitMovesTheGlyphsIntoTheCell) {
  geometry_.place = PlaceRule::kFit;
  geometry_.sizes = {12};
  // Together columns -2..9 and rows 2..17 of the line: moved 2 right and 2 up.
  const FakeGlyphs glyphs = {{'j', {{{-2, 10, 255}, {0, 5, 255}}}},
                             {'g', {{{5, 17, 255}, {9, 4, 255}}}},
                             {'^', {{{3, 2, 255}}}}};
  for (const bool stopEarly : {false, true}) {
    SCOPED_TRACE(stopEarly);
    const std::string name = stopEarly ? "moved_early.ttf" : "moved.ttf";
    RegisterFakeFont(bench_.loaders(), FontPath(name).string(), [&glyphs](int) { return glyphs; });
    const FontResult moved = Measure(name, {.stopEarly = stopEarly});
    ASSERT_EQ(moved.bestSize, 12);
    EXPECT_EQ(moved.placeShift, (PlaceShift{2, -2}));
    EXPECT_EQ(moved.WidthOf(geometry_, 'j'), 3);
    EXPECT_EQ(moved.WidthOf(geometry_, 'g'), 12);
    EXPECT_EQ(moved.WidthOf(geometry_, '^'), 6);
    EXPECT_EQ(moved.bestMaxInkY, 15);
    ASSERT_NE(moved.atlas, nullptr);
    const auto atlasInk = [&](int code, int x, int y) {
      const CellCorner cell = geometry_.CellInAtlas(geometry_.IndexOf(code));
      return IsAtlasInk(moved.atlas->ReadPixel(cell.x + x, cell.y + y));
    };
    EXPECT_TRUE(atlasInk('j', 0, 8));
    EXPECT_TRUE(atlasInk('g', 7, 15));
    EXPECT_TRUE(atlasInk('^', 5, 0));
    EXPECT_FALSE(atlasInk('^', 3, 2));  // where the font put it
  }

  // 18 rows of ink cannot fit a 16-row cell however they are moved.
  const FontResult tall = TryFont("tall.ttf", {{'|', {{{1, 0, 255}, {1, 17, 255}}}}});
  EXPECT_EQ(tall.bestSize, 0);
  ASSERT_EQ(tall.overflows.size(), 1u);
  EXPECT_EQ(tall.overflows[0].ink.bottom, 18);

  // Under --place font the same glyphs stay where the font puts them, and do not fit.
  geometry_.place = PlaceRule::kFont;
  const FontResult unmoved = TryFont("unmoved.ttf", glyphs);
  EXPECT_EQ(unmoved.bestSize, 0);
  EXPECT_EQ(unmoved.placeShift, (PlaceShift{}));
}

// The selection rule: fits, reaches further, strictly less fringe.
TEST_F(SizeTrialTest, SelectionKeepsTheLastSizeThatReachesFurtherWithLessFringe) {
  struct Trial {
    int maxX, maxY, gray;  // maxX < 0: no ink at all
  };
  const std::map<int, Trial> bySize = {
      {12, {4, 4, 10}},  // first fit: accepted
      {13, {5, 4, 10}},  // same fringe: the smaller size stays best
      {14, {5, 5, 9}},   // further and less fringe: accepted
      {15, {5, 5, 1}},   // reaches no further: rejected whatever its fringe
      {16, {6, 5, 20}},  // more fringe
      {17, {-1, 0, 0}},  // no ink anywhere
      {18, {16, 5, 0}},  // does not fit
  };
  RegisterFakeFont(bench_.loaders(), FontPath("select.ttf").string(), [bySize](int size) {
    const Trial& t = bySize.at(size);
    FakeGlyphShape glyph;
    if (t.maxX >= 0) glyph.dots.push_back({t.maxX, t.maxY, 255});
    for (int i = 0; i < t.gray; ++i) glyph.dots.push_back({i % 18, 17 - i / 18, 100});
    return FakeGlyphs{{'A', glyph}};
  });
  const FontResult outcome = Measure("select.ttf");
  ASSERT_EQ(log_.size(), 7u);
  const bool accepted[] = {true, false, true, false, false, false, false};
  for (size_t i = 0; i < log_.size(); ++i) EXPECT_EQ(log_[i].accepted, accepted[i]) << i;
  EXPECT_EQ(outcome.bestSize, 14);
  EXPECT_EQ(outcome.bestMaxInkX, 5);
  EXPECT_EQ(outcome.bestMaxInkY, 5);
  EXPECT_EQ(outcome.bestGrayCount, 9);
}

// --select crispest: the least fringe among sizes that fit and have ink, the
// larger on a tie, whether or not it reaches further.
TEST_F(SizeTrialTest, CrispestKeepsTheLeastFringeAndTheLargerSizeOnATie) {
  geometry_.selection = SizeSelection::kCrispest;
  struct Trial {
    int maxX, maxY, gray;  // maxX < 0: no ink at all
  };
  const std::map<int, Trial> bySize = {
      {12, {4, 4, 10}},  // first fit: accepted
      {13, {5, 4, 3}},   // less fringe: accepted
      {14, {5, 5, 3}},   // a tie: the larger size
      {15, {3, 3, 3}},   // a tie, reaching less far: still the larger size
      {16, {6, 5, 4}},   // more fringe
      {17, {-1, 0, 0}},  // no ink anywhere
      {18, {16, 5, 0}},  // does not fit
  };
  RegisterFakeFont(bench_.loaders(), FontPath("crisp.ttf").string(), [bySize](int size) {
    const Trial& t = bySize.at(size);
    FakeGlyphShape glyph;
    if (t.maxX >= 0) glyph.dots.push_back({t.maxX, t.maxY, 255});
    for (int i = 0; i < t.gray; ++i) glyph.dots.push_back({i % 18, 17 - i / 18, 100});
    return FakeGlyphs{{'A', glyph}};
  });
  const FontResult outcome = Measure("crisp.ttf");
  ASSERT_EQ(log_.size(), 7u);
  const bool accepted[] = {true, true, true, true, false, false, false};
  for (size_t i = 0; i < log_.size(); ++i) EXPECT_EQ(log_[i].accepted, accepted[i]) << i;
  EXPECT_EQ(outcome.bestSize, 15);
  EXPECT_EQ(outcome.bestGrayCount, 3);
}

// --select crispest measures a bitmap font only at its own strikes: never a
// smaller strike in place of a size, never the built-in font.
TEST_F(SizeTrialTest, CrispestMeasuresOnlyTheSizesTheFontLoadsAtAsAsked) {
  geometry_.selection = SizeSelection::kCrispest;
  struct Case {
    const char* fixture;  // strikes of 10, 11, 13 and 16 pixels; of 16 alone; no font
    std::vector<int> measured;
    std::vector<int> skipped;
  };
  std::ofstream(FontPath("broken.ttf")) << "not a font";
  const Case cases[] = {{"strikes.otb", {13, 16}, {12, 14, 15, 17, 18}},
                        {"strike16.otb", {16}, {12, 13, 14, 15, 17, 18}},
                        {nullptr, {}, {12, 13, 14, 15, 16, 17, 18}}};
  for (const Case& c : cases) {
    const std::string name = c.fixture != nullptr ? std::string(c.fixture) + ".ttf" : "broken.ttf";
    SCOPED_TRACE(name);
    if (c.fixture != nullptr) {
      std::filesystem::copy_file(testing::FixturePath(c.fixture), FontPath(name));
    }
    const FontResult outcome = Measure(name);
    std::vector<int> measured;
    for (const SizeMeasure& size : log_) measured.push_back(size.size);
    EXPECT_EQ(measured, c.measured);
    EXPECT_EQ(outcome.skippedSizes, c.skipped);
    EXPECT_EQ(outcome.status, FontStatus::kMeasured);  // no built-in font in its place
    EXPECT_EQ(outcome.readByFreeType, c.fixture != nullptr);
  }
}

// What the exports advance a character without ink by: the font's own advance
// at the best size, rounded, at least 1; nothing for one with ink or unmapped.
TEST_F(SizeTrialTest, KeepsTheFontsAdvanceOfEachCharacterWithoutInk) {
  const FontResult outcome =
      TryFont("blank.ttf", {{' ', {{}, 5.5f}},
                            {160, {{}, 2.4f}},
                            {'!', {{}, 0.0f}},
                            {'A', {{{4, 4, 255}}, 9.0f}},
                            {'C', {Block(0, 0, 2, 2, 100), 7.0f}}});  // gray, no ink
  ASSERT_EQ(outcome.blankAdvances.size(), geometry_.codes.size());
  const auto advanceOf = [&](int code) {
    return outcome.blankAdvances[static_cast<size_t>(geometry_.IndexOf(code))];
  };
  EXPECT_EQ(advanceOf(' '), 6);
  EXPECT_EQ(advanceOf(160), 2);
  EXPECT_EQ(advanceOf('!'), 1);
  EXPECT_EQ(advanceOf('A'), 0);
  EXPECT_EQ(advanceOf('C'), 7);
  EXPECT_EQ(advanceOf('B'), 0);                               // not mapped
  EXPECT_EQ(outcome.WidthOf(geometry_, ' '), SpaceWidth(4));  // the width file's figure stays
}

// The figures a verdict names: the characters that overflow the first size,
// and the fringe of each character at the best size.
TEST_F(SizeTrialTest, KeepsWhatOverflowsTheFirstSizeAndTheFringeOfEachCharacter) {
  const FontResult wide = TryFont("wide.ttf", {{'A', {{{3, 3, 255}}}},
                                               {'W', {{{17, 2, 255}}}},
                                               {'g', {{{2, 16, 255}}}},
                                               {'m', {{{16, 17, 255}}}}});
  EXPECT_EQ(wide.overflowSize, 12);
  EXPECT_TRUE(wide.overflowsComplete);
  ASSERT_EQ(wide.overflows.size(), 3u);  // in code order
  EXPECT_EQ(wide.overflows[0].code, 'W');
  EXPECT_EQ(wide.overflows[0].ink.right, 18);
  EXPECT_EQ(wide.overflows[1].code, 'g');
  EXPECT_EQ(wide.overflows[1].ink.bottom, 17);
  EXPECT_EQ(wide.overflows[2].code, 'm');

  const FontResult gray =
      TryFont("gray.ttf", {{'A', {Block(0, 0, 2, 3, 100)}}, {'B', {{{5, 5, 255}, {6, 5, 99}}}}});
  ASSERT_EQ(gray.grayCounts.size(), geometry_.codes.size());
  EXPECT_EQ(gray.grayCounts[static_cast<size_t>(geometry_.IndexOf('A'))], 6);
  EXPECT_EQ(gray.grayCounts[static_cast<size_t>(geometry_.IndexOf('B'))], 1);
  EXPECT_EQ(gray.bestGrayCount, 7);
}

TEST(SpaceWidth, FollowsTheReachOfTheBestSize) {
  const int expected[16] = {0, 0, 0, 1, 1, 2, 2, 2, 3, 3, 4, 4, 4, 5, 5, 6};
  for (int reach = 0; reach < 16; ++reach) EXPECT_EQ(SpaceWidth(reach), expected[reach]) << reach;
}

TEST_F(SizeTrialTest, SpaceWidthReplacesTheMeasuredWidthOfTheSpace) {
  const FontResult outcome =
      TryFont("space.ttf", {{' ', {{{1, 1, 255}}}}, {'M', {{{10, 3, 255}}}}});
  EXPECT_EQ(outcome.bestMaxInkX, 10);
  EXPECT_EQ(outcome.WidthOf(geometry_, ' '), 4);  // measured: 2
  EXPECT_EQ(outcome.WidthOf(geometry_, 'M'), 11);
}

TEST_F(SizeTrialTest, AtlasHoldsBinarisedCellsOfCodes32To175Only) {
  // '~' (126) is cell 94: column 10, row 7; 175 is the last cell; 176 has none.
  const FontResult outcome = TryFont("cells.ttf", {{'~', {{{2, 3, 255}, {4, 3, 129}, {5, 3, 128}}}},
                                                   {175, {{{1, 1, 255}}}},
                                                   {176, {{{6, 7, 255}, {0, 0, 60}}}}});
  ASSERT_EQ(outcome.bestSize, geometry_.sizes.front());
  ASSERT_TRUE(outcome.atlas);
  const TPixmap& atlas = *outcome.atlas;
  ASSERT_EQ(atlas.width(), 192);
  ASSERT_EQ(atlas.height(), 192);
  int white = 0;
  for (int y = 0; y < 192; ++y) {
    for (int x = 0; x < 192; ++x) {
      const uint32_t pixel = atlas.ReadPixel(x, y);
      ASSERT_TRUE(pixel == 0xFFFFFFFFu || pixel == 0u) << x << "," << y;
      white += pixel != 0;
    }
  }
  EXPECT_EQ(white, 3);
  EXPECT_EQ(atlas.ReadPixel(160 + 2, 112 + 3), 0xFFFFFFFFu);
  EXPECT_EQ(atlas.ReadPixel(160 + 4, 112 + 3), 0xFFFFFFFFu);
  EXPECT_EQ(atlas.ReadPixel(176 + 1, 176 + 1), 0xFFFFFFFFu);
  // 176 is still measured: its width, its reach and its fringe pixel count.
  EXPECT_EQ(outcome.WidthOf(geometry_, 176), 7);
  EXPECT_EQ(outcome.bestMaxInkX, 6);
  EXPECT_EQ(outcome.bestMaxInkY, 7);
  EXPECT_EQ(outcome.bestGrayCount, 3);  // 129 and 128 of '~', 60 of 176
}

TEST_F(SizeTrialTest, InkReachingFromTheOriginIntoTheAtlasIsRefused) {
  // '!' reaches from the origin down into the atlas, rows 70 to 89 of column 1,
  // in the cells of the space and of ',': far below its own cell, so no size fits.
  std::vector<Dot> tall = Block(1, 0, 1, 4, 255);
  const std::vector<Dot> low = Block(1, 70, 1, 20, 255);
  tall.insert(tall.end(), low.begin(), low.end());
  for (const bool stopEarly : {false, true}) {
    SCOPED_TRACE(stopEarly);
    const std::string name = stopEarly ? "tall_early.ttf" : "tall.ttf";
    RegisterFakeFont(bench_.loaders(), FontPath(name).string(), [&tall](int) {
      return FakeGlyphs{{'!', {tall}}};
    });
    const FontResult outcome = Measure(name, {.stopEarly = stopEarly});
    EXPECT_EQ(outcome.bestSize, 0);
    EXPECT_EQ(outcome.atlas, nullptr);
    ASSERT_EQ(outcome.overflows.size(), 1u);
    EXPECT_EQ(outcome.overflows[0].ink.bottom, 90);
    for (const SizeMeasure& size : log_) EXPECT_EQ(size.maxInkY, 3) << size.size;
  }
}

// What one font measured never shows in the results of the next.
TEST_F(SizeTrialTest, AFontWithNoAcceptedSizeHasNoWidthsAndNoAtlas) {
  const FontResult good = TryFont("good.ttf", {{'A', {{{4, 4, 255}}}}});
  EXPECT_EQ(good.WidthOf(geometry_, 'A'), 5);
  const FontResult empty = TryFont("empty.ttf", {});
  EXPECT_EQ(empty.bestSize, 0);
  EXPECT_EQ(empty.bestGrayCount, kNoGrayCount);
  EXPECT_FALSE(empty.HasResults(geometry_));
  EXPECT_FALSE(empty.atlas);
  EXPECT_TRUE(empty.widths.empty());
}

TEST_F(SizeTrialTest, AnUnreadableFileIsMeasuredWithTheDefaultFont) {
  std::ofstream(FontPath("broken.ttf")) << "not a font";
  const FontResult outcome = Measure("broken.ttf");
  ASSERT_EQ(log_.size(), 7u);
  EXPECT_EQ(outcome.status, FontStatus::kUnreadable);
  EXPECT_EQ(outcome.bestSize, geometry_.sizes.front());
  for (const SizeMeasure& size : log_) {
    EXPECT_EQ(size.accepted, size.size == geometry_.sizes.front());
    EXPECT_EQ(size.maxInkX, log_[0].maxInkX);
    EXPECT_EQ(size.maxInkY, log_[0].maxInkY);
    EXPECT_EQ(size.grayCount, 0);  // one-bit glyphs have no fringe
  }
  EXPECT_EQ(outcome.WidthOf(geometry_, 'A'), 8);  // ink up to column 7
  EXPECT_EQ(outcome.WidthOf(geometry_, 150), 0);  // no default glyph: nothing drawn
}

// ---------------------------------------------------------------- coverage

TEST_F(SizeTrialTest, NotesWhichMeasuredCharactersTheFontMaps) {
  const FontResult outcome =
      TryFont("three.ttf", {{'A', {{{4, 4, 255}}}}, {'b', {}}, {0x4E00, {{{1, 1, 255}}}}});
  ASSERT_EQ(outcome.maps.size(), geometry_.codes.size());
  for (size_t index = 0; index < geometry_.codes.size(); ++index) {
    const int code = geometry_.codes[index];
    EXPECT_EQ(outcome.maps[index], code == 'A' || code == 'b') << code;
  }
  EXPECT_EQ(outcome.MappedCount(), 2);  // U+4E00 is mapped, but not measured
  EXPECT_FALSE(outcome.MapsPrintableAscii(geometry_));
  EXPECT_FALSE(outcome.MapsEveryPrintable(geometry_));
  EXPECT_TRUE(outcome.missingRequired.empty());
  EXPECT_TRUE(outcome.HasResults(geometry_));
}

TEST_F(SizeTrialTest, AFileFreeTypeCannotReadMapsNothing) {
  std::ofstream(FontPath("broken.ttf")) << "not a font";
  const FontResult outcome = Measure("broken.ttf", {.requiredCodes = {'A'}});
  EXPECT_EQ(outcome.status, FontStatus::kUnreadable);
  EXPECT_EQ(outcome.MappedCount(), 0);
  EXPECT_EQ(outcome.maps.size(), geometry_.codes.size());
  EXPECT_EQ(outcome.missingRequired, std::vector<int>{'A'});
  EXPECT_FALSE(outcome.HasResults(geometry_));
}

// A bitmap font with a strike of 16 pixels alone opens at no smaller size:
// those are measured with the built-in font, but what it maps is its own.
TEST_F(SizeTrialTest, AFontThatOpensOnlyAtLargerSizesMapsWhatItHolds) {
  std::filesystem::copy_file(testing::FixturePath("strike16.otb"), FontPath("strike16.ttf"));
  const FontResult outcome = Measure("strike16.ttf", {.stopEarly = true, .requiredCodes = {'A'}});
  EXPECT_EQ(outcome.status, FontStatus::kUnreadable);
  EXPECT_TRUE(outcome.openedByFreeType);
  EXPECT_EQ(outcome.MappedCount(), 2);  // 'A' and 'B'
  EXPECT_TRUE(outcome.missingRequired.empty());
  EXPECT_EQ(log_.size(), 7u);

  std::ofstream(FontPath("broken.ttf")) << "not a font";
  EXPECT_FALSE(Measure("broken.ttf").openedByFreeType);
}

TEST_F(SizeTrialTest, ARealFontMapsWhatItsCharacterMapHolds) {
  std::filesystem::copy_file(testing::kTerminus, FontPath("terminus.ttf"));
  std::vector<int> printableAscii;
  for (int code = 32; code <= 126; ++code) printableAscii.push_back(code);
  const FontResult terminus = Measure("terminus.ttf", {.requiredCodes = printableAscii});
  // Every printable character of 32 to 176; none of the controls 127 to 159.
  EXPECT_EQ(terminus.MappedCount(), 145 - 33);
  EXPECT_TRUE(terminus.MapsEveryPrintable(geometry_));
  EXPECT_TRUE(terminus.MapsPrintableAscii(geometry_));
  EXPECT_TRUE(terminus.missingRequired.empty());
  EXPECT_TRUE(terminus.HasResults(geometry_));
}

// A font that lacks a required character gives no results; where nobody
// needs its figures, none of its sizes is even measured.
TEST_F(SizeTrialTest, AFontLackingARequiredCharacterGivesNoResults) {
  const FakeGlyphs glyphs = {{'A', {{{4, 4, 255}}}}, {'B', {{{3, 3, 255}}}}};
  RegisterFakeFont(bench_.loaders(), FontPath("ab.ttf").string(), [glyphs](int) { return glyphs; });
  struct Case {
    std::vector<int> required;
    bool stopEarly;
    std::vector<int> missing;
    size_t sizesMeasured;
  };
  const Case cases[] = {
      {{'A', 'B'}, true, {}, 7},
      {{'A', 'C', 0x4E00}, true, {'C', 0x4E00}, 0},
      {{'A', 'C', 0x4E00}, false, {'C', 0x4E00}, 7},
      {{0x20AC}, false, {0x20AC}, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.required) + (c.stopEarly ? " stopping early" : ""));
    const FontResult outcome =
        Measure("ab.ttf", {.stopEarly = c.stopEarly, .requiredCodes = c.required});
    EXPECT_EQ(outcome.missingRequired, c.missing);
    EXPECT_EQ(log_.size(), c.sizesMeasured);
    EXPECT_EQ(outcome.HasResults(geometry_), c.missing.empty());
    EXPECT_EQ(outcome.MappedCount(), 2);
  }
}

TEST_F(SizeTrialTest, EscapeEndsTheTrialsAtThePollAfterTheSizeUnderWay) {
  bench_.canvas().keyboard().KeyDown(KEY_ESCAPE);
  bench_.canvas().keyboard().KeyUp(KEY_ESCAPE);
  TryFont("escape.ttf", {{'A', {{{4, 4, 255}}}}});
  EXPECT_EQ(end_, TrialEnd::kEscaped);
  EXPECT_EQ(log_.size(), 1u);
}

TEST_F(SizeTrialTest, AStopRequestEndsTheTrialsAfterTheSizeUnderWay) {
  stop_.Signal(SIGTERM);
  TryFont("stopped.ttf", {{'A', {{{4, 4, 255}}}}});
  EXPECT_EQ(end_, TrialEnd::kInterrupted);
  EXPECT_EQ(log_.size(), 1u);
}

// A name from the listing never chooses how the file is opened.
TEST_F(SizeTrialTest, ANameWithTwoColonsIsOpenedAsThePlainFile) {
  std::filesystem::copy_file(testing::kProggyTiny, FontPath("ProggyTiny.ttf"));
  std::filesystem::copy_file(testing::kProggyTiny, FontPath("a::b.ttf"));
  const FontResult own = Measure("ProggyTiny.ttf");
  const std::vector<SizeMeasure> ownLog = log_;
  const FontResult colon = Measure("a::b.ttf");
  const std::vector<SizeMeasure> colonLog = log_;
  log_ = ownLog;
  ASSERT_EQ(colonLog.size(), log_.size());
  for (size_t i = 0; i < log_.size(); ++i) {
    EXPECT_EQ(colonLog[i].maxInkX, log_[i].maxInkX);
    EXPECT_EQ(colonLog[i].maxInkY, log_[i].maxInkY);
    EXPECT_EQ(colonLog[i].grayCount, log_[i].grayCount);
  }
  EXPECT_EQ(colon.bestSize, own.bestSize);
  EXPECT_EQ(colon.widths, own.widths);
  for (int y = 0; y < 192; ++y) {
    for (int x = 0; x < 192; ++x) {
      ASSERT_EQ(colon.atlas->ReadPixel(x, y), own.atlas->ReadPixel(x, y));
    }
  }
}

// Figures that an independent implementation measured for Debian's fonts:
// "name: size:maxInkX,maxInkY/grayCount[*] ..." with * on accepted sizes.
TEST_F(SizeTrialTest, DemoFontsMeasureAsTheGoldenTrials) {
  std::ifstream trials(testing::GoldenPath("trials.txt"));
  ASSERT_TRUE(trials) << "golden trials missing";
  const std::map<std::string, std::string> sources = {
      {"DejaVuSans.ttf", testing::kDejaVuSans},
      {"ProggyTiny.ttf", testing::kProggyTiny},
      {"TerminusTTF-4.46.0.ttf", testing::kTerminus},
      {"misaki_gothic.ttf", testing::kMisakiGothic}};
  int fonts = 0;
  std::string line;
  while (std::getline(trials, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t colon = line.find(": ");
    if (colon == std::string::npos) continue;
    const std::string name = line.substr(0, colon);
    SCOPED_TRACE(name);
    ASSERT_TRUE(sources.count(name)) << "no source for " << name;
    std::filesystem::copy_file(sources.at(name), FontPath(name));
    Measure(name);

    std::istringstream expected(line.substr(colon + 2));
    std::string entry;
    size_t index = 0;
    while (expected >> entry) {
      ASSERT_LT(index, log_.size());
      const SizeMeasure& got = log_[index++];
      std::ostringstream measured;
      measured << got.size << ":" << got.maxInkX << "," << got.maxInkY << "/" << got.grayCount
               << (got.accepted ? "*" : "");
      EXPECT_EQ(measured.str(), entry);
    }
    EXPECT_EQ(index, log_.size());
    ++fonts;
  }
  EXPECT_EQ(fonts, 4);
}

// A size's font lives only as long as its trial needs it: once the font's
// trials are over, none of its sizes is held any more (nor its glyph images).
TEST_F(SizeTrialTest, NoSizeOfAFontOutlivesItsTrials) {
  std::vector<std::weak_ptr<TFont>> made;
  const FakeGlyphs glyphs = {{'A', {{{4, 4, 255}}}}};
  RegisterFakeFont(
      bench_.loaders(), FontPath("held.ttf").string(), [glyphs](int) { return glyphs; }, &made);
  Measure("held.ttf");
  ASSERT_EQ(made.size(), 7u);
  for (const std::weak_ptr<TFont>& font : made) EXPECT_TRUE(font.expired());
}

// A font that cannot be measured at all fails alone: the next font is
// measured on the same workbench as if nothing had happened.
TEST_F(SizeTrialTest, AFontThatFailsGetsNoResultsAndLeavesTheWorkbenchFit) {
  const FakeGlyphs glyphs = {{'A', {{{4, 4, 255}}}}};
  const FontResult before = TryFont("before.ttf", glyphs);
  RegisterFakeFont(bench_.loaders(), FontPath("huge.ttf").string(), [glyphs](int size) {
    if (size == 14) throw std::bad_alloc();
    return glyphs;
  });
  const FontResult failed = Measure("huge.ttf");
  EXPECT_EQ(failed.status, FontStatus::kFailed);
  EXPECT_EQ(failed.failure, "out of memory");
  EXPECT_FALSE(failed.HasResults(geometry_));
  EXPECT_EQ(failed.file, "huge.ttf");
  const FontResult after = TryFont("after.ttf", glyphs);
  EXPECT_EQ(after.bestSize, before.bestSize);
  EXPECT_EQ(after.widths, before.widths);
  EXPECT_EQ(after.sizes.size(), 7u);
}

// Stopping a size once it is certainly rejected changes no result: the same
// best size, figures, widths and atlas as measuring every glyph.
TEST_F(SizeTrialTest, TheEarlyStopGivesTheSameResults) {
  std::map<std::string, std::string> sources = {{"DejaVuSans.ttf", testing::kDejaVuSans},
                                                {"ProggyTiny.ttf", testing::kProggyTiny},
                                                {"TerminusTTF-4.46.0.ttf", testing::kTerminus},
                                                {"misaki_gothic.ttf", testing::kMisakiGothic}};
  for (const char* fixture : {"strikes.otb", "strikes_nocmap.otb"}) {
    sources[std::string(fixture) + ".ttf"] = testing::FixturePath(fixture).string();
  }
  // Made-up fonts whose sizes are rejected late, early, or not at all.
  const FakeGlyphs lateOverflow = {{'A', {{{4, 4, 255}}}}, {176, {{{16, 2, 255}}}}};
  const FakeGlyphs earlyFringe = {{'!', {Block(0, 0, 3, 3, 100)}}, {'~', {{{5, 5, 255}}}}};
  RegisterFakeFont(bench_.loaders(), FontPath("late.ttf").string(),
                   [lateOverflow](int) { return lateOverflow; });
  RegisterFakeFont(bench_.loaders(), FontPath("fringe.ttf").string(), [earlyFringe](int size) {
    FakeGlyphs glyphs = earlyFringe;
    glyphs['~'].dots[0].x = size - 8;  // reaches further as it grows
    return glyphs;
  });
  // A glyph whose origin draw paints into the atlas: measured in code order.
  std::vector<Dot> tall = Block(1, 0, 1, 4, 255);
  const std::vector<Dot> low = Block(1, 70, 1, 20, 255);
  tall.insert(tall.end(), low.begin(), low.end());
  // 'g' comes early in the order a size may stop in; its fringe pixel would
  // turn to ink if its cell were drawn twice.
  const FakeGlyphs intoTheAtlas = {{'!', {tall}}, {'g', {{{3, 3, 255}, {5, 5, 100}}}}};
  RegisterFakeFont(bench_.loaders(), FontPath("tall.ttf").string(),
                   [intoTheAtlas](int) { return intoTheAtlas; });
  std::vector<std::string> names = {"late.ttf", "fringe.ttf", "tall.ttf"};
  for (const auto& [name, source] : sources) {
    std::filesystem::copy_file(source, FontPath(name));
    names.push_back(name);
  }

  int stoppedSizes = 0;
  for (const SizeSelection selection : {SizeSelection::kSpecified, SizeSelection::kCrispest}) {
    geometry_.selection = selection;
    for (const std::string& name : names) {
      SCOPED_TRACE(name + (selection == SizeSelection::kCrispest ? " crispest" : " specified"));
      const FontResult every = Measure(name, TrialOptions{.stopEarly = false});
      const FontResult early = Measure(name, TrialOptions{.stopEarly = true});
      EXPECT_EQ(early.bestSize, every.bestSize);
      EXPECT_EQ(early.bestMaxInkX, every.bestMaxInkX);
      EXPECT_EQ(early.bestMaxInkY, every.bestMaxInkY);
      EXPECT_EQ(early.bestGrayCount, every.bestGrayCount);
      EXPECT_EQ(early.widths, every.widths);
      EXPECT_EQ(early.blankAdvances, every.blankAdvances);
      EXPECT_EQ(early.skippedSizes, every.skippedSizes);
      ASSERT_EQ(early.atlas == nullptr, every.atlas == nullptr);
      if (early.atlas) {
        for (int y = 0; y < every.atlas->height(); ++y) {
          for (int x = 0; x < every.atlas->width(); ++x) {
            ASSERT_EQ(early.atlas->ReadPixel(x, y), every.atlas->ReadPixel(x, y));
          }
        }
      }
      ASSERT_EQ(early.sizes.size(), every.sizes.size());
      for (size_t i = 0; i < every.sizes.size(); ++i) {
        EXPECT_EQ(early.sizes[i].accepted, every.sizes[i].accepted);
        EXPECT_TRUE((every.sizes[i].charactersMeasured == geometry_.codeCount()));
        if ((early.sizes[i].charactersMeasured == geometry_.codeCount())) {
          EXPECT_EQ(early.sizes[i].grayCount, every.sizes[i].grayCount);
        } else {
          EXPECT_FALSE(early.sizes[i].accepted);
          ++stoppedSizes;
        }
      }
    }
  }
  EXPECT_GT(stoppedSizes, 20);
}

}  // namespace
}  // namespace cellfont

namespace cellfont {
namespace {

// With a mono render the ink and the fringe come from two renderings of each
// glyph; with gray the atlas keeps the coverage. Over a list of hintings,
// stopping a size early still changes no result, and the hinting list gives
// each hinting's trials with the winner's result.
TEST(SizeTrialRenderingTest, TheEarlyStopGivesTheSameResultsForEveryRender) {
  const std::vector<std::string> sources = {testing::kDejaVuSans, testing::kProggyTiny,
                                            testing::kTerminus, testing::kMisakiGothic};
  testing::TempDir folder;
  for (const std::string& source : sources) {
    std::filesystem::copy_file(source, folder.path() / std::filesystem::path(source).filename());
  }
  const StopRequest stop;
  int stoppedSizes = 0;
  for (const RenderMode render : {RenderMode::kMono, RenderMode::kGray}) {
    Geometry geometry = Geometry::Default();
    geometry.render = render;
    // FreeType's monochrome 'j' of DejaVu Sans reaches left of the pen: moved into the cell.
    geometry.place = render == RenderMode::kMono ? PlaceRule::kFit : PlaceRule::kFont;
    geometry.maxFringe = 100000;
    geometry.hintings = {Hinting::kAuto, Hinting::kNative};
    Workbench bench(geometry, OpenHeadlessDisplay());
    for (const std::string& source : sources) {
      const std::string name = std::filesystem::path(source).filename().string();
      SCOPED_TRACE(name + " " + std::string(RenderModeName(render)));
      const FontResult every =
          MeasureFont(bench, folder.path(), name, TrialOptions{.stopEarly = false}, stop).result;
      const FontResult early =
          MeasureFont(bench, folder.path(), name, TrialOptions{.stopEarly = true}, stop).result;
      ASSERT_EQ(every.hintingTrials.size(), 2u);
      ASSERT_EQ(early.hintingTrials.size(), 2u);
      EXPECT_EQ(early.hinting, every.hinting);
      EXPECT_EQ(early.bestSize, every.bestSize);
      EXPECT_EQ(early.bestGrayCount, every.bestGrayCount);
      EXPECT_EQ(early.widths, every.widths);
      EXPECT_EQ(early.placeShift, every.placeShift);
      ASSERT_TRUE(every.atlas != nullptr && early.atlas != nullptr);
      int levels = 0;
      for (int y = 0; y < every.atlas->height(); ++y) {
        for (int x = 0; x < every.atlas->width(); ++x) {
          const uint32_t pixel = every.atlas->ReadPixel(x, y);
          ASSERT_EQ(early.atlas->ReadPixel(x, y), pixel);
          levels += pixel != 0 && pixel != 0xFFFFFFFFu;
        }
      }
      // Only a gray atlas keeps levels, and it does for outline fonts.
      if (render == RenderMode::kMono) {
        EXPECT_EQ(levels, 0);
      } else if (name == "DejaVuSans.ttf") {
        EXPECT_GT(levels, 0);
      }
      for (size_t h = 0; h < every.hintingTrials.size(); ++h) {
        const HintingTrials& all = every.hintingTrials[h];
        const HintingTrials& part = early.hintingTrials[h];
        EXPECT_EQ(all.hinting, geometry.hintings[h]);
        EXPECT_EQ(all.chosen, all.hinting == every.hinting);
        ASSERT_EQ(part.sizes.size(), all.sizes.size());
        for (size_t i = 0; i < all.sizes.size(); ++i) {
          EXPECT_EQ(part.sizes[i].accepted, all.sizes[i].accepted);
          if (part.sizes[i].charactersMeasured == geometry.codeCount()) {
            EXPECT_EQ(part.sizes[i].grayCount, all.sizes[i].grayCount);
            EXPECT_EQ(part.sizes[i].maxInkX, all.sizes[i].maxInkX);
          } else {
            ++stoppedSizes;
          }
        }
      }
      // The result's own trials are the winner's.
      const HintingTrials& won = every.hintingTrials[every.hinting == Hinting::kAuto ? 0 : 1];
      ASSERT_EQ(every.sizes.size(), won.sizes.size());
      for (size_t i = 0; i < won.sizes.size(); ++i) {
        EXPECT_EQ(every.sizes[i].grayCount, won.sizes[i].grayCount);
      }
    }
  }
  EXPECT_GT(stoppedSizes, 10);
}

// Of the hintings whose best size yields results, the fewest fringe pixels
// win, the first listed on a tie; without any, the first.
TEST(ChooseHinting, FewestFringePixelsAmongResultsTheFirstOnATie) {
  const Geometry geometry = Geometry::Default();  // results below 500 fringe pixels
  const auto results = [](const std::vector<int>& grays) {
    std::vector<FontResult> made;
    for (const int gray : grays) {
      FontResult result;
      result.bestSize = gray < 0 ? 0 : 12;  // −1: no size accepted
      result.bestGrayCount = gray < 0 ? kNoGrayCount : gray;
      made.push_back(result);
    }
    return made;
  };
  struct Case {
    std::vector<int> grays;
    size_t winner;
  };
  const Case cases[] = {
      {{300}, 0},      {{300, 200, 250}, 1}, {{200, 200}, 0},
      {{600, 450}, 1}, {{-1, 499, 0}, 2},    {{600, 700}, 0},
      {{-1, -1}, 0},   {{0, 0, 0}, 0},       {{499, 500, 498}, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseHinting(geometry, results(c.grays)), c.winner)
        << ::testing::PrintToString(c.grays);
  }
}

}  // namespace
}  // namespace cellfont
