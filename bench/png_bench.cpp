// Time of encoding one atlas as PNG (row filters, compression, chunks), for
// the atlases the batch writes and for a noisy one whose rows never repeat,
// beside the baseline measured in the same run: libdeflate compressing the
// same rows unfiltered at the same level, all an encoder cannot do without.
// (The filter weights once took eight bytes at a time in GCC vector lanes:
// 0.70 against 0.90 ms of CPU for an atlas, 1.5 against 2.1 ms for the noisy
// one; a fraction of a percent of a font's time, so the plain loop stayed.)
//
//   cmake -S . -B build/dev -DCELLFONT_BENCH=ON
//   cmake --build build/dev --target png_bench && build/dev/bench/png_bench

#include <benchmark/benchmark.h>
#include <libdeflate.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "batch/png_writer.h"
#include "batch/size_trial.h"

namespace {

using namespace cellfont;

constexpr int kAtlasCompressionLevel = 5;

// The binarised atlas the batch captures for a font of Debian's.
TPixmap MeasuredAtlas(const char* font) {
  const Geometry geometry = Geometry::Default();
  Workbench bench(geometry, OpenHeadlessDisplay());
  const std::filesystem::path path(font);
  const MeasuredFont measured =
      MeasureFont(bench, path.parent_path(), path.filename().string(), {}, StopRequest{});
  if (measured.result.atlas == nullptr) return TPixmap(192, 192, PF_BGRA8888);
  return *measured.result.atlas;
}

// Binarised pixels at random: no row repeats the one above.
TPixmap NoisyAtlas() {
  TPixmap atlas(192, 192, PF_BGRA8888);
  std::mt19937 random(5);
  for (int y = 0; y < atlas.height(); ++y) {
    for (int x = 0; x < atlas.width(); ++x) {
      atlas.WritePixel(x, y, random() % 4 == 0 ? 0xFFFFFFFFu : 0u);
    }
  }
  return atlas;
}

void Encode(benchmark::State& state, const TPixmap& atlas) {
  PngEncoder encoder(kAtlasCompressionLevel);
  std::vector<uint8_t> png;
  std::string why;
  for (auto _ : state) {
    if (!encoder.Encode(atlas, png, why)) state.SkipWithError(why.c_str());
    benchmark::DoNotOptimize(png.data());
  }
  state.counters["bytes"] = static_cast<double>(png.size());
}

// The baseline: the atlas's rows as RGBA, each after a filter byte of 0,
// compressed by libdeflate at the encoder's level.
void CompressOnly(benchmark::State& state, const TPixmap& atlas) {
  const size_t rowBytes = 4 * static_cast<size_t>(atlas.width());
  std::vector<uint8_t> rows;
  for (int y = 0; y < atlas.height(); ++y) {
    rows.push_back(0);
    rows.insert(rows.end(), atlas.Row(y), atlas.Row(y) + rowBytes);
  }
  libdeflate_compressor* const compressor = libdeflate_alloc_compressor(kAtlasCompressionLevel);
  std::vector<uint8_t> compressed(libdeflate_zlib_compress_bound(compressor, rows.size()));
  size_t bytes = 0;
  for (auto _ : state) {
    bytes = libdeflate_zlib_compress(compressor, rows.data(), rows.size(), compressed.data(),
                                     compressed.size());
    benchmark::DoNotOptimize(compressed.data());
  }
  libdeflate_free_compressor(compressor);
  state.counters["bytes"] = static_cast<double>(bytes);
}

}  // namespace

int main(int argc, char** argv) {
  const TPixmap terminus =
      MeasuredAtlas("/usr/share/fonts/truetype/terminus/TerminusTTF-4.46.0.ttf");
  const TPixmap proggy = MeasuredAtlas("/usr/share/fonts/truetype/proggy/ProggyTiny.ttf");
  const TPixmap noisy = NoisyAtlas();
  for (const auto& [name, atlas] : {std::pair{"terminus", &terminus}, std::pair{"proggy", &proggy},
                                    std::pair{"noisy", &noisy}}) {
    benchmark::RegisterBenchmark(("Encode/" + std::string(name)).c_str(), Encode, *atlas);
    benchmark::RegisterBenchmark(("CompressOnly/" + std::string(name)).c_str(), CompressOnly,
                                 *atlas);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
