// libFuzzer target: bytes taken as a font file go the whole way a listed font
// goes: the size trials and their measurements on a headless workbench, then
// the result files, written into a temporary folder.
//
// Built by CMake with -DCELLFONT_FUZZ=ON and clang; run by tests/fuzz/run_fuzz.sh.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/console.h"
#include "batch/result_files.h"
#include "batch/run_config.h"
#include "batch/size_trial.h"
#include "canvas/display.h"

namespace {

namespace fs = std::filesystem;
using namespace cellfont;

// One job's workbench and folders for the whole fuzzing run, as one real run
// keeps them for every font of its folder.
struct FuzzRun {
  FuzzRun() : bench(geometry, OpenHeadlessDisplay()) {
    std::string pattern = (fs::temp_directory_path() / "cellfont-fuzz-XXXXXX").string();
    folder = mkdtemp(pattern.data());
    fs::create_directory(folder / "fonts");
    fs::create_directory(folder / "output");
    config.fontsFolder = folder / "fonts";
    config.outputFolder = folder / "output";
    config.headless = true;
  }
  ~FuzzRun() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }

  const Geometry geometry = Geometry::Default();
  Workbench bench;
  fs::path folder;
  RunConfig config;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> sink{std::fopen("/dev/null", "w"), &std::fclose};
  StopRequest stop;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzRun run;
  const std::string name = "fuzz.ttf";
  {
    std::ofstream font(run.config.fontsFolder / name, std::ios::binary | std::ios::trunc);
    font.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  // Both ways a run measures, taking turns: every glyph (a window or a trace),
  // and with the early stop.
  const bool stopEarly = size % 2 == 0;
  const MeasuredFont measured = MeasureFont(run.bench, run.config.fontsFolder, name,
                                            TrialOptions{.stopEarly = stopEarly}, run.stop);
  Console console(run.sink.get(), run.sink.get(), {}, run.geometry);
  WrittenResult written;
  ResultFiles(run.config.outputFolder, run.geometry, console).Write(measured.result, written);
  for (const auto& entry : fs::directory_iterator(run.config.outputFolder)) fs::remove(entry);
  return 0;
}
