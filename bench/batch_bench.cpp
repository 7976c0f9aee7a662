// The cost of measuring real fonts, against FreeType alone rendering the same
// glyphs (the baseline, measured in the same run on the same fonts, with the
// same codes at the same sizes), for each of three geometries: the default
// (16 × 16 cells, sizes 12 to 18), 8 × 8 cells (sizes 6 to 9) and 32 × 32
// cells (sizes 24 to 36), each measuring the codes 32 to 176, and the default
// with --render mono, auto-hinted ("mono") and with the font's own hinting
// ("mono-native"), each against FreeType alone rendering what its atlas takes
// (the monochrome rasteriser's glyphs, with that hinting), and against the
// default geometry's own run ("x default": at most 1.5 is the aim):
//   - one job, as a headless run measures (stopping a size once it is
//     certainly rejected), and one job measuring every glyph;
//   - whole headless runs of the batch with one job and with two;
//   - the built program as a user starts it, headless, with one job and two.
//
//   build/test/bench/batch_bench [--benchmark_filter=8x8] [--benchmark_repetitions=3]
//
// Each line gives the time that passed and the processor time (of every thread,
// and of the started program), each per font and as a ratio to FreeType alone
// ("x FT"); on a busy machine the processor times are the steadier. With
// repetitions the ratios are those of the medians. The fonts are those of
// Debian's fonts-dejavu-core, fonts-dejavu-extra, fonts-liberation,
// fonts-misaki, fonts-proggy and fonts-terminus.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/console.h"
#include "app/geometry_options.h"
#include "batch/batch_run.h"
#include "batch/size_trial.h"
#include "canvas/display.h"
#include "imagefont/freetype_font.h"

extern char** environ;

namespace {

using namespace cellfont;
namespace fs = std::filesystem;

constexpr int kMinimumFonts = 40;
constexpr const char* kChildCpu = "child_cpu";  // seconds per iteration in started programs

// A geometry under test: its name in the benchmarks' names, its value, and the
// options that ask the program for it.
struct BenchGeometry {
  std::string name;
  Geometry geometry;
  std::vector<std::string> options;

  int glyphsPerFont() const {
    return static_cast<int>(geometry.sizes.size()) * geometry.codeCount();
  }
};

// The geometry of `options` as the program reads them, named `name`.
BenchGeometry GeometryOf(const std::string& name, const GeometryOptions& options,
                         std::vector<std::string> programOptions) {
  Geometry geometry;
  std::string error;
  if (!GeometryFromOptions(options, geometry, error)) {
    std::fprintf(stderr, "batch_bench: %s\n", error.c_str());
    std::exit(2);
  }
  return {name, geometry, std::move(programOptions)};
}

BenchGeometry CellGeometry(const std::string& cell) {
  return GeometryOf(cell, {.cell = cell}, {"--cell", cell});
}

// The default geometry with the atlas made by the monochrome rasteriser: each
// glyph is loaded twice, monochrome for the ink and antialiased for the fringe.
BenchGeometry MonoGeometry(const std::string& name, const std::string& hinting) {
  return GeometryOf(name, {.hinting = hinting, .render = "mono"},
                    {"--render", "mono", "--hinting", hinting});
}

const std::vector<BenchGeometry>& Geometries() {
  static const std::vector<BenchGeometry> geometries = {{"default", Geometry::Default(), {}},
                                                        CellGeometry("8x8"),
                                                        CellGeometry("32x32"),
                                                        MonoGeometry("mono", "auto"),
                                                        MonoGeometry("mono-native", "native")};
  return geometries;
}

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

// A fonts folder holding copies of the real fonts, and an output folder, in a
// folder of its own under the temporary folder (benchmarks may run side by
// side); removed with it.
class RunFolder {
 public:
  RunFolder() {
    std::string pattern = (fs::temp_directory_path() / "cellfont-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return;
    root_ = pattern;
    fs::create_directories(fonts());
    fs::create_directories(output());
    for (const fs::path& path : Fonts()) fs::copy_file(path, fonts() / path.filename());
  }
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;
  ~RunFolder() {
    std::error_code ignored;
    if (!root_.empty()) fs::remove_all(root_, ignored);
  }

  bool made() const { return !root_.empty(); }
  fs::path fonts() const { return root_ / "fonts"; }
  fs::path output() const { return root_ / "output"; }

 private:
  fs::path root_;
};

// One face per font, each size set on it, every code rendered once, as the
// geometry's atlas is rendered (its first hinting).
void FreeTypeAlone(benchmark::State& state, const BenchGeometry& bench) {
  if (!EnoughFonts(state)) return;
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) {
    state.SkipWithError("FreeType cannot start");
    return;
  }
  const FT_Int32 flags =
      GlyphLoadFlags(bench.geometry.AtlasRendering(bench.geometry.hintings.front())) |
      FT_LOAD_RENDER;
  for (auto _ : state) {
    for (const fs::path& path : Fonts()) {
      FT_Face raw = nullptr;
      if (FT_New_Face(library, path.c_str(), 0, &raw) != 0) continue;
      const std::unique_ptr<FT_FaceRec_, decltype(&FT_Done_Face)> face(raw, &FT_Done_Face);
      for (const int size : bench.geometry.sizes) {
        FT_Set_Pixel_Sizes(face.get(), 0, size);
        for (const int code : bench.geometry.codes) {
          const FT_UInt index = FT_Get_Char_Index(face.get(), code);
          if (index != 0) FT_Load_Glyph(face.get(), index, flags);
          benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
        }
      }
    }
  }
  FT_Done_FreeType(library);
}

// Glyph draws made and skipped over all fonts, from the last iteration, by benchmark name.
struct DrawCount {
  long long made = 0;
  long long possible = 0;
};
std::map<std::string, DrawCount> drawCounts;

void MeasureFonts(benchmark::State& state, const BenchGeometry& bench, bool stopEarly,
                  const std::string& name) {
  if (!EnoughFonts(state)) return;
  Workbench workbench(bench.geometry, OpenHeadlessDisplay());
  const StopRequest stop;
  DrawCount count;
  for (auto _ : state) {
    count = {};
    for (const fs::path& path : Fonts()) {
      const MeasuredFont measured = MeasureFont(workbench, path.parent_path(), path.filename(),
                                                TrialOptions{.stopEarly = stopEarly}, stop);
      for (const SizeMeasure& size : measured.result.sizes) count.made += size.charactersMeasured;
      count.possible += bench.glyphsPerFont();
      benchmark::DoNotOptimize(measured.result.bestSize);
    }
  }
  drawCounts[name] = count;
}

void OneJob(benchmark::State& state, const BenchGeometry& bench) {
  MeasureFonts(state, bench, true, "OneJob/" + bench.name);
}
void OneJobEveryGlyph(benchmark::State& state, const BenchGeometry& bench) {
  MeasureFonts(state, bench, false, "OneJobEveryGlyph/" + bench.name);
}

// A whole headless run in this process with state.range(0) jobs, its output thrown away.
void BatchRun(benchmark::State& state, const BenchGeometry& bench) {
  if (!EnoughFonts(state)) return;
  const RunFolder folder;
  if (!folder.made()) {
    state.SkipWithError("cannot make a temporary folder");
    return;
  }
  RunConfig config;
  config.fontsFolder = folder.fonts();
  config.outputFolder = folder.output();
  config.headless = true;
  config.jobs = static_cast<int>(state.range(0));
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> sink(std::fopen("/dev/null", "w"),
                                                             &std::fclose);
  for (auto _ : state) {
    Console console(sink.get(), sink.get(), {}, bench.geometry);
    StopRequest stop;
    benchmark::DoNotOptimize(RunBatch(config, bench.geometry, console, {}, stop).end);
  }
}

// How a start of the program ended: its exit status (−1 when it did not start
// or did not exit), and the processor time it used, in seconds.
struct ProgramRun {
  int status = -1;
  double cpuSeconds = 0;
};

double Seconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

// Starts the built program as a shell would (default signal actions, nothing
// blocked), its output to /dev/null, and waits for it.
ProgramRun RunProgram(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigset_t none;
  sigemptyset(&defaults);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, signal);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ProgramRun run;
  int status = 0;
  rusage usage{};
  if (spawned != 0 || wait4(child, &status, 0, &usage) != child) return run;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.cpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  return run;
}

// The built program over the fonts folder, headless, with state.range(0)
// jobs; the processor time it used goes to the counter "child_cpu" (this
// process's own is nearly none).
void WholeProcess(benchmark::State& state, const BenchGeometry& bench) {
  if (!EnoughFonts(state)) return;
  const RunFolder folder;
  if (!folder.made()) {
    state.SkipWithError("cannot make a temporary folder");
    return;
  }
  std::vector<std::string> arguments = {CELLFONT_BINARY,
                                        "--fonts",
                                        folder.fonts().string(),
                                        "--output",
                                        folder.output().string(),
                                        "--headless",
                                        "--no-progress",
                                        "-j",
                                        std::to_string(state.range(0))};
  arguments.insert(arguments.end(), bench.options.begin(), bench.options.end());
  double cpuSeconds = 0;
  for (auto _ : state) {
    const ProgramRun run = RunProgram(arguments);
    if (run.status != 0) {
      state.SkipWithError("the program failed");
      return;
    }
    cpuSeconds += run.cpuSeconds;
  }
  state.counters[kChildCpu] = benchmark::Counter(cpuSeconds, benchmark::Counter::kAvgIterations);
}

// Every benchmark counts the processor time of all of its threads, so that the
// runs with two jobs show the work of both.
void RegisterAll() {
  using Run = void (*)(benchmark::State&, const BenchGeometry&);
  for (const BenchGeometry& bench : Geometries()) {
    const auto add = [&](const char* what, Run run) {
      return benchmark::RegisterBenchmark((std::string(what) + "/" + bench.name).c_str(), run,
                                          bench)
          ->Unit(benchmark::kMillisecond)
          ->MeasureProcessCPUTime()
          ->MinTime(2.0);
    };
    add("FreeTypeAlone", FreeTypeAlone);
    add("OneJob", OneJob);
    add("OneJobEveryGlyph", OneJobEveryGlyph);
    add("BatchRun", BatchRun)->Arg(1)->Arg(2)->UseRealTime();
    add("WholeProcess", WholeProcess)->Arg(1)->Arg(2)->UseRealTime();
  }
}

// Keeps each benchmark's times per iteration (the median's, with
// repetitions), to print the ratios: the time that passed, and the processor
// time used by every thread of the run and by the programs it started.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      const std::string& args = run.run_name.args;
      const auto child = run.counters.find(kChildCpu);
      times_[run.run_name.function_name + (args.empty() ? "" : "/" + args)] = {
          .wall = run.GetAdjustedRealTime() / 1e3,
          .cpu = run.GetAdjustedCPUTime() / 1e3 +
                 (child == run.counters.end() ? 0.0 : child->second.value)};
    }
  }

  void PrintSummary() const {
    for (const BenchGeometry& bench : Geometries()) PrintGeometry(bench);
  }

 private:
  struct Times {
    double wall = 0;  // seconds
    double cpu = 0;   // seconds
  };

  void PrintGeometry(const BenchGeometry& bench) const {
    const std::string baselineName = "FreeTypeAlone/" + bench.name;
    if (!Has(baselineName)) return;
    const Times baseline = times_.at(baselineName);
    const Geometry& geometry = bench.geometry;
    std::printf("\n%s: %s cells, sizes %d-%d, %d fonts, %d glyphs each (%d sizes x %d codes)\n",
                bench.name.c_str(), geometry.CellText().c_str(), geometry.sizes.front(),
                geometry.sizes.back(), static_cast<int>(Fonts().size()), bench.glyphsPerFont(),
                static_cast<int>(geometry.sizes.size()), geometry.codeCount());
    std::printf("  %-22s %-35s %s\n", "", "time passed", "processor time");
    PrintLine("FreeType alone", baseline, baseline);
    std::printf("\n");
    for (const char* what : {"OneJob", "OneJobEveryGlyph"}) {
      const std::string name = std::string(what) + "/" + bench.name;
      if (!Has(name)) continue;
      PrintLine(what, times_.at(name), baseline);
      PrintSkipped(name);
      std::printf("\n");
    }
    PrintJobs("whole run", "BatchRun/" + bench.name, baseline);
    PrintJobs("whole process", "WholeProcess/" + bench.name, baseline);
    if (bench.geometry.CountsFringeApart()) PrintAgainstDefault(bench);
  }

  // A render mode's runs against the default geometry's same runs.
  void PrintAgainstDefault(const BenchGeometry& bench) const {
    for (const char* what : {"OneJob", "BatchRun", "WholeProcess"}) {
      const std::string suffix = std::string(what) == "OneJob" ? "" : "/1";
      const std::string name = std::string(what) + "/" + bench.name + suffix;
      const std::string byDefault = std::string(what) + "/default" + suffix;
      if (!Has(name) || !Has(byDefault)) continue;
      const Times times = times_.at(name), base = times_.at(byDefault);
      std::printf("  %-22s time passed %5.2f x default, processor time %5.2f x default\n",
                  (std::string(what) + suffix + ":").c_str(), times.wall / base.wall,
                  times.cpu / base.cpu);
    }
  }

  static double MsPerFont(double seconds) {
    return seconds / static_cast<double>(Fonts().size()) * 1e3;
  }

  static void PrintLine(const std::string& label, const Times& times, const Times& baseline) {
    std::printf("  %-22s %7.2f ms per font, %5.2f x FT  %7.2f ms per font, %5.2f x FT",
                (label + ":").c_str(), MsPerFont(times.wall), times.wall / baseline.wall,
                MsPerFont(times.cpu), times.cpu / baseline.cpu);
  }

  static void PrintSkipped(const std::string& name) {
    if (!drawCounts.count(name) || drawCounts.at(name).possible == 0) return;
    const DrawCount& count = drawCounts.at(name);
    std::printf(", %.1f %% of glyph draws skipped",
                100.0 * static_cast<double>(count.possible - count.made) /
                    static_cast<double>(count.possible));
  }

  void PrintJobs(const char* label, const std::string& name, const Times& baseline) const {
    if (!Has(name + "/1") || !Has(name + "/2")) return;
    const Times one = times_.at(name + "/1");
    const Times two = times_.at(name + "/2");
    PrintLine(std::string(label) + ", -j 1", one, baseline);
    std::printf("\n");
    PrintLine(std::string(label) + ", -j 2", two, baseline);
    std::printf(", time passed %.2f x -j 1\n", two.wall / one.wall);
  }

  bool Has(const std::string& name) const { return times_.count(name) != 0; }
  std::map<std::string, Times> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RegisterAll();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintSummary();
  benchmark::Shutdown();
  return 0;
}
