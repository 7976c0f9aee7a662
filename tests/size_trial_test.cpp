/*
 * Runs the size trials on made-up fonts whose pixels are known exactly, then on real ones, and
 * checks the measured reach, fringe, widths, chosen size and atlas. The fixture registers a fake
 * font under a path in a temporary working folder, and RunSizeTrials draws it on a headless
 * canvas. Results come back three ways: the returned outcome describes the chosen size, the log
 * holds one entry per size tried, and the batch run holds the width tables, which carry over from
 * one font to the next.
 */
#include "batch/size_trial.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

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

// A headless canvas set up as the batch sets it up, in a fresh working folder.
class SizeTrialTest : public ::testing::Test {
 protected:
  // canvas_ must stay declared before run_, since members are built in the order of their
  // declaration and run_ is built from the canvas. The working folder changes before "fonts" is
  // created because the tests name their files relative to it.
  SizeTrialTest() : canvas_(512, 512, 60, OpenHeadlessDisplay()), run_(canvas_) {
    canvas_.SetBlendMode(ALPHABLEND);
    UseImageFont(canvas_, nullptr);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_.path());
    std::filesystem::create_directory("fonts");
  }
  // Steps out of the temporary folder before folder_ itself is destroyed, which happens after this
  // body.
  ~SizeTrialTest() override { std::filesystem::current_path(previous_); }

  // Trials of a made-up font whose glyphs are the same at every size.
  TrialOutcome TryFont(const std::string& name, const FakeGlyphs& glyphs) {
    // The size is ignored, so each trial measures the same. At best the first size is accepted, as
    // later ones reach no further. Clearing the log makes log_[0] the first size of this font.
    RegisterFakeFont("fonts/" + name, [glyphs](int) { return glyphs; });
    log_.clear();
    return RunSizeTrials(run_, name, &log_);
  }

  testing::TempDir folder_;
  std::filesystem::path previous_;
  Canvas canvas_;
  BatchRun run_;
  std::vector<SizeMeasure> log_;
};

TEST_F(SizeTrialTest, BrightnessClassesFollowTheThresholds) {
  struct Case {
    int brightness;
    bool ink;
    bool gray;
  };
  // The cases sit on both sides of each threshold: ink starts at 129, and fringe covers 21 to 219.
  // Levels 129 to 219 therefore count as both, while 220 and above are ink without fringe.
  const Case cases[] = {{128, false, true}, {129, true, true},  {20, false, false},
                        {21, false, true},  {219, true, true},  {220, true, false},
                        {200, true, true},  {255, true, false}, {0, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.brightness);
    // The single dot lies in column 3, row 4. As ink it gives width 3 + 1 = 4 and reach 3,4; below
    // the ink threshold all three stay 0.
    TryFont("b" + std::to_string(c.brightness) + ".ttf", {{'!', {{{3, 4, c.brightness}}}}});
    EXPECT_EQ(log_[0].grayCount, c.gray ? 1 : 0);
    EXPECT_EQ(run_.currentWidths['!'], c.ink ? 4 : 0);
    EXPECT_EQ(log_[0].maxInkX, c.ink ? 3 : 0);
    EXPECT_EQ(log_[0].maxInkY, c.ink ? 4 : 0);
  }
}

TEST_F(SizeTrialTest, WidthIsTheRightmostInkColumnPlusOne) {
  TryFont("widths.ttf", {{'A', {{{0, 2, 255}}}},
                         {'B', {{{17, 3, 255}}}},
                         {'C', {Block(0, 0, 10, 10, 100)}},
                         {'D', {}}});
  // A width of 0 means no ink, so ink in column 0 alone has to give 1. Column 17 is still measured
  // although it lies outside the 16-pixel cell, and the reach is the maximum over all glyphs: 17
  // from B.
  EXPECT_EQ(run_.currentWidths['A'], 1);
  EXPECT_EQ(run_.currentWidths['B'], 18);
  EXPECT_EQ(run_.currentWidths['C'], 0);  // gray but no ink
  EXPECT_EQ(run_.currentWidths['D'], 0);
  EXPECT_EQ(log_[0].maxInkX, 17);
  EXPECT_EQ(log_[0].maxInkY, 3);
  EXPECT_EQ(log_[0].grayCount, 100);
}

TEST_F(SizeTrialTest, InkBeyondTheCellRejectsEverySize) {
  // Columns and rows 16 and 17 are the part of the probe outside the cell, which exists to notice
  // glyphs that are too large. One such dot is enough to reject a size; row or column 15 still
  // fits.
  const Dot outside[] = {{16, 0, 255}, {17, 5, 255}, {0, 16, 255}, {4, 17, 255}};
  for (const Dot& dot : outside) {
    SCOPED_TRACE(::testing::Message() << dot.x << "," << dot.y);
    const std::string name = "out" + std::to_string(dot.x) + "_" + std::to_string(dot.y) + ".ttf";
    const TrialOutcome outcome = TryFont(name, {{'#', {{dot}}}});
    EXPECT_EQ(outcome.bestSize, 0);
  }
  const TrialOutcome inside = TryFont("edge.ttf", {{'#', {{{15, 15, 255}}}}});
  EXPECT_EQ(inside.bestSize, kFirstSize);
  EXPECT_EQ(inside.bestMaxInkX, 15);
  EXPECT_EQ(inside.bestMaxInkY, 15);
}

TEST_F(SizeTrialTest, InkBeyondTheProbeIsNotMeasured) {
  // The probe covers columns and rows 0 to 17. Had a dot at 18 or 25 been measured, the reach
  // would exceed 15 and the size would be rejected; instead only the dot at 2,2 counts.
  const TrialOutcome outcome =
      TryFont("far.ttf", {{'#', {{{2, 2, 255}, {18, 2, 255}, {2, 18, 255}, {25, 25, 255}}}}});
  EXPECT_EQ(outcome.bestSize, kFirstSize);
  EXPECT_EQ(outcome.bestMaxInkX, 2);
  EXPECT_EQ(outcome.bestMaxInkY, 2);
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
  RegisterFakeFont("fonts/select.ttf", [bySize](int size) {
    // at() throws for a size that is not in the table, so a trial outside 12 to 18 cannot go
    // unnoticed.
    const Trial& t = bySize.at(size);
    FakeGlyphShape glyph;
    if (t.maxX >= 0) glyph.dots.push_back({t.maxX, t.maxY, 255});
    // Level 100 is fringe but not ink, so these dots raise the gray count without changing the
    // reach. They fill the probe from its bottom row upwards, 18 to a row: 20 dots take all of row
    // 17 and two pixels of row 16, clear of the ink dot.
    for (int i = 0; i < t.gray; ++i) glyph.dots.push_back({i % 18, 17 - i / 18, 100});
    return FakeGlyphs{{'A', glyph}};
  });
  log_.clear();
  const TrialOutcome outcome = RunSizeTrials(run_, "select.ttf", &log_);
  ASSERT_EQ(log_.size(), 7u);
  // Each size is compared with the best so far, not with the one before it: 16 reaches 6 against
  // the 5 of size 14, but its fringe of 20 is not below 9.
  const bool accepted[] = {true, false, true, false, false, false, false};
  for (size_t i = 0; i < log_.size(); ++i) EXPECT_EQ(log_[i].accepted, accepted[i]) << i;
  EXPECT_EQ(outcome.bestSize, 14);
  EXPECT_EQ(outcome.bestMaxInkX, 5);
  EXPECT_EQ(outcome.bestMaxInkY, 5);
  EXPECT_EQ(outcome.bestGrayCount, 9);
}

TEST(SpaceWidth, FollowsTheReachOfTheBestSize) {
  // The table is two fifths of the reach, rounded down: 7 gives 14 / 5 = 2 and 8 gives 16 / 5 = 3.
  // Indices 0 to 15 are the reaches that a fitting size can have.
  const int expected[16] = {0, 0, 0, 1, 1, 2, 2, 2, 3, 3, 4, 4, 4, 5, 5, 6};
  for (int reach = 0; reach < 16; ++reach) EXPECT_EQ(SpaceWidth(reach), expected[reach]) << reach;
}

TEST_F(SizeTrialTest, SpaceWidthReplacesTheMeasuredWidthOfTheSpace) {
  const TrialOutcome outcome =
      TryFont("space.ttf", {{' ', {{{1, 1, 255}}}}, {'M', {{{10, 3, 255}}}}});
  EXPECT_EQ(outcome.bestMaxInkX, 10);
  // The space's ink in column 1 measures as width 2, and the current table keeps that. In the best
  // table it is replaced by SpaceWidth(10) = 4, while M keeps its measured 10 + 1.
  EXPECT_EQ(run_.currentWidths[' '], 2);
  EXPECT_EQ(run_.bestWidths[' '], 4);
  EXPECT_EQ(run_.bestWidths['M'], 11);
}

TEST_F(SizeTrialTest, AtlasHoldsBinarisedCellsOfCodes32To175Only) {
  // '~' (126) is cell 94: column 10, row 7; 175 is the last cell; 176 has none.
  const TrialOutcome outcome =
      TryFont("cells.ttf", {{'~', {{{2, 3, 255}, {4, 3, 129}, {5, 3, 128}}}},
                            {175, {{{1, 1, 255}}}},
                            {176, {{{6, 7, 255}, {0, 0, 60}}}}});
  ASSERT_EQ(outcome.bestSize, kFirstSize);
  ASSERT_TRUE(outcome.atlasPixmap);
  const TPixmap& atlas = *outcome.atlasPixmap;
  // 192 pixels are 12 cells of 16, and 12 × 12 = 144 cells are just the codes 32 to 175.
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
  // The three white pixels are levels 255 and 129 of '~' and the dot of 175. Level 128 is no ink
  // and turns to 0, and code 176 leaves nothing in the atlas.
  EXPECT_EQ(white, 3);
  EXPECT_EQ(atlas.ReadPixel(160 + 2, 112 + 3), 0xFFFFFFFFu);
  EXPECT_EQ(atlas.ReadPixel(160 + 4, 112 + 3), 0xFFFFFFFFu);
  EXPECT_EQ(atlas.ReadPixel(176 + 1, 176 + 1), 0xFFFFFFFFu);
  // 176 is still measured: its width, its reach and its fringe pixel count.
  EXPECT_EQ(run_.bestWidths[176], 7);
  EXPECT_EQ(outcome.bestMaxInkX, 6);
  EXPECT_EQ(outcome.bestMaxInkY, 7);
  EXPECT_EQ(outcome.bestGrayCount, 3);  // 129 and 128 of '~', 60 of 176
}

TEST_F(SizeTrialTest, PaintBelowTheProbeStaysUntilTheNextClear) {
  // '!' reaches from the origin down into the atlas: rows 70 to 89 of column 1
  // lie in the cells of the space and of ',', neither of which draws anything.
  std::vector<Dot> tall = Block(1, 0, 1, 4, 255);
  const std::vector<Dot> low = Block(1, 70, 1, 20, 255);
  tall.insert(tall.end(), low.begin(), low.end());
  const TrialOutcome outcome = TryFont("tall.ttf", {{'!', {tall}}});
  ASSERT_EQ(outcome.bestSize, kFirstSize);
  EXPECT_EQ(outcome.bestMaxInkY, 3);
  // The atlas starts at canvas row 64, so rows 70 to 89 become its rows 6 to 25, across the first
  // two cells of the left column. Clearing between characters would erase them.
  for (int y = 70; y < 90; ++y) EXPECT_EQ(outcome.atlasPixmap->ReadPixel(1, y - 64), 0xFFFFFFFFu);
  EXPECT_EQ(outcome.atlasPixmap->ReadPixel(1, 90 - 64), 0u);
}

TEST_F(SizeTrialTest, BestWidthsSurviveAFontWithNoAcceptedSize) {
  TryFont("good.ttf", {{'A', {{{4, 4, 255}}}}});
  // A copy, because the next font works on the same run_. The best widths belong to the last font
  // that had an accepted size, so they describe a given font only if its bestSize is not 0.
  const WidthTable kept = run_.bestWidths;
  EXPECT_EQ(kept['A'], 5);
  const TrialOutcome empty = TryFont("empty.ttf", {});
  EXPECT_EQ(empty.bestSize, 0);
  EXPECT_EQ(empty.bestGrayCount, kNoGrayCount);
  EXPECT_FALSE(empty.atlasPixmap);
  EXPECT_EQ(run_.bestWidths, kept);
  EXPECT_EQ(run_.currentWidths['A'], 0);
}

TEST_F(SizeTrialTest, AnUnreadableFileIsMeasuredWithTheDefaultFont) {
  std::ofstream("fonts/broken.ttf") << "not a font";
  // TryFont would register a fake font under this path, so the trials are run directly. The
  // default font measures the same at each size, which leaves the first as the only one accepted.
  const TrialOutcome outcome = RunSizeTrials(run_, "broken.ttf", &log_);
  ASSERT_EQ(log_.size(), 7u);
  EXPECT_EQ(outcome.bestSize, kFirstSize);
  for (const SizeMeasure& size : log_) {
    EXPECT_EQ(size.accepted, size.size == kFirstSize);
    EXPECT_EQ(size.maxInkX, log_[0].maxInkX);
    EXPECT_EQ(size.maxInkY, log_[0].maxInkY);
    EXPECT_EQ(size.grayCount, 0);  // one-bit glyphs have no fringe
  }
  EXPECT_EQ(run_.bestWidths['A'], 8);  // ink up to column 7
  EXPECT_EQ(run_.bestWidths[150], 0);  // no default glyph: nothing drawn
}

TEST_F(SizeTrialTest, EscapeEndsTheRunAtThePollAfterTheSizeUnderWay) {
  struct Ended {};
  // Throwing in place of ending the process lets the test look at the log afterwards. The key is
  // pressed and released before the trials begin, yet the first size is still measured and logged
  // before the run ends.
  run_.endProgram = [] { throw Ended{}; };
  canvas_.keyboard().KeyDown(KEY_ESCAPE);
  canvas_.keyboard().KeyUp(KEY_ESCAPE);
  EXPECT_THROW(TryFont("escape.ttf", {{'A', {{{4, 4, 255}}}}}), Ended);
  EXPECT_EQ(log_.size(), 1u);
}

TEST_F(SizeTrialTest, EscapeEndsTheProcessWithStatusZero) {
  RegisterFakeFont("fonts/quit.ttf", [](int) { return FakeGlyphs{{'A', {{{4, 4, 255}}}}}; });
  canvas_.keyboard().KeyDown(KEY_ESCAPE);
  // The exit happens in a child process, so the test program itself goes on.
  EXPECT_EXIT(ProcessFont(run_, "quit.ttf"), ::testing::ExitedWithCode(0), "");
}

// A name from the listing never chooses how the file is opened.
TEST_F(SizeTrialTest, ANameWithTwoColonsIsOpenedAsThePlainFile) {
  std::filesystem::copy_file(testing::kProggyTiny, "fonts/ProggyTiny.ttf");
  std::filesystem::copy_file(testing::kProggyTiny, "fonts/a::b.ttf");
  const TrialOutcome own = RunSizeTrials(run_, "ProggyTiny.ttf", &log_);
  // Copied before the second run overwrites the table. Both names hold the same bytes, so any
  // difference below means that the name changed how the file was opened.
  const WidthTable ownWidths = run_.bestWidths;
  std::vector<SizeMeasure> colonLog;
  const TrialOutcome colon = RunSizeTrials(run_, "a::b.ttf", &colonLog);
  ASSERT_EQ(colonLog.size(), log_.size());
  for (size_t i = 0; i < log_.size(); ++i) {
    EXPECT_EQ(colonLog[i].maxInkX, log_[i].maxInkX);
    EXPECT_EQ(colonLog[i].maxInkY, log_[i].maxInkY);
    EXPECT_EQ(colonLog[i].grayCount, log_[i].grayCount);
  }
  EXPECT_EQ(colon.bestSize, own.bestSize);
  EXPECT_EQ(run_.bestWidths, ownWidths);
  for (int y = 0; y < 192; ++y) {
    for (int x = 0; x < 192; ++x) {
      ASSERT_EQ(colon.atlasPixmap->ReadPixel(x, y), own.atlasPixmap->ReadPixel(x, y));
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
    // The golden file may have CRLF line ends; a carriage return left here would stick to the last
    // entry and break its comparison.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t colon = line.find(": ");
    if (colon == std::string::npos) continue;
    const std::string name = line.substr(0, colon);
    SCOPED_TRACE(name);
    ASSERT_TRUE(sources.count(name)) << "no source for " << name;
    // copy_file throws if the target exists, so a font may have just one line in the golden file.
    std::filesystem::copy_file(sources.at(name), "fonts/" + name);
    log_.clear();
    RunSizeTrials(run_, name, &log_);

    std::istringstream expected(line.substr(colon + 2));
    std::string entry;
    size_t index = 0;
    while (expected >> entry) {
      // Stops before reading past the log when the line has too many entries; the check after the
      // loop catches a line with too few.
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
  // Without this count, a golden file with no usable line would pass.
  EXPECT_EQ(fonts, 4);
}

}  // namespace
}  // namespace cellfont
