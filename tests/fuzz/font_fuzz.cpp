// libFuzzer target: bytes taken as a font file go the whole way a listed font
// goes in a headless run: the listing, the size trials and their measurements,
// the trace, the report line and the result files, every export and the
// preview page, written into a temporary folder, with the render mode, the
// hintings, the size selection and the advance rule the input picks.
//
// Built by CMake with -DCELLFONT_FUZZ=ON and clang; run by tests/fuzz/run_fuzz.sh.

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/console.h"
#include "app/result_sinks.h"
#include "batch/batch_run.h"
#include "batch/stop_request.h"

namespace {

namespace fs = std::filesystem;
using namespace cellfont;

// What one input asks of the run besides its font.
struct RunChoice {
  bool fnt = false;
  BmFontForm fntForm = BmFontForm::kText;
  bool bdf = false;
  bool gfx = false;
  bool preview = false;
  bool verbose = false;  // also every glyph measured: no early stop
  RenderMode render = RenderMode::kThreshold;
  std::vector<Hinting> hintings{Hinting::kAuto};
  SizeSelection selection = SizeSelection::kSpecified;
  AdvanceRule advance = AdvanceRule::kInk;
  std::string fileName;  // a name the listing takes as a font
};

constexpr RenderMode kRenders[] = {RenderMode::kThreshold, RenderMode::kMono, RenderMode::kGray,
                                   RenderMode::kThreshold};
constexpr BmFontForm kFntForms[] = {BmFontForm::kText, BmFontForm::kXml, BmFontForm::kBinary,
                                    BmFontForm::kText};
// One hinting, each of them; two, the default and the font's own; all four.
const std::vector<Hinting> kHintings[] = {
    {Hinting::kAuto},
    {Hinting::kNative},
    {Hinting::kLight},
    {Hinting::kNone},
    {Hinting::kAuto, Hinting::kNative},
    {Hinting::kAuto, Hinting::kNative, Hinting::kLight, Hinting::kNone},
    {Hinting::kAuto},
    {Hinting::kAuto},
};

// The byte `back` places before the input's end, 0 where the input is shorter.
uint8_t ByteFromEnd(std::span<const uint8_t> input, size_t back) {
  return back < input.size() ? input[input.size() - 1 - back] : 0;
}

// What the second and third bytes from the end ask for. The second: bits 0-1
// the render mode, bits 2-4 the hintings, bit 5 --select crispest, bit 6
// --bdf, bit 7 --gfx. The third: bits 0-1 the BMFont form, bit 2 --advance
// cell; bits 3-7 are free for further options of the cells.
void ChooseRendering(std::span<const uint8_t> input, RunChoice& choice) {
  const uint8_t rendering = ByteFromEnd(input, 1);
  choice.render = kRenders[rendering & 0x03];
  choice.hintings = kHintings[(rendering >> 2) & 0x07];
  if ((rendering & 0x20) != 0) choice.selection = SizeSelection::kCrispest;
  choice.bdf = (rendering & 0x40) != 0;
  choice.gfx = (rendering & 0x80) != 0;
  const uint8_t cells = ByteFromEnd(input, 2);
  choice.fntForm = kFntForms[cells & 0x03];
  if ((cells & 0x04) != 0) choice.advance = AdvanceRule::kCell;
}

// The longest name stem an input chooses; names of any length were probed by hand.
constexpr size_t kLongestStem = 15;

// A byte as it may stand in a file name: '/' and NUL cannot.
char NameByte(uint8_t byte) { return byte == '/' || byte == '\0' ? '_' : static_cast<char>(byte); }

// The choice is read from the input's last bytes, which every input has and
// which leave a seed font whole. The last byte: bit 0 --fnt, bit 1 --preview,
// bit 2 --verbose, bit 3 an upper-case ".TTF", bits 4-7 how many of the bytes
// before it make the name's stem (control characters, markup and broken UTF-8
// included).
RunChoice ChooseRun(std::span<const uint8_t> input) {
  RunChoice choice;
  if (input.empty()) {
    choice.fileName = "empty.ttf";
    return choice;
  }
  const uint8_t flags = input.back();
  choice.fnt = (flags & 0x01) != 0;
  choice.preview = (flags & 0x02) != 0;
  choice.verbose = (flags & 0x04) != 0;
  const std::span<const uint8_t> before = input.first(input.size() - 1);
  const size_t stemLength = std::min<size_t>({size_t{flags} >> 4, kLongestStem, before.size()});
  for (const uint8_t byte : before.last(stemLength)) choice.fileName += NameByte(byte);
  choice.fileName += (flags & 0x08) != 0 ? ".TTF" : ".ttf";
  ChooseRendering(input, choice);
  return choice;
}

fs::path FreshFolder() {
  std::string pattern = (fs::temp_directory_path() / "cellfont-fuzz-XXXXXX").string();
  return mkdtemp(pattern.data());
}

// The folders for the whole fuzzing run, as one real run keeps them for every
// font of its folder.
struct FuzzRun {
  FuzzRun() {
    fs::create_directory(fonts);
    fs::create_directory(output);
  }
  ~FuzzRun() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }

  ProgramConfig ConfigFor(const RunChoice& choice) const {
    ProgramConfig program;
    program.run.fontsFolder = fonts;
    program.run.outputFolder = output;
    program.run.headless = true;
    program.run.jobs = 1;
    program.run.measureEveryCharacter = choice.verbose;
    program.outputs.fnt = choice.fnt;
    program.outputs.fntForm = choice.fntForm;
    program.outputs.bdf = choice.bdf;
    program.outputs.gfx = choice.gfx;
    program.outputs.preview = choice.preview;
    program.geometry.render = choice.render;
    program.geometry.hintings = choice.hintings;
    program.geometry.selection = choice.selection;
    program.outputs.advance = choice.advance;
    program.verbose = choice.verbose;
    return program;
  }

  // Empties both folders for the next input.
  void Clear() const {
    for (const fs::path& each : {fonts, output}) {
      for (const auto& entry : fs::directory_iterator(each)) fs::remove_all(entry);
    }
  }

  fs::path folder = FreshFolder();
  fs::path fonts = folder / "fonts";
  fs::path output = folder / "output";
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> sink{std::fopen("/dev/null", "w"), &std::fclose};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const FuzzRun run;
  const RunChoice choice = ChooseRun(std::span(data, size));
  {
    std::ofstream font(run.fonts / choice.fileName, std::ios::binary | std::ios::trunc);
    font.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const ProgramConfig program = run.ConfigFor(choice);
  Console console(run.sink.get(), run.sink.get(), {.trace = program.verbose}, program.geometry);
  const std::vector<std::unique_ptr<ResultSink>> sinks = SinksFor(program, console);
  StopRequest stop;
  RunBatch(program.run, program.geometry, console, sinks, stop);
  run.Clear();
  return 0;
}
