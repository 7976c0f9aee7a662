// The canvas's fast paths (opaque fills, plain image copies, read-back into a
// kept pixmap) against the general per-pixel paths: same pixels, no allocation.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <vector>

#include "canvas/canvas.h"
#include "canvas/image.h"
#include "support/canvas_fakes.h"

// Counts every allocation in this test program, for the steady-state check.
namespace {
std::atomic<long> allocations{0};
}  // namespace

// None of them inlined: GCC would then pair the malloc() of one with the
// `delete` of another, or `new` with free(), and warn of a mismatch.
[[gnu::noinline]] void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace cellfont {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr int kMax = std::numeric_limits<int>::max();
constexpr int kMin = std::numeric_limits<int>::min();

struct Rect {
  int x, y, w, h;
};

// Clip rectangles: whole canvas, a cell, empty, negative, off the canvas,
// partly off it, and so large that its edges only fit in 64 bits.
const Rect kClips[] = {{0, 0, 40, 30},           {16, 8, 16, 16},     {10, 10, 0, 5},
                       {10, 10, -5, 5},          {50, 50, 10, 10},    {-5, -5, 20, 20},
                       {kMin, kMin, kMax, kMax}, {-1, -1, kMax, kMax}};

// Drawing colour and alpha: the batch's white at full alpha, tints, partial,
// out-of-range and undefined alphas, out-of-range colours.
struct Paint {
  int red, green, blue;
  float alpha;
};
const Paint kPaints[] = {{255, 255, 255, 1.0f}, {255, 255, 255, 0.5f}, {255, 255, 255, 0.996f},
                         {255, 255, 64, 1.0f},  {128, 255, 64, 0.3f},  {200, 100, 50, 0.45f},
                         {0, 0, 0, 0.0f},       {300, -5, 128, 1.5f},  {255, 255, 255, -0.5f},
                         {17, 34, 51, kNaN}};

const int kBlendModes[] = {ALPHABLEND, MASKBLEND, SOLIDBLEND, 0};

// A small canvas whose every pixel differs (see Prepare), so that any blend
// against the wrong destination shows.
std::unique_ptr<Canvas> PatternCanvas(DrawPaths paths) {
  auto canvas = std::make_unique<Canvas>(40, 30, 60, OpenHeadlessDisplay(),
                                         testing::FakeClock(std::make_shared<testing::FakeTime>()));
  canvas->SetDrawPaths(paths);
  return canvas;
}

// The pattern, but for a black band like the measurement's cleared cells,
// where glyph rows that land wholly on black take a path of their own.
void Prepare(Canvas& canvas, const Rect& clip, const Paint& paint, int mode) {
  for (int y = 0; y < canvas.height(); ++y) {
    for (int x = 0; x < canvas.width(); ++x) {
      const bool black = y >= 8 && y < 22 && x < 24;
      canvas.raster().Set(x, y,
                          black ? 0u : (x * 0x0B0305u + y * 0x03110Du + 0x102030u) & 0xFFFFFF);
    }
  }
  canvas.SetClipRect(clip.x, clip.y, clip.w, clip.h);
  canvas.SetColor(paint.red, paint.green, paint.blue);
  canvas.state().color_alpha = paint.alpha;
  canvas.SetBlendMode(mode);
}

// Whole-raster comparison; names the first pixel that differs.
::testing::AssertionResult SameRasters(const Canvas& fast, const Canvas& general) {
  for (int y = 0; y < fast.height(); ++y) {
    for (int x = 0; x < fast.width(); ++x) {
      if (fast.raster().Get(x, y) != general.raster().Get(x, y)) {
        return ::testing::AssertionFailure()
               << "pixel (" << x << ", " << y << "): fast " << std::hex << fast.raster().Get(x, y)
               << ", general " << general.raster().Get(x, y);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// A glyph's coverage: empty corners, solid strokes and every kind of edge.
TPixmapRef GlyphCoverage() {
  auto pixmap = std::make_shared<TPixmap>(9, 11, PF_A8);
  for (int y = 0; y < 11; ++y) {
    for (int x = 0; x < 9; ++x) {
      const double distance = std::hypot(x - 4.0, y - 5.0);
      const double ring = std::abs(distance - 3.5);
      pixmap->Row(y)[x] = static_cast<uint8_t>(std::clamp(255.0 * (1.5 - ring), 0.0, 255.0));
    }
  }
  pixmap->Row(0)[0] = 1, pixmap->Row(0)[1] = 127, pixmap->Row(0)[2] = 128, pixmap->Row(0)[3] = 254;
  return pixmap;
}

// Coloured texels with alphas on both sides of each threshold.
TPixmapRef ColouredTexels() {
  const uint32_t alphas[] = {0, 1, 127, 128, 200, 254, 255};
  auto pixmap = std::make_shared<TPixmap>(7, 5, PF_RGBA8888);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 7; ++x) {
      const uint32_t alpha = alphas[(x + 2 * y) % 7];
      pixmap->WritePixel(x, y, alpha << 24 | (40 + 30 * x) << 16 | (250 - 45 * y) << 8 | 0x99);
    }
  }
  return pixmap;
}

// How Draw is called: the whole frame as the batch draws it, and calls that
// differ from it in one argument each and so must take the general path.
enum class Call { kWhole, kWithoutFirstColumn, kStretchedDown, kSourceShiftedDown };

void DrawCall(const TImageFrame& frame, Canvas& canvas, Call call, float tx, float ty) {
  const auto w = static_cast<float>(frame.width()), h = static_cast<float>(frame.height());
  switch (call) {
    case Call::kWhole:
      return frame.Draw(canvas, 0, 0, w, h, tx, ty, 0, 0, w, h);
    case Call::kWithoutFirstColumn:
      return frame.Draw(canvas, 0, 0, w - 1, h, tx, ty, 1, 0, w - 1, h);
    case Call::kStretchedDown:
      return frame.Draw(canvas, 0, 0, w, 2 * h, tx, ty, 0, 0, w, h);
    case Call::kSourceShiftedDown:
      return frame.Draw(canvas, 0, 0, w, h, tx, ty, 0, 1, w, h);
  }
}

TEST(CanvasFastPaths, ImageDrawsGiveTheGeneralPathsPixels) {
  const TImageRef images[] = {TImage::Load(GlyphCoverage(), 0, 0, 0, 0),
                              TImage::Load(ColouredTexels(), 0, 0, 0, 0)};
  // Whole-number positions on, partly off and far off the canvas take the
  // fast path; fractional ones must decline it and still match.
  const std::pair<float, float> positions[] = {
      {0, 0},   {5, 7},    {-3, -2},       {-8, 25},   {35, -4},  {-100, -100},
      {100, 5}, {1e7f, 3}, {-16777216, 0}, {2.25f, 3}, {4, 6.5f}, {-1.5f, -0.75f}};
  // The identity (also with the negative zero SetTransform(0, 1, 1) gives)
  // with each call; then transforms that must go the general way.
  struct Setup {
    std::array<float, 4> transform;  // ix, iy, jx, jy
    Call call;
  };
  const Setup setups[] = {
      {{1, 0, 0, 1}, Call::kWhole},         {{1, 0, 0, 1}, Call::kWithoutFirstColumn},
      {{1, 0, 0, 1}, Call::kStretchedDown}, {{1, 0, 0, 1}, Call::kSourceShiftedDown},
      {{1, -0.0f, 0, 1}, Call::kWhole},     {{2, 0, 0, 2}, Call::kWhole},
      {{1, 0, 0.5f, 1}, Call::kWhole},      {{1, 0.5f, 0, 1}, Call::kWhole},
      {{0, -1, 1, 0}, Call::kWhole}};
  auto fast = PatternCanvas(DrawPaths::kFast);
  auto general = PatternCanvas(DrawPaths::kGeneralOnly);
  int compared = 0;
  for (const TImageRef& image : images) {
    const TImageFrame& frame = *image->Frame(0);
    for (const Setup& setup : setups) {
      for (Canvas* canvas : {fast.get(), general.get()}) {
        TDrawingState& state = canvas->state();
        state.tform_ix = setup.transform[0], state.tform_iy = setup.transform[1];
        state.tform_jx = setup.transform[2], state.tform_jy = setup.transform[3];
      }
      for (const auto& [tx, ty] : positions) {
        for (const Rect& clip : kClips) {
          for (const Paint& paint : kPaints) {
            for (const int mode : kBlendModes) {
              for (Canvas* canvas : {fast.get(), general.get()}) {
                Prepare(*canvas, clip, paint, mode);
                DrawCall(frame, *canvas, setup.call, tx, ty);
              }
              ASSERT_TRUE(SameRasters(*fast, *general))
                  << "image " << frame.width() << "x" << frame.height() << " transform "
                  << setup.transform[0] << "," << setup.transform[1] << "," << setup.transform[2]
                  << "," << setup.transform[3] << " call " << static_cast<int>(setup.call) << " at "
                  << tx << "," << ty << " clip " << clip.x << "," << clip.y << "," << clip.w << ","
                  << clip.h << " colour " << paint.red << "," << paint.green << "," << paint.blue
                  << " alpha " << paint.alpha << " mode " << mode;
              ++compared;
            }
          }
        }
      }
    }
  }
  EXPECT_EQ(compared, 2 * 9 * 12 * 8 * 10 * 4);
}

TEST(CanvasFastPaths, FillsGiveTheGeneralPathsPixels) {
  const float rects[][4] = {{0, 0, 34, 34},   {3.5f, 2.25f, 10, 10},      {-5, -3, 12, 9},
                            {30, 20, 20, 20}, {-100, -100, 500, 500},     {10, 10, -6, -4},
                            {5, 5, 0, 3},     {-1e9f, -1e9f, 2e9f, 2e9f}, {7.5f, 7.5f, 0.4f, 3}};
  auto fast = PatternCanvas(DrawPaths::kFast);
  auto general = PatternCanvas(DrawPaths::kGeneralOnly);
  for (const auto& r : rects) {
    for (const Rect& clip : kClips) {
      for (const Paint& paint : kPaints) {
        for (const int mode : kBlendModes) {
          SCOPED_TRACE(::testing::Message()
                       << "fill " << r[0] << "," << r[1] << "," << r[2] << "," << r[3] << " clip "
                       << clip.x << "," << clip.y << "," << clip.w << "," << clip.h << " colour "
                       << paint.red << "," << paint.green << "," << paint.blue << " alpha "
                       << paint.alpha << " mode " << mode);
          for (Canvas* canvas : {fast.get(), general.get()}) {
            Prepare(*canvas, clip, paint, mode);
            canvas->FillRect(r[0], r[1], r[2], r[3]);
          }
          ASSERT_TRUE(SameRasters(*fast, *general));
        }
      }
    }
  }
}

// The draws the batch makes are the ones that take the fast path.
TEST(CanvasFastPaths, OnlyWholeFrameCopiesToWholePixelsArePlainCopies) {
  const TImageRef image = TImage::Load(GlyphCoverage(), 0, 0, 0, 0);
  const TImageFrame& frame = *image->Frame(0);
  constexpr std::array<float, 4> kIdentity = {1, 0, 0, 1};
  struct Case {
    const char* what;
    std::array<float, 4> transform;  // ix, iy, jx, jy
    float x0, y0, x1, y1, tx, ty, sx, sy, sw, sh;
    bool plain;
  };
  const Case cases[] = {
      {"the glyph at the probe", kIdentity, 0, 0, 9, 11, 0, 0, 0, 0, 9, 11, true},
      {"the glyph in a cell", kIdentity, 0, 0, 9, 11, 176, 47, 0, 0, 9, 11, true},
      {"off the canvas", kIdentity, 0, 0, 9, 11, -4000, 9000, 0, 0, 9, 11, true},
      {"the identity with negative zeros",
       {1, -0.0f, -0.0f, 1},
       0,
       0,
       9,
       11,
       3,
       4,
       0,
       0,
       9,
       11,
       true},
      {"a fractional x", kIdentity, 0, 0, 9, 11, 0.5f, 0, 0, 0, 9, 11, false},
      {"a fractional y", kIdentity, 0, 0, 9, 11, 3, -0.25f, 0, 0, 9, 11, false},
      {"beyond float's whole numbers", kIdentity, 0, 0, 9, 11, 3e7f, 0, 0, 0, 9, 11, false},
      {"not a number", kIdentity, 0, 0, 9, 11, 0, kNaN, 0, 0, 9, 11, false},
      {"scaled", {2, 0, 0, 2}, 0, 0, 9, 11, 0, 0, 0, 0, 9, 11, false},
      {"sheared across", {1, 0.5f, 0, 1}, 0, 0, 9, 11, 0, 0, 0, 0, 9, 11, false},
      {"sheared down", {1, 0, 0.5f, 1}, 0, 0, 9, 11, 0, 0, 0, 0, 9, 11, false},
      {"flipped", {1, 0, 0, -1}, 0, 0, 9, 11, 0, 0, 0, 0, 9, 11, false},
      {"a quarter turn", {0, -1, 1, 0}, 0, 0, 9, 11, 0, 0, 0, 0, 9, 11, false},
      {"a wider quad", kIdentity, 0, 0, 18, 11, 0, 0, 0, 0, 9, 11, false},
      {"a taller quad", kIdentity, 0, 0, 9, 12, 0, 0, 0, 0, 9, 11, false},
      {"a quad moved right", kIdentity, 1, 0, 10, 11, 0, 0, 0, 0, 9, 11, false},
      {"a quad moved down", kIdentity, 0, 1, 9, 12, 0, 0, 0, 0, 9, 11, false},
      {"a source moved right", kIdentity, 0, 0, 9, 11, 0, 0, 1, 0, 9, 11, false},
      {"a source moved down", kIdentity, 0, 0, 9, 11, 0, 0, 0, 1, 9, 11, false},
      {"a source wider than the frame", kIdentity, 0, 0, 9, 11, 0, 0, 0, 0, 10, 11, false},
      {"a source shorter than the frame", kIdentity, 0, 0, 9, 11, 0, 0, 0, 0, 9, 10, false},
  };
  for (const Case& c : cases) {
    TDrawingState state;
    state.tform_ix = c.transform[0], state.tform_iy = c.transform[1];
    state.tform_jx = c.transform[2], state.tform_jy = c.transform[3];
    EXPECT_EQ(frame.IsPlainCopy(state, c.x0, c.y0, c.x1, c.y1, c.tx, c.ty, c.sx, c.sy, c.sw, c.sh),
              c.plain)
        << c.what;
  }
}

// ---------------------------------------------------------------- read-back

// What read-back must give: the canvas pixel, opaque, or opaque black off the canvas.
uint32_t ExpectedReadBack(const Canvas& canvas, int64_t x, int64_t y) {
  const bool inside = x >= 0 && y >= 0 && x < canvas.width() && y < canvas.height();
  return 0xFF000000u | (inside ? canvas.raster().Get(static_cast<int>(x), static_cast<int>(y)) : 0);
}

TEST(CanvasFastPaths, ReadBackIntoGivesEachPixelOpaqueAndBlackOffTheCanvas) {
  auto canvas = PatternCanvas(DrawPaths::kFast);
  Prepare(*canvas, {0, 0, 40, 30}, kPaints[0], ALPHABLEND);
  const Rect rects[] = {{0, 0, 18, 18},   {3, 4, 5, 6},    {-3, -2, 10, 8},
                        {35, 25, 10, 10}, {-5, 10, 50, 3}, {100, 100, 4, 4},
                        {0, 0, 40, 30},   {2, 2, 0, 5},    {kMax - 2, kMin, 4, 3}};
  TPixmap target(1, 1, PF_A8);
  for (const Rect& r : rects) {
    SCOPED_TRACE(::testing::Message() << r.x << "," << r.y << "," << r.w << "," << r.h);
    canvas->ReadBackInto(r.x, r.y, r.w, r.h, target);
    const TPixmapRef fresh = canvas->ReadBack(r.x, r.y, r.w, r.h);
    ASSERT_EQ(target.format(), PF_BGRA8888);
    ASSERT_EQ(target.width(), r.w);
    ASSERT_EQ(target.height(), r.h);
    ASSERT_EQ(fresh->width(), r.w);
    for (int y = 0; y < r.h; ++y) {
      for (int x = 0; x < r.w; ++x) {
        const uint32_t expected = ExpectedReadBack(*canvas, int64_t{r.x} + x, int64_t{r.y} + y);
        ASSERT_EQ(target.ReadPixel(x, y), expected) << "at " << x << "," << y;
        ASSERT_EQ(fresh->ReadPixel(x, y), expected) << "at " << x << "," << y;
      }
    }
  }
}

TEST(CanvasFastPaths, ReadBackIntoKeepsAMatchingPixmapAndReplacesAnyOther) {
  auto canvas = PatternCanvas(DrawPaths::kFast);
  Prepare(*canvas, {0, 0, 40, 30}, kPaints[0], ALPHABLEND);
  TPixmap target(18, 18, PF_BGRA8888);
  for (int y = 0; y < 18; ++y) std::fill_n(target.Row(y), target.pitch(), 0x5A);  // stale bytes
  const uint8_t* const kept = target.Row(0);
  canvas->ReadBackInto(1, 2, 18, 18, target);
  EXPECT_EQ(target.Row(0), kept) << "same size and format: the pixels are reused";
  for (int y = 0; y < 18; ++y) {
    for (int x = 0; x < 18; ++x)
      ASSERT_EQ(target.ReadPixel(x, y), ExpectedReadBack(*canvas, x + 1, y + 2));
  }

  struct Case {
    int width, height, format;
  };
  for (const Case& c : {Case{18, 18, PF_A8}, Case{18, 18, PF_RGBA8888}, Case{17, 18, PF_BGRA8888},
                        Case{18, 19, PF_BGRA8888}}) {
    TPixmap other(c.width, c.height, c.format);
    canvas->ReadBackInto(1, 2, 18, 18, other);
    EXPECT_EQ(other.format(), PF_BGRA8888);
    EXPECT_EQ(other.width(), 18);
    EXPECT_EQ(other.height(), 18);
    EXPECT_EQ(other.pitch(), 72);
    EXPECT_EQ(other.ReadPixel(17, 17), ExpectedReadBack(*canvas, 18, 19));
  }
}

// ---------------------------------------------------------------- allocation

// The batch's per-character sequence, on a kept probe pixmap.
void MeasureOneCharacter(Canvas& canvas, const TImageFrame& glyph, TPixmap& probe) {
  const auto w = static_cast<float>(glyph.width()), h = static_cast<float>(glyph.height());
  canvas.SetColor(0, 0, 0);
  canvas.FillRect(0, 0, 34, 34);
  canvas.SetColor(255, 255, 255);
  glyph.Draw(canvas, 0, 0, w, h, 1, 3, 0, 0, w, h);
  canvas.SetClipRect(48, 64, 16, 16);
  glyph.Draw(canvas, 0, 0, w, h, 49, 67, 0, 0, w, h);
  canvas.SetClipRect(0, 0, canvas.width(), canvas.height());
  canvas.ReadBackInto(0, 0, 18, 18, probe);
}

TEST(CanvasFastPaths, TheCharacterSequenceAllocatesNothingOnceRunning) {
  const TImageRef image = TImage::Load(GlyphCoverage(), 0, 0, 0, 0);
  const TImageFrame& glyph = *image->Frame(0);
  for (const DrawPaths paths : {DrawPaths::kFast, DrawPaths::kGeneralOnly}) {
    Canvas canvas(512, 512, 60, OpenHeadlessDisplay(),
                  testing::FakeClock(std::make_shared<testing::FakeTime>()));
    canvas.SetDrawPaths(paths);
    canvas.SetBlendMode(ALPHABLEND);
    TPixmap probe(0, 0, PF_BGRA8888);
    MeasureOneCharacter(canvas, glyph, probe);  // makes the probe pixmap
    const long before = allocations.load();
    for (int i = 0; i < 50; ++i) MeasureOneCharacter(canvas, glyph, probe);
    EXPECT_EQ(allocations.load() - before, 0) << (paths == DrawPaths::kFast ? "fast" : "general");
    // The sequence did draw: the glyph's solid stroke reads back white.
    EXPECT_EQ(probe.ReadPixel(1 + 4, 3 + 1), 0xFFFFFFFFu);
    EXPECT_EQ(canvas.raster().Get(49 + 4, 67 + 1), 0xFFFFFFu);
  }
}

}  // namespace
}  // namespace cellfont
