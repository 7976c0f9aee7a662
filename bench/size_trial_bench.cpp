// Time of the size trials of the demo fonts, headless, against the time
// FreeType alone takes to render the same glyphs (the baseline).
//
//   build/test/bench/size_trial_bench

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "batch/size_trial.h"
#include "imagefont/freetype_font.h"
#include "imagefont/image_font.h"

namespace {

using namespace cellfont;

const std::vector<std::string> kDemoFonts = {
    "/usr/share/fonts/truetype/proggy/ProggyTiny.ttf",
    "/usr/share/fonts/truetype/terminus/TerminusTTF-4.46.0.ttf",
    "/usr/share/fonts/truetype/misaki/misaki_gothic.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
};
// Both ranges include their ends, hence the + 1: sizes 12 to 18 with codes 32 to 176 would make 7
// * 145 = 1015. This counts the codes asked for, so a code the font does not map still weighs in
// the time per glyph.
constexpr int kGlyphsPerFont = (kLastSize - kFirstSize + 1) * (kLastCode - kFirstCode + 1);

// Each size opens the face afresh and renders every code once, as a trial does.
void FreeTypeAlone(benchmark::State& state) {
  FT_Library library = FreeTypeLibrary();
  for (auto _ : state) {
    for (const std::string& path : kDemoFonts) {
      for (int size = kFirstSize; size <= kLastSize; ++size) {
        FT_Face raw = nullptr;
        if (FT_New_Face(library, path.c_str(), 0, &raw) != 0) state.SkipWithError("no font");
        const FaceHandle face(raw);
        // A width of 0 tells FreeType to use the height for both.
        FT_Set_Pixel_Sizes(face.get(), 0, size);
        for (int code = kFirstCode; code <= kLastCode; ++code) {
          const FT_UInt index = FT_Get_Char_Index(face.get(), code);
          // Index 0 is FreeType's missing glyph, so an unmapped code costs its lookup here and no
          // load.
          if (index != 0) FT_Load_Glyph(face.get(), index, kGlyphLoadFlags);
          benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
        }
      }
    }
  }
}

// The font copies, the canvas and the run are made before the loop over state, where the timing
// starts, so their cost stays out of the figure. The library may call this function more than once
// while it settles the iteration count, so it has to put the working directory back and cope with
// being run again.
void SizeTrials(benchmark::State& state) {
  const auto folder = std::filesystem::temp_directory_path() / "cellfont-bench";
  std::filesystem::create_directories(folder / "fonts");
  for (const std::string& path : kDemoFonts) {
    // copy_file would throw on an existing file without this option, for instance on copies left
    // by a run that was cut short.
    std::filesystem::copy_file(path, folder / "fonts" / std::filesystem::path(path).filename(),
                               std::filesystem::copy_options::overwrite_existing);
  }
  const auto previous = std::filesystem::current_path();
  // RunSizeTrials is handed bare file names, so the folder that holds "fonts" becomes the working
  // directory first.
  std::filesystem::current_path(folder);
  Canvas canvas(512, 512, 60, OpenHeadlessDisplay());
  canvas.SetBlendMode(ALPHABLEND);
  UseImageFont(canvas, nullptr);
  BatchRun run(canvas);
  for (auto _ : state) {
    for (const std::string& path : kDemoFonts) {
      benchmark::DoNotOptimize(RunSizeTrials(run, std::filesystem::path(path).filename()));
    }
  }
  // Leave the folder before removing it, or the process would be left in a directory that no
  // longer exists.
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(folder);
}

// ReportRuns turns milliseconds into seconds with a fixed 1e3, so a change of unit here has to be
// matched there.
BENCHMARK(FreeTypeAlone)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(SizeTrials)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Keeps each benchmark's mean time per iteration, to print the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      seconds_[run.run_name.function_name] = run.GetAdjustedRealTime() / 1e3;  // reported in ms
    }
  }
  void PrintSummary() const {
    // A benchmark filter on the command line can leave either one out, and then there is no ratio
    // to give.
    if (!seconds_.count("FreeTypeAlone") || !seconds_.count("SizeTrials")) return;
    const double baseline = seconds_.at("FreeTypeAlone");
    const double trials = seconds_.at("SizeTrials");
    const int fonts = static_cast<int>(kDemoFonts.size());
    std::printf("\n%d fonts, %d glyph draws each\n", fonts, kGlyphsPerFont);
    std::printf("FreeType alone: %.4f s per font, %.2f us per glyph\n", baseline / fonts,
                baseline / fonts / kGlyphsPerFont * 1e6);
    std::printf("size trials:    %.4f s per font, %.2f us per glyph\n", trials / fonts,
                trials / fonts / kGlyphsPerFont * 1e6);
    std::printf("ratio trials / FreeType alone: %.2f\n", trials / baseline);
  }

 private:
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
