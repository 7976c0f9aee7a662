// Time of the canvas work the batch does per character (clear the probe, draw
// the glyph twice, read the probe back) through the fast paths, against the
// general per-pixel paths measured in the same run (the baseline).
//
//   cmake -S . -B build/dev -DCELLFONT_BENCH=ON
//   cmake --build build/dev --target canvas_bench && build/dev/bench/canvas_bench

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "canvas/canvas.h"
#include "canvas/image.h"

namespace {

using namespace cellfont;

constexpr int kCanvasSize = 512;
constexpr int kProbeClear = 34;
constexpr int kProbe = 18;
constexpr int kCell = 16;
constexpr int kCellX = 48, kCellY = 64;  // a cell of the atlas rows
constexpr int kAtlasTop = 40, kAtlasSize = 192;

// A glyph-sized coverage image: an anti-aliased ring, 12 x 16, as FreeType
// gives for a round letter at the largest trial size.
TImageRef GlyphImage() {
  auto pixmap = std::make_shared<TPixmap>(12, 16, PF_A8);
  for (int y = 0; y < pixmap->height(); ++y) {
    for (int x = 0; x < pixmap->width(); ++x) {
      const double ring = std::abs(std::hypot((x + 0.5 - 6) / 6, (y + 0.5 - 8) / 8) - 0.8);
      const double coverage = std::clamp(255.0 * (1.0 - 6.0 * ring), 0.0, 255.0);
      pixmap->Row(y)[x] = static_cast<uint8_t>(coverage);
    }
  }
  return TImage::Load(pixmap, IMAGE_FILTERED | IMAGE_MIPMAPPED, 0, 0, 0);
}

// A canvas as the batch runs it: alpha blending, headless, on the given paths.
std::unique_ptr<Canvas> BatchCanvas(DrawPaths paths) {
  auto canvas = std::make_unique<Canvas>(kCanvasSize, kCanvasSize, 60, OpenHeadlessDisplay());
  canvas->SetBlendMode(ALPHABLEND);
  canvas->SetDrawPaths(paths);
  return canvas;
}

// The read-back as it was before ReadBackInto: a new pixmap, one pixel at a time.
TPixmapRef ReadBackPixelByPixel(const Canvas& canvas, int x, int y, int w, int h) {
  auto pixmap = std::make_shared<TPixmap>(w, h, PF_BGRA8888);
  for (int j = 0; j < h; ++j) {
    for (int i = 0; i < w; ++i) {
      pixmap->WritePixel(i, j, 0xFF000000u | canvas.raster().Get(x + i, y + j));
    }
  }
  return pixmap;
}

void ClearProbe(Canvas& canvas) {
  canvas.SetColor(0, 0, 0);
  canvas.FillRect(0, 0, kProbeClear, kProbeClear);
  canvas.SetColor(255, 255, 255);
}

// The glyph at the probe, unclipped, then clipped into its cell; the glyph's
// bearing puts it at (1, 2) within each.
void DrawGlyphTwice(Canvas& canvas, const TImageFrame& glyph) {
  const auto w = static_cast<float>(glyph.width()), h = static_cast<float>(glyph.height());
  glyph.Draw(canvas, 0, 0, w, h, 1, 2, 0, 0, w, h);
  canvas.SetClipRect(kCellX, kCellY, kCell, kCell);
  glyph.Draw(canvas, 0, 0, w, h, kCellX + 1, kCellY + 2, 0, 0, w, h);
  canvas.SetClipRect(0, 0, canvas.width(), canvas.height());
}

// ---------------------------------------------------------------- one character

void CharacterGeneral(benchmark::State& state) {
  const auto canvas = BatchCanvas(DrawPaths::kGeneralOnly);
  const TImageRef image = GlyphImage();
  for (auto _ : state) {
    ClearProbe(*canvas);
    DrawGlyphTwice(*canvas, *image->Frame(0));
    benchmark::DoNotOptimize(ReadBackPixelByPixel(*canvas, 0, 0, kProbe, kProbe));
  }
}

void CharacterFast(benchmark::State& state) {
  const auto canvas = BatchCanvas(DrawPaths::kFast);
  const TImageRef image = GlyphImage();
  TPixmap probe(kProbe, kProbe, PF_BGRA8888);
  for (auto _ : state) {
    ClearProbe(*canvas);
    DrawGlyphTwice(*canvas, *image->Frame(0));
    canvas->ReadBackInto(0, 0, kProbe, kProbe, probe);
    benchmark::DoNotOptimize(probe.Row(0));
  }
}

// ---------------------------------------------------------------- its steps

void FillGeneral(benchmark::State& state) {
  const auto canvas = BatchCanvas(DrawPaths::kGeneralOnly);
  for (auto _ : state) ClearProbe(*canvas);
  benchmark::DoNotOptimize(canvas->raster().data());
}

void FillFast(benchmark::State& state) {
  const auto canvas = BatchCanvas(DrawPaths::kFast);
  for (auto _ : state) ClearProbe(*canvas);
  benchmark::DoNotOptimize(canvas->raster().data());
}

void DrawGeneral(benchmark::State& state) {
  const auto canvas = BatchCanvas(DrawPaths::kGeneralOnly);
  const TImageRef image = GlyphImage();
  for (auto _ : state) DrawGlyphTwice(*canvas, *image->Frame(0));
  benchmark::DoNotOptimize(canvas->raster().data());
}

void DrawFast(benchmark::State& state) {
  const auto canvas = BatchCanvas(DrawPaths::kFast);
  const TImageRef image = GlyphImage();
  for (auto _ : state) DrawGlyphTwice(*canvas, *image->Frame(0));
  benchmark::DoNotOptimize(canvas->raster().data());
}

void ReadBackGeneral(benchmark::State& state) {
  const auto canvas = BatchCanvas(DrawPaths::kFast);
  for (auto _ : state) {
    benchmark::DoNotOptimize(ReadBackPixelByPixel(*canvas, 0, 0, kProbe, kProbe));
  }
}

void ReadBackFast(benchmark::State& state) {
  const auto canvas = BatchCanvas(DrawPaths::kFast);
  TPixmap probe(kProbe, kProbe, PF_BGRA8888);
  for (auto _ : state) {
    canvas->ReadBackInto(0, 0, kProbe, kProbe, probe);
    benchmark::DoNotOptimize(probe.Row(0));
  }
}

// The atlas is kept by its caller, so it stays a new pixmap: only the copy changes.
void AtlasReadBackGeneral(benchmark::State& state) {
  const auto canvas = BatchCanvas(DrawPaths::kFast);
  for (auto _ : state) {
    benchmark::DoNotOptimize(ReadBackPixelByPixel(*canvas, 0, kAtlasTop, kAtlasSize, kAtlasSize));
  }
}

void AtlasReadBackFast(benchmark::State& state) {
  const auto canvas = BatchCanvas(DrawPaths::kFast);
  for (auto _ : state) {
    benchmark::DoNotOptimize(canvas->ReadBack(0, kAtlasTop, kAtlasSize, kAtlasSize));
  }
}

BENCHMARK(CharacterGeneral)->MinTime(0.5);
BENCHMARK(CharacterFast)->MinTime(0.5);
BENCHMARK(FillGeneral)->MinTime(0.3);
BENCHMARK(FillFast)->MinTime(0.3);
BENCHMARK(DrawGeneral)->MinTime(0.3);
BENCHMARK(DrawFast)->MinTime(0.3);
BENCHMARK(ReadBackGeneral)->MinTime(0.3);
BENCHMARK(ReadBackFast)->MinTime(0.3);
BENCHMARK(AtlasReadBackGeneral)->MinTime(0.3);
BENCHMARK(AtlasReadBackFast)->MinTime(0.3);

// Keeps each benchmark's time per iteration, to print the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      nanoseconds_[run.run_name.function_name] = run.GetAdjustedRealTime();  // reported in ns
    }
  }
  void PrintSummary() const {
    std::printf("\n%-24s %12s %12s %8s\n", "per character", "general ns", "fast ns", "ratio");
    for (const char* step : {"Character", "Fill", "Draw", "ReadBack", "AtlasReadBack"}) {
      const std::string general = std::string(step) + "General", fast = std::string(step) + "Fast";
      if (!nanoseconds_.count(general) || !nanoseconds_.count(fast)) continue;
      const double g = nanoseconds_.at(general), f = nanoseconds_.at(fast);
      std::printf("%-24s %12.1f %12.1f %7.1fx\n", step, g, f, g / f);
    }
  }

 private:
  std::map<std::string, double> nanoseconds_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintSummary();
  benchmark::Shutdown();
  return 0;
}
