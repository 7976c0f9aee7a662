/*
 * Draws on a canvas and compares the pixels it ends up with, and checks the pixmaps, frame pacing
 * and key counting that go with it. Time and display are fakes: the clock moves only when a test
 * sets it or code sleeps on it, and the display logs presents and hands over queued key events.
 * The canvas tests get a new canvas each from the fixture, while the pixmap, pacer and keyboard
 * tests build their own objects. Clip, colour and blend mode persist on a canvas from call to
 * call, so tests that loop over cases set what they need again in each round.
 */
#include "canvas/canvas.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>

#include "support/canvas_fakes.h"

namespace cellfont {
namespace {

using testing::FakeClock;
using testing::FakeTime;
using testing::ScriptedDisplay;

// A background that differs both from the black a canvas starts with and from the colours drawn
// over it, so an untouched pixel can be told from a cleared or a drawn one.
constexpr uint32_t kSentinel = 0x0A0B0C;

// ---------------------------------------------------------------- TPixmap

TEST(Pixmap, RowsAreAlignedToFourBytes) {
  struct Case {
    int width, format, pitch;
  };
  // The pitch is width times bytes per pixel, rounded up to a multiple of 4: five PF_A8 pixels
  // take 5 bytes and so 8, while three 4-byte pixels take 12 and need no padding. A width of 0
  // gives a pitch of 0.
  const Case cases[] = {{1, PF_A8, 4},        {3, PF_A8, 4},        {5, PF_A8, 8},
                        {3, PF_RGBA8888, 12}, {7, PF_BGRA8888, 28}, {0, PF_A8, 0}};
  for (const Case& c : cases) {
    const TPixmap pixmap(c.width, 2, c.format);
    EXPECT_EQ(pixmap.pitch(), c.pitch) << "width " << c.width << " format " << c.format;
    EXPECT_EQ(pixmap.width(), c.width);
    EXPECT_EQ(pixmap.height(), 2);
    EXPECT_EQ(pixmap.format(), c.format);
  }
}

TEST(Pixmap, StoresEachFormatsByteOrderAndReadsItBackPacked) {
  struct Case {
    int format;
    std::vector<uint8_t> bytes;  // what 0x80C0E0F0 is stored as
    uint32_t readBack;
  };
  // The packed value holds alpha in its top byte, then red, green and blue. PF_A8 stores the alpha
  // alone, so the colour is lost on the way in.
  const Case cases[] = {
      {PF_A8, {0x80}, 0x80FFFFFF},  // coverage reads as white with that alpha
      {PF_RGBA8888, {0xC0, 0xE0, 0xF0, 0x80}, 0x80C0E0F0},
      {PF_BGRA8888, {0xF0, 0xE0, 0xC0, 0x80}, 0x80C0E0F0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    TPixmap pixmap(3, 2, c.format);
    pixmap.WritePixel(2, 1, 0x80C0E0F0);
    // The size of the expected bytes doubles as the bytes per pixel. The row start has to come
    // from Row: with PF_A8, row 1 begins at byte 4, not at byte 3 as the width would suggest.
    const uint8_t* stored = pixmap.Row(1) + 2 * c.bytes.size();
    EXPECT_EQ(std::vector<uint8_t>(stored, stored + c.bytes.size()), c.bytes);
    EXPECT_EQ(pixmap.ReadPixel(2, 1), c.readBack);
    // Neighbours stay zero: nothing was written beside the pixel.
    EXPECT_EQ(pixmap.ReadPixel(1, 1) >> 24, 0u);
    EXPECT_EQ(pixmap.ReadPixel(2, 0) >> 24, 0u);
  }
}

TEST(Pixmap, WindowAndCopyAreIndependentPixmaps) {
  TPixmap sheet(6, 4, PF_RGBA8888);
  for (int y = 0; y < 4; ++y) {
    // Each pixel carries its own position, column in green and row in blue, so a window cut at the
    // wrong place or with rows and columns swapped shows up as a wrong value.
    for (int x = 0; x < 6; ++x) sheet.WritePixel(x, y, 0xFF000000u | (x << 8) | y);
  }
  const TPixmapRef window = sheet.Window(2, 1, 3, 2);
  ASSERT_EQ(window->width(), 3);
  ASSERT_EQ(window->height(), 2);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) EXPECT_EQ(window->ReadPixel(x, y), sheet.ReadPixel(x + 2, y + 1));
  }
  // Taken before the write below, so a copy that shared the sheet's memory would read back
  // 0x12345678.
  const TPixmapRef copy = sheet.Copy();
  sheet.WritePixel(0, 0, 0x12345678);
  EXPECT_EQ(copy->ReadPixel(0, 0), 0xFF000000u);
  // Pixel (0, 0) of the window is (2, 1) of the sheet, hence 02 in green and 01 in blue.
  EXPECT_EQ(window->ReadPixel(0, 0), 0xFF000201u);
}

// ---------------------------------------------------------------- Canvas

struct CanvasFixture : ::testing::Test {
  // The canvas initializer below uses both of these, and members are initialized in the order they
  // are declared, so they must stay above it. Being shared, they can still be read and changed
  // once the canvas owns the display and the clock.
  std::shared_ptr<FakeTime> time = std::make_shared<FakeTime>();
  std::shared_ptr<ScriptedDisplay::Log> display = std::make_shared<ScriptedDisplay::Log>();
  Canvas canvas{512, 512, 60, std::make_unique<ScriptedDisplay>(display), FakeClock(time)};

  // Writes the colour as given, with no blending against what was there. The blend mode stays
  // SOLIDBLEND afterwards.
  void FillCanvas(uint32_t rgb) {
    canvas.SetBlendMode(SOLIDBLEND);
    for (int y = 0; y < canvas.height(); ++y) {
      for (int x = 0; x < canvas.width(); ++x) canvas.PlotPixel(x, y, rgb, 255);
    }
  }
};

TEST_F(CanvasFixture, StartsWithFreshStateBlackAndPresentedTwice) {
  const TDrawingState& s = canvas.state();
  EXPECT_EQ(s.blend_mode, MASKBLEND);
  EXPECT_EQ((std::array{s.viewport_x, s.viewport_y, s.viewport_w, s.viewport_h}),
            (std::array{0, 0, 512, 512}));
  EXPECT_EQ((std::array{s.color_red, s.color_green, s.color_blue}), (std::array{255, 255, 255}));
  EXPECT_EQ(s.color_alpha, 1.0f);
  EXPECT_EQ((std::array{s.clscolor_red, s.clscolor_green, s.clscolor_blue}), (std::array{0, 0, 0}));
  EXPECT_EQ((std::array{s.tform_ix, s.tform_iy, s.tform_jx, s.tform_jy}),
            (std::array{1.0f, 0.0f, 0.0f, 1.0f}));
  EXPECT_EQ(canvas.width(), 512);
  EXPECT_EQ(canvas.height(), 512);
  // Both presents come from the constructor, and later tests count on from this 2.
  EXPECT_EQ(display->shows, 2);
  EXPECT_TRUE(time->sleeps.empty()) << "creation presents at once";
  testing::ExpectRaster(canvas, [](int, int) { return 0u; });
}

TEST_F(CanvasFixture, ClearUsesTheClearColour) {
  canvas.state().clscolor_red = 1;
  canvas.state().clscolor_green = 2;
  canvas.state().clscolor_blue = 3;
  canvas.Clear();
  testing::ExpectRaster(canvas, [](int, int) { return 0x010203u; });
}

// What a caller must clear to undo its drawing: every pixel drawn since it last
// asked, as it landed (clipped), and nothing after a clear.
TEST_F(CanvasFixture, TakeDrawnBoxTellsWhatWasDrawnSinceItWasLastTaken) {
  // Turns the box into an array that EXPECT_EQ can compare. Right and bottom are exclusive: they
  // lie one past the last pixel drawn.
  const auto box = [](const PixelBox& b) { return std::array{b.left, b.top, b.right, b.bottom}; };
  using Edges = std::array<int64_t, 4>;
  EXPECT_TRUE(canvas.TakeDrawnBox().empty()) << "the canvas starts cleared";
  canvas.FillRect(3, 4, 5, 2);
  canvas.PlotPixel(10, 1, 0xFFFFFF, 255);
  // The rectangle covers columns 3 to 7 and rows 4 to 5, and the pixel sits at (10, 1). The box
  // spans both: left 3 and bottom 6 come from the rectangle, top 1 and right 11 from the pixel.
  EXPECT_EQ(box(canvas.TakeDrawnBox()), (Edges{3, 1, 11, 6}));
  EXPECT_TRUE(canvas.TakeDrawnBox().empty());

  canvas.SetClipRect(0, 0, 4, 4);
  canvas.FillRect(2, 2, 10, 10);
  canvas.FillRect(-5, -5, 3, 3);  // off the canvas: draws nothing
  // Of the first fill only columns and rows 2 to 3 lie inside the clip. The second must not
  // stretch the box to −5, since none of its pixels landed.
  EXPECT_EQ(box(canvas.TakeDrawnBox()), (Edges{2, 2, 4, 4}));

  canvas.FillRect(0, 0, 2, 2);
  canvas.Clear();
  EXPECT_TRUE(canvas.TakeDrawnBox().empty());
}

// The rectangle (x, y, w, h) covers columns x..x+w−1 and rows y..y+h−1, cut to
// the clip rectangle and the canvas, neither shifted nor scaled.
TEST_F(CanvasFixture, FillRectCoversExactlyItsPixelsInsideTheClip) {
  struct Rect {
    int x, y, w, h;
  };
  struct Case {
    Rect fill, clip;
  };
  // The cases cut the fill at each canvas edge, at a clip inside it, and at a clip larger than the
  // canvas. For instance, the fill at (102, 40) under the clip (100, 50, 7, 3) leaves columns 102
  // to 106 and rows 50 to 52. A zero width, or a clip that misses the fill, leaves nothing.
  const Case cases[] = {
      {{3, 4, 5, 6}, {0, 0, 512, 512}},       {{0, 0, 1, 1}, {0, 0, 512, 512}},
      {{-2, -3, 5, 6}, {0, 0, 512, 512}},     {{508, 509, 10, 10}, {0, 0, 512, 512}},
      {{0, 0, 512, 512}, {10, 20, 30, 40}},   {{102, 40, 100, 100}, {100, 50, 7, 3}},
      {{200, 200, 0, 5}, {0, 0, 512, 512}},   {{5, 5, 10, 10}, {-10, -10, 600, 600}},
      {{300, 300, 20, 20}, {0, 0, 100, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "fill " << c.fill.x << "," << c.fill.y << "," << c.fill.w << "," << c.fill.h
                 << " clip " << c.clip.x << "," << c.clip.y << "," << c.clip.w << "," << c.clip.h);
    // The clip of the previous case is still set here. It is opened before the background is
    // refilled and narrowed only afterwards, so that it limits the fill under test alone.
    canvas.SetClipRect(0, 0, 512, 512);
    FillCanvas(kSentinel);
    canvas.SetColor(10, 200, 30);
    canvas.SetClipRect(c.clip.x, c.clip.y, c.clip.w, c.clip.h);
    canvas.FillRect(c.fill.x, c.fill.y, c.fill.w, c.fill.h);
    const auto inside = [](const Rect& r, int x, int y) {
      return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
    };
    testing::ExpectRaster(canvas, [&](int x, int y) {
      return inside(c.fill, x, y) && inside(c.clip, x, y) ? 0x0AC81Eu : kSentinel;
    });
  }
}

TEST_F(CanvasFixture, FillRectTakesTheColourExactlyUnderAlphaBlending) {
  canvas.SetBlendMode(ALPHABLEND);
  FillCanvas(0x804020);
  canvas.SetColor(1, 254, 77);
  canvas.FillRect(0, 0, 512, 512);
  testing::ExpectRaster(canvas, [](int, int) { return 0x01FE4Du; });
}

TEST_F(CanvasFixture, ReadBackGivesBgraRowsWithOpaqueAlphaWhateverTheClip) {
  canvas.PlotPixel(5, 7, 0x123456, 255);
  canvas.PlotPixel(6, 8, 0xABCDEF, 255);
  canvas.SetClipRect(300, 300, 1, 1);  // read-back ignores the clip
  // Held as an object of its own, not a reference, so that the last check can tell whether reading
  // back changed the canvas.
  const Raster before = canvas.raster();

  const TPixmapRef pixmap = canvas.ReadBack(4, 6, 3, 3);
  ASSERT_EQ(pixmap->format(), PF_BGRA8888);
  ASSERT_EQ(pixmap->width(), 3);
  ASSERT_EQ(pixmap->height(), 3);
  EXPECT_EQ(pixmap->pitch(), 12);
  // The read starts at canvas (4, 6), so canvas pixel (5, 7) becomes column 1 of row 1, at bytes 4
  // to 7.
  const uint8_t* row1 = pixmap->Row(1);
  EXPECT_EQ(std::vector<uint8_t>(row1 + 4, row1 + 8),
            (std::vector<uint8_t>{0x56, 0x34, 0x12, 0xFF}));
  EXPECT_EQ(pixmap->ReadPixel(1, 1), 0xFF123456u);
  EXPECT_EQ(pixmap->ReadPixel(2, 2), 0xFFABCDEFu);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 3; ++x) {
      EXPECT_EQ(pixmap->ReadPixel(x, y) >> 24, 0xFFu);
      // Raster values have no alpha, so the opaque byte is masked off before comparing.
      EXPECT_EQ(pixmap->ReadPixel(x, y) & 0xFFFFFF, canvas.raster().Get(4 + x, 6 + y));
    }
  }
  testing::ExpectRaster(canvas, [&](int x, int y) { return before.Get(x, y); });
}

// Alpha blending against a double-precision reference rounded to nearest.
TEST_F(CanvasFixture, AlphaBlendRoundsEveryChannelToNearest) {
  const std::pair<uint32_t, uint32_t> pairs[] = {
      {0xFFFFFF, 0x000000}, {0x000000, 0xFFFFFF}, {0xC86432, 0x3264C8}, {0x010203, 0xFEFDFC}};
  for (const auto& [source, destination] : pairs) {
    for (int alpha = 0; alpha <= 255; ++alpha) {
      // The destination is put back before every blend; otherwise each alpha would blend over the
      // result of the one before.
      canvas.SetBlendMode(SOLIDBLEND);
      canvas.PlotPixel(9, 9, destination, 255);
      canvas.SetBlendMode(ALPHABLEND);
      canvas.PlotPixel(9, 9, source, alpha);
      uint32_t expected = 0;
      for (int shift = 0; shift <= 16; shift += 8) {
        // With 0xC8 over 0x32 at alpha 128, this gives (200 × 128 + 50 × 127) / 255 = 125.29, so
        // 125. No quotient by 255 falls exactly on a half, because 255 is odd, so the way lround
        // treats halves never matters.
        const double s = (source >> shift) & 0xFF, d = (destination >> shift) & 0xFF;
        expected |= static_cast<uint32_t>(std::lround((s * alpha + d * (255 - alpha)) / 255.0))
                    << shift;
      }
      ASSERT_EQ(canvas.raster().Get(9, 9), expected)
          << std::hex << source << " over " << destination << std::dec << " at " << alpha;
    }
  }
}

TEST_F(CanvasFixture, MaskAndSolidBlendModes) {
  struct Case {
    int mode, alpha;
    bool drawn;
  };
  // MASKBLEND draws from alpha 128 up and then takes the source colour unmixed. SOLIDBLEND ignores
  // alpha, even 0, whereas ALPHABLEND at 0 leaves the pixel alone.
  const Case cases[] = {{MASKBLEND, 127, false}, {MASKBLEND, 128, true}, {MASKBLEND, 255, true},
                        {SOLIDBLEND, 0, true},   {SOLIDBLEND, 77, true}, {ALPHABLEND, 0, false}};
  for (const Case& c : cases) {
    canvas.SetBlendMode(SOLIDBLEND);
    canvas.PlotPixel(3, 3, kSentinel, 255);
    canvas.SetBlendMode(c.mode);
    canvas.PlotPixel(3, 3, 0x405060, c.alpha);
    EXPECT_EQ(canvas.raster().Get(3, 3), c.drawn ? 0x405060u : kSentinel)
        << "mode " << c.mode << " alpha " << c.alpha;
  }
}

// ---------------------------------------------------------------- presenting and pausing

TEST_F(CanvasFixture, PresentPacesOnlyForSyncMinusOne) {
  canvas.Present(0);
  EXPECT_TRUE(time->sleeps.empty());
  canvas.Present(-1);
  // The fake clock has not moved since the canvas was made, so the wait is the full first step of
  // 16 ms.
  EXPECT_EQ(time->sleeps, std::vector<int>{16});
  // Two presents from construction and two from this test: a present counts whether it is paced or
  // not.
  EXPECT_EQ(display->shows, 4);
}

TEST_F(CanvasFixture, PauseSleepsThroughTheClockAndIgnoresNegatives) {
  canvas.Pause(20);
  canvas.Pause(-5);
  EXPECT_EQ(time->sleeps, std::vector<int>{20});
}

TEST(FramePacer, AdvancesBy16_17_17AndSleepsUpToTheTarget) {
  auto time = std::make_shared<FakeTime>();
  time->now = 1000;
  FramePacer pacer(60, FakeClock(time));
  for (int i = 0; i < 6; ++i) pacer.WaitForFrame();  // the fake sleep moves the clock
  // A 60 Hz frame lasts 16⅔ ms, so steps of 16, 17 and 17 add up to exactly 50 ms for three
  // frames. Six frames end at 1000 + 100, with no drift from rounding.
  EXPECT_EQ(time->sleeps, (std::vector<int>{16, 17, 17, 16, 17, 17}));
  EXPECT_EQ(time->now, 1100u);
}

TEST(FramePacer, SleepsExactlyTheTimeLeftWhenEarly) {
  auto time = std::make_shared<FakeTime>();
  time->now = 1000;
  FramePacer pacer(60, FakeClock(time));
  time->now = 1010;
  pacer.WaitForFrame();
  // The first target is 1000 + 16 = 1016, which leaves 6 ms at 1010.
  EXPECT_EQ(time->sleeps, std::vector<int>{6});
  EXPECT_EQ(pacer.target(), 1016u);
}

TEST(FramePacer, WhenLateNeitherSleepsNorCatchesUp) {
  auto time = std::make_shared<FakeTime>();
  time->now = 1000;
  FramePacer pacer(60, FakeClock(time));
  time->now = 5000;  // a long size trial
  pacer.WaitForFrame();
  EXPECT_TRUE(time->sleeps.empty());
  // The target moves up to the current time. Had it stayed at 1016, the following frames would all
  // count as late and run without a pause.
  EXPECT_EQ(pacer.target(), 5000u);
  // The next frame is due a period after the late one, not at once.
  pacer.WaitForFrame();
  // The wait is 17 and not 16 because the late frame used up the first step of the 16, 17, 17
  // cycle.
  EXPECT_EQ(time->sleeps, std::vector<int>{17});
}

TEST(FramePacer, SurvivesTheWrapOfTheMillisecondClock) {
  auto time = std::make_shared<FakeTime>();
  time->now = 0xFFFFFFF8u;
  FramePacer early(60, FakeClock(time));
  // As plain numbers 8 is less than 0xFFFFFFF8 and the frame would look late, so early or late has
  // to be judged by the wrapped difference.
  early.WaitForFrame();  // target wraps to 8, the clock is 16 before it
  EXPECT_EQ(time->sleeps, std::vector<int>{16});
  EXPECT_EQ(early.target(), 8u);

  // Both pacers share this fake time, so the first one's sleep is removed before the second is
  // checked.
  time->sleeps.clear();
  time->now = 0xFFFFFFF0u;
  FramePacer late(60, FakeClock(time));
  // The target here is 0xFFFFFFF0 + 16, which wraps to exactly 0.
  time->now = 0x20u;  // 48 ms later, past the wrap: 32 ms late
  late.WaitForFrame();
  EXPECT_TRUE(time->sleeps.empty());
  EXPECT_EQ(late.target(), 0x20u);
}

// ---------------------------------------------------------------- keyboard

TEST(KeyboardState, CountsAKeyOnceWhileHeldAndResetsOnTake) {
  KeyboardState keyboard;
  keyboard.KeyDown(KEY_ESCAPE);
  keyboard.KeyDown(KEY_ESCAPE);  // repeat
  keyboard.KeyDown(KEY_ESCAPE);
  EXPECT_TRUE(keyboard.IsDown(KEY_ESCAPE));
  keyboard.KeyUp(KEY_ESCAPE);
  EXPECT_FALSE(keyboard.IsDown(KEY_ESCAPE));
  // Releasing the key does not take back its hit; only taking the hits sets the count to zero.
  EXPECT_EQ(keyboard.TakeHits(KEY_ESCAPE), 1);
  EXPECT_EQ(keyboard.TakeHits(KEY_ESCAPE), 0);
  // 0 and 256 lie just outside the accepted codes on either side.
  for (const int code : {0, 256, -1}) {
    keyboard.KeyDown(code);  // out of range: ignored, not stored elsewhere
    EXPECT_EQ(keyboard.TakeHits(code), 0);
  }
}

TEST_F(CanvasFixture, PollHandlesWaitingEventsThenTakesTheHits) {
  // Each event is a function that the display runs on the keyboard state when its queue is
  // handled, so the queue order is the order of key presses.
  const auto down = [](int code) { return [code](KeyboardState& k) { k.KeyDown(code); }; };
  const auto up = [](int code) { return [code](KeyboardState& k) { k.KeyUp(code); }; };
  // A focus change wipes hits that were already counted, which is why its place among the events
  // decides between 0 hits and 1.
  const auto focusChange = [](KeyboardState& k) { k.ClearAll(); };
  struct Case {
    const char* what;
    std::vector<std::function<void(KeyboardState&)>> events;
    int hits;
  };
  // 27 is the code of KEY_ESCAPE. Every case releases its keys, so none is still held when the
  // next case starts on the same canvas.
  const Case cases[] = {
      {"held with repeat", {down(27), down(27), down(27), up(27)}, 1},
      {"pressed twice", {down(27), up(27), down(27), up(27)}, 2},
      {"another key", {down(13), up(13)}, 0},
      {"pressed, then focus went to another program", {down(27), up(27), focusChange}, 0},
      {"pressed after focus came back", {focusChange, down(27), up(27)}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& event : c.events) display->pending.push_back(event);
    EXPECT_EQ(canvas.keyboard().TakeHits(KEY_ESCAPE), 0) << "handled before the poll";
    // The poll must run the queue before it takes the hits; the other way round, these presses
    // would show up only in the second poll.
    EXPECT_EQ(canvas.PollKeyHit(KEY_ESCAPE), c.hits);
    EXPECT_EQ(canvas.PollKeyHit(KEY_ESCAPE), 0) << "the poll resets the counter";
  }
}

}  // namespace
}  // namespace cellfont
