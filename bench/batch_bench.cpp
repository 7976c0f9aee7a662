// The cost of measuring real fonts, against FreeType alone rendering the same
// glyphs (the baseline, measured in the same run on the same fonts):
//   - one job, as a headless run measures (stopping a size once it is
//     certainly rejected), and one job measuring every glyph;
//   - whole headless runs of the batch with one job and with two.
//
//   build/test/bench/batch_bench
//
// The fonts are those of Debian's fonts-dejavu-core, fonts-dejavu-extra,
// fonts-liberation, fonts-misaki, fonts-proggy and fonts-terminus.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/console.h"
#include "batch/batch_run.h"
#include "batch/size_trial.h"
#include "canvas/display.h"
#include "imagefont/freetype_font.h"

namespace {

using namespace cellfont;
namespace fs = std::filesystem;

constexpr int kMinimumFonts = 40;
const Geometry kGeometry = Geometry::Default();
const int kGlyphsPerFont =
    static_cast<int>(kGeometry.sizes.size()) * static_cast<int>(kGeometry.codes.size());

std::vector<fs::path> RealFonts() {
  std::vector<fs::path> fonts;
  for (const char* folder : {"dejavu", "liberation", "misaki", "proggy", "terminus"}) {
    const fs::path path = fs::path("/usr/share/fonts/truetype") / folder;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(path, error)) {
      if (entry.path().extension() == ".ttf") fonts.push_back(entry.path());
    }
  }
  std::sort(fonts.begin(), fonts.end());
  return fonts;
}

const std::vector<fs::path>& Fonts() {
  static const std::vector<fs::path> fonts = RealFonts();
  return fonts;
}

bool EnoughFonts(benchmark::State& state) {
  if (static_cast<int>(Fonts().size()) >= kMinimumFonts) return true;
  state.SkipWithError("too few fonts: run scripts/install-deps.sh");
  return false;
}

// One face per font, each size set on it, every code rendered once.
void FreeTypeAlone(benchmark::State& state) {
  if (!EnoughFonts(state)) return;
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) {
    state.SkipWithError("FreeType cannot start");
    return;
  }
  for (auto _ : state) {
    for (const fs::path& path : Fonts()) {
      FT_Face raw = nullptr;
      if (FT_New_Face(library, path.c_str(), 0, &raw) != 0) continue;
      const FaceHandle face(raw);
      for (const int size : kGeometry.sizes) {
        FT_Set_Pixel_Sizes(face.get(), 0, size);
        for (const int code : kGeometry.codes) {
          const FT_UInt index = FT_Get_Char_Index(face.get(), code);
          if (index != 0) FT_Load_Glyph(face.get(), index, kGlyphLoadFlags);
          benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
        }
      }
    }
  }
  FT_Done_FreeType(library);
}

// Glyph draws made and skipped over all fonts, from the last iteration.
struct DrawCount {
  long long made = 0;
  long long possible = 0;
};
std::map<std::string, DrawCount> drawCounts;

void MeasureFonts(benchmark::State& state, bool stopEarly, const std::string& name) {
  if (!EnoughFonts(state)) return;
  Workbench bench(kGeometry, OpenHeadlessDisplay());
  const StopRequest stop;
  DrawCount count;
  for (auto _ : state) {
    count = {};
    for (const fs::path& path : Fonts()) {
      const MeasuredFont measured = MeasureFont(bench, path.parent_path(), path.filename(),
                                                TrialOptions{.stopEarly = stopEarly}, stop);
      for (const SizeMeasure& size : measured.result.sizes) count.made += size.charactersMeasured;
      count.possible += kGlyphsPerFont;
      benchmark::DoNotOptimize(measured.result.bestSize);
    }
  }
  drawCounts[name] = count;
}

void OneJob(benchmark::State& state) { MeasureFonts(state, true, "OneJob"); }
void OneJobEveryGlyph(benchmark::State& state) { MeasureFonts(state, false, "OneJobEveryGlyph"); }

// A whole headless run with state.range(0) jobs, its output thrown away.
void BatchRun(benchmark::State& state) {
  if (!EnoughFonts(state)) return;
  const fs::path folder = fs::temp_directory_path() / "cellfont-bench";
  fs::remove_all(folder);
  fs::create_directories(folder / "fonts");
  fs::create_directories(folder / "output");
  for (const fs::path& path : Fonts()) fs::copy_file(path, folder / "fonts" / path.filename());
  RunConfig config;
  config.fontsFolder = folder / "fonts";
  config.outputFolder = folder / "output";
  config.headless = true;
  config.jobs = static_cast<int>(state.range(0));
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> sink(std::fopen("/dev/null", "w"),
                                                             &std::fclose);
  for (auto _ : state) {
    Console console(sink.get(), sink.get(), {}, kGeometry);
    StopRequest stop;
    benchmark::DoNotOptimize(RunBatch(config, kGeometry, console, {}, stop).end);
  }
  fs::remove_all(folder);
}

BENCHMARK(FreeTypeAlone)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(OneJob)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(OneJobEveryGlyph)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BatchRun)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// Keeps each benchmark's time per iteration, to print the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const std::string& args = run.run_name.args;
      seconds_[run.run_name.function_name + (args.empty() ? "" : "/" + args)] =
          run.GetAdjustedRealTime() / 1e3;
    }
  }

  void PrintSummary() const {
    const double fonts = static_cast<double>(Fonts().size());
    const auto perFont = [&](const char* name) { return seconds_.at(name) / fonts * 1e3; };
    if (!Has("FreeTypeAlone")) return;
    const double baseline = seconds_.at("FreeTypeAlone");
    std::printf("\n%d fonts, %d glyphs each (7 sizes x 145 codes)\n", static_cast<int>(fonts),
                kGlyphsPerFont);
    std::printf("FreeType alone:          %7.2f ms per font\n", perFont("FreeTypeAlone"));
    for (const char* name : {"OneJob", "OneJobEveryGlyph"}) {
      if (!Has(name)) continue;
      std::printf("%-24s %7.2f ms per font, %.2f x FreeType alone",
                  (std::string(name) + ":").c_str(), perFont(name), seconds_.at(name) / baseline);
      if (drawCounts.count(name) && drawCounts.at(name).possible > 0) {
        const DrawCount& count = drawCounts.at(name);
        std::printf(", %.1f %% of glyph draws skipped",
                    100.0 * static_cast<double>(count.possible - count.made) /
                        static_cast<double>(count.possible));
      }
      std::printf("\n");
    }
    if (Has("BatchRun/1") && Has("BatchRun/2")) {
      const double one = seconds_.at("BatchRun/1");
      const double two = seconds_.at("BatchRun/2");
      std::printf("whole run, -j 1:         %7.2f ms per font, %.2f x FreeType alone\n",
                  one / fonts * 1e3, one / baseline);
      std::printf(
          "whole run, -j 2:         %7.2f ms per font, %.2f x FreeType alone, %.2f x -j 1\n",
          two / fonts * 1e3, two / baseline, two / one);
    }
  }

 private:
  bool Has(const std::string& name) const { return seconds_.count(name) != 0; }
  std::map<std::string, double> seconds_;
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
