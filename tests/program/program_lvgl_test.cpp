// The LVGL fonts of real runs, as a firmware's build takes them: every .c of
// a run is compiled and linked together as C99 with the warnings of a careful
// build made errors, against a stand-in of LVGL's declarations for versions 8
// and 9 (tests/fixtures/lvgl/lvgl.h). A renderer (tests/fixtures/lvgl/render.c)
// then draws every code as LVGL reads it, through the character maps: each
// drawing must be its atlas cell, at the quantised level of a gray atlas, a
// code without a cell or that the font does not map must have no glyph, and a
// pangram laid by adv_w must be the atlas cells placed at the BMFont
// descriptor's advances. LVGL's own converter (npm lv_font_conv) is the
// format's reference: for the same font, size and bits per pixel, its file
// draws the same glyphs as ours.

// GCC with AddressSanitizer takes members inside std::regex for uninitialised
// (GCC bug 105616); the build without sanitizers keeps the warning.
#if defined(__SANITIZE_ADDRESS__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/geometry_options.h"
#include "batch/geometry.h"
#include "support/bitmap_font_reader.h"
#include "support/png_reader.h"
#include "support/program_runner.h"
#include "support/test_support.h"

namespace cellfont {
namespace {

namespace fs = std::filesystem;
using testing::ProgramRun;
using testing::TempDir;

const fs::path kStandIn = fs::path(CELLFONT_FIXTURES) / "lvgl";
constexpr char kDejaVuSansMono[] = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// Names that test what a C identifier and a comment must survive, and two
// names that reduce to one identifier; DejaVu Sans gives no result.
const std::map<std::string, std::string> kFonts = {
    {"ProggyTiny.ttf", testing::kProggyTiny},
    {"TerminusTTF-4.46.0.ttf", testing::kTerminus},
    {"TerminusTTF_4.46.0.ttf", testing::kTerminus},
    {"misaki_gothic.ttf", testing::kMisakiGothic},
    {"it's<b>&amp;\"q\"\\.ttf", testing::kTerminus},
    {"8 caf\xC3\xA9 \xFF\xFE.ttf", testing::kMisakiGothic},
    {"DejaVuSans.ttf", testing::kDejaVuSans},
};

constexpr char kPangram[] = "The quick brown fox jumps over the lazy dog";

const std::vector<int> kLvglVersions = {8, 9};

// The codes a font file maps, as fontconfig lists its character set.
std::set<int> MappedCodes(const fs::path& font) {
  const ProgramRun query =
      testing::RunShell("fc-query --format '%{charset}' '" + font.string() + "'");
  std::set<int> codes;
  std::istringstream ranges(query.out);
  for (std::string range; ranges >> range;) {
    const size_t dash = range.find('-');
    const int first = std::stoi(range.substr(0, dash), nullptr, 16);
    const int last =
        dash == std::string::npos ? first : std::stoi(range.substr(dash + 1), nullptr, 16);
    for (int code = first; code <= last; ++code) codes.insert(code);
  }
  return codes;
}

// One result of a run: its atlas and what its BMFont descriptor and LVGL file say.
struct Result {
  std::string stem;
  testing::DecodedPng atlas;
  int base = 0;                 // the descriptor's baseline
  std::map<int, int> advances;  // the descriptor's xadvance by code
  std::string source;           // the LVGL file's text
  std::string name;             // its lv_font_t's
  std::set<int> mapped;         // the codes its font maps
};

Result ResultOf(const fs::path& out, const std::string& stem) {
  Result result;
  result.stem = stem;
  result.atlas = testing::DecodePng(out / (stem + ".png"));
  const testing::TextDescriptor descriptor = testing::ReadTextDescriptor(out / (stem + ".fnt"));
  result.base = descriptor.base;
  result.advances = descriptor.advances;
  result.source = testing::ReadFile(out / (stem + ".c"));
  std::smatch match;
  if (std::regex_search(result.source, match, std::regex("\nconst lv_font_t (\\w+) = \\{"))) {
    result.name = match[1];
  }
  // Each font of the run is a copy of one of three.
  const bool proggy = result.name.starts_with("ProggyTiny");
  const bool misaki = result.name.starts_with("misaki") || result.name.starts_with("font_8_caf");
  result.mapped = MappedCodes(proggy   ? testing::kProggyTiny
                              : misaki ? testing::kMisakiGothic
                                       : testing::kTerminus);
  return result;
}

struct CellRun {
  Geometry geometry;
  int bpp = 1;
  TempDir folder;
  ProgramRun run;
  std::vector<Result> results;
  fs::path Out() const { return folder.path() / "out"; }
};

// The options of a run beside --fnt and --lvgl: the cell, the characters and
// the render with its bits per pixel.
struct RunOptions {
  std::string cell;
  std::string chars;
  std::string render{};  // "" for the default
  int bpp = 1;
};

const CellRun& RunWith(const RunOptions& options) {
  static std::map<std::string, std::unique_ptr<CellRun>> runs;
  std::unique_ptr<CellRun>& run =
      runs[options.cell + options.chars + options.render + std::to_string(options.bpp)];
  if (run) return *run;
  run = std::make_unique<CellRun>();
  run->bpp = options.bpp;
  GeometryOptions geometry{.cell = options.cell, .chars = options.chars};
  if (!options.render.empty()) geometry.render = options.render;
  std::string error;
  EXPECT_TRUE(GeometryFromOptions(geometry, run->geometry, error)) << error;
  const fs::path fonts = run->folder.path() / "fonts";
  fs::create_directories(fonts);
  for (const auto& [name, source] : kFonts) fs::copy_file(source, fonts / name);
  std::vector<std::string> args = {"--fonts", "fonts",  "--output",   "out",     "--fnt",
                                   "--lvgl",  "--cell", options.cell, "--chars", options.chars};
  if (!options.render.empty()) {
    args.insert(args.end(),
                {"--render", options.render, "--lvgl-bpp", std::to_string(options.bpp)});
  }
  run->run = testing::RunCellfont(args, run->folder.path());
  for (const std::string& name : testing::FolderEntries(run->Out())) {
    if (name.ends_with(".png")) {
      run->results.push_back(ResultOf(run->Out(), name.substr(0, name.size() - 4)));
    }
  }
  return *run;
}

struct TableFont {
  std::string name;
  int base = 0;  // the baseline's row on the canvas
};

// Lays out the renderer and `files` in `folder` with a fonts.h declaring
// `fonts`, builds it for LVGL `version` and runs it over `first` to `last`.
ProgramRun Render(const fs::path& folder, const std::vector<fs::path>& files,
                  const std::vector<TableFont>& fonts, int canvasWidth, int canvasHeight,
                  int version, int first, int last) {
  std::string table = "static const struct { const lv_font_t *font; int base; } kFonts[] = {\n";
  std::string declarations;
  for (const TableFont& font : fonts) {
    declarations += "LV_FONT_DECLARE(" + font.name + ")\n";
    table += "  { &" + font.name + ", " + std::to_string(font.base) + " },\n";
  }
  std::ofstream(folder / "fonts.h") << declarations << table << "};\n";
  std::string sources = (kStandIn / "render.c").string();
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string copy = "font" + std::to_string(i) + ".c";
    fs::copy_file(files[i], folder / copy, fs::copy_options::overwrite_existing);
    sources += " " + copy;
  }
  const ProgramRun build = testing::RunShell(
      "gcc -std=c99 -Wall -Wextra -Werror -pedantic -DLV_LVGL_H_INCLUDE_SIMPLE "
      "-DSTANDIN_LVGL_MAJOR=" +
          std::to_string(version) + " -DCANVAS_W=" + std::to_string(canvasWidth) + " -DCANVAS_H=" +
          std::to_string(canvasHeight) + " -I. -I" + kStandIn.string() + " -o render " + sources,
      folder);
  EXPECT_EQ(build.exitStatus, 0) << build.err;
  EXPECT_EQ(build.err + build.out, "") << "a warning";
  return testing::RunShell(
      "./render " + std::to_string(first) + " " + std::to_string(last) + " '" + kPangram + "'",
      folder);
}

// The level of an atlas pixel at `bpp` bits: ink at 1 bit, else the coverage
// (the alpha) at the nearest of the 2^bpp levels.
int AtlasLevel(const testing::DecodedPng& atlas, int x, int y, int bpp) {
  const uint8_t* rgba = &atlas.rows.at(static_cast<size_t>(y)).at(4 * static_cast<size_t>(x));
  if (bpp == 1) return rgba[3] > 128 ? 1 : 0;
  return (rgba[3] * ((1 << bpp) - 1) + 127) / 255;
}

// A picture as the renderer prints it.
std::string Picture(const std::vector<int>& levels, int width, int bpp) {
  std::string picture;
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (size_t i = 0; i < levels.size(); ++i) {
    const int level = levels[i];
    if (bpp == 8) {
      picture += level == 0 ? std::string("..") : std::string{kHex[level >> 4], kHex[level & 15]};
    } else {
      picture += level == 0 ? '.' : kHex[level];
    }
    if ((i + 1) % static_cast<size_t>(width) == 0) picture += '\n';
  }
  return picture;
}

// The cell's levels placed with the pen at `pen` on a picture `width` wide.
void PlaceCell(const Result& result, const Geometry& geometry, int bpp, int index, int pen,
               int width, std::vector<int>& levels) {
  const CellCorner corner = geometry.CellInAtlas(index);
  for (int y = 0; y < geometry.cellHeight; ++y) {
    for (int x = 0; x < geometry.cellWidth; ++x) {
      const int level = AtlasLevel(result.atlas, corner.x + x, corner.y + y, bpp);
      if (level != 0) levels[static_cast<size_t>(y * width + pen + x)] = level;
    }
  }
}

// What the renderer must print for one font.
std::string ExpectedDrawing(const Result& result, const Geometry& geometry, int bpp, size_t font) {
  std::string expected = "font " + std::to_string(font) + " line_height " +
                         std::to_string(geometry.cellHeight) + " base_line " +
                         std::to_string(geometry.cellHeight - result.base) + "\n";
  for (int code = geometry.codes.front(); code <= geometry.codes[geometry.cellCount - 1]; ++code) {
    const int index = geometry.IndexOf(code);
    if (index < 0 || index >= geometry.cellCount || !result.mapped.contains(code)) {
      expected += "code " + std::to_string(code) + " missing\n";
      continue;
    }
    expected += "code " + std::to_string(code) + " adv_w " +
                std::to_string(16 * result.advances.at(code)) + " outside 0\n";
    std::vector<int> levels(static_cast<size_t>(geometry.cellWidth * geometry.cellHeight), 0);
    PlaceCell(result, geometry, bpp, index, 0, geometry.cellWidth, levels);
    expected += Picture(levels, geometry.cellWidth, bpp);
  }
  int width = geometry.cellWidth;
  for (const char c : std::string_view(kPangram)) width += result.advances.at(c);
  std::vector<int> levels(static_cast<size_t>(width * geometry.cellHeight), 0);
  int pen = 0;
  for (const char c : std::string_view(kPangram)) {
    PlaceCell(result, geometry, bpp, geometry.IndexOf(c), pen, width, levels);
    pen += result.advances.at(c);
  }
  return expected + "text outside 0\n" + Picture(levels, width, bpp);
}

// The drawing of one font: from its "font" line to the next.
std::string FontDrawing(const std::string& output, size_t font) {
  const size_t start = output.find("font " + std::to_string(font) + " ");
  const size_t end = output.find("font " + std::to_string(font + 1) + " ");
  return start == std::string::npos ? "" : output.substr(start, end - start);
}

class ProgramLvglTest : public ::testing::TestWithParam<RunOptions> {
 protected:
  const CellRun& cellRun = RunWith(GetParam());
  const Geometry& geometry = cellRun.geometry;
};

TEST_P(ProgramLvglTest, EveryResultGetsAFileWithANameOfItsOwn) {
  EXPECT_EQ(cellRun.run.exitStatus, 0) << cellRun.run.err;
  EXPECT_EQ(cellRun.run.err, "");
  ASSERT_GE(cellRun.results.size(), 2u) << cellRun.run.out;
  std::set<std::string> names;
  for (const Result& result : cellRun.results) {
    EXPECT_FALSE(result.name.empty()) << result.stem;
    EXPECT_FALSE(result.mapped.empty()) << result.stem;
    names.insert(result.name);
  }
  EXPECT_EQ(names.size(), cellRun.results.size()) << "a firmware links them together";
  const size_t files =
      std::ranges::count_if(testing::FolderEntries(cellRun.Out()),
                            [](const std::string& name) { return name.ends_with(".c"); });
  EXPECT_EQ(files, cellRun.results.size()) << "a file for each atlas, none for a font without";
}

TEST_P(ProgramLvglTest, TheFilesBuildTogetherAndTheirGlyphsDrawAsTheAtlasCells) {
  ASSERT_FALSE(cellRun.results.empty());
  std::vector<fs::path> files;
  std::vector<TableFont> fonts;
  for (const Result& result : cellRun.results) {
    files.push_back(cellRun.Out() / (result.stem + ".c"));
    fonts.push_back({result.name, result.base});
  }
  for (const int version : kLvglVersions) {
    SCOPED_TRACE("LVGL " + std::to_string(version));
    const TempDir here;
    const ProgramRun render =
        Render(here.path(), files, fonts, geometry.cellWidth, geometry.cellHeight, version,
               geometry.codes.front(), geometry.codes[geometry.cellCount - 1]);
    ASSERT_EQ(render.exitStatus, 0) << render.err;
    for (size_t font = 0; font < cellRun.results.size(); ++font) {
      const Result& result = cellRun.results[font];
      SCOPED_TRACE(result.stem);
      EXPECT_EQ(FontDrawing(render.out, font),
                ExpectedDrawing(result, geometry, cellRun.bpp, font));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ProgramLvglTest,
    ::testing::Values(
        RunOptions{.cell = "8x8", .chars = "32-126"},
        RunOptions{.cell = "8x16", .chars = "32-126,160-255"},
        // Codes apart from each other, which share sparse maps.
        RunOptions{.cell = "16x16",
                   .chars = "32-126,U+B0,U+B5,U+D7,U+F7,U+2591-U+2593,U+2500,U+2502,U+250C"},
        RunOptions{.cell = "8x16", .chars = "32-126", .render = "gray", .bpp = 2},
        RunOptions{.cell = "16x16", .chars = "32-126,160-255", .render = "gray", .bpp = 4},
        RunOptions{.cell = "8x16", .chars = "32-126", .render = "gray", .bpp = 8}),
    [](const auto& info) {
      std::string name = info.param.cell + "_" + std::to_string(info.index) + "_bpp" +
                         std::to_string(info.param.bpp);
      std::replace(name.begin(), name.end(), 'x', '_');
      return "cell" + name;
    });

// An exclusive lock on `path` for the life of the value: test processes that
// ctest runs side by side install the converter one at a time.
class ExclusiveLock {
 public:
  explicit ExclusiveLock(const fs::path& path)
      : fd_(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    EXPECT_GE(fd_, 0) << path;
    if (fd_ >= 0) {
      EXPECT_EQ(flock(fd_, LOCK_EX), 0) << path;
    }
  }
  ~ExclusiveLock() {
    if (fd_ >= 0) close(fd_);
  }
  ExclusiveLock(const ExclusiveLock&) = delete;
  ExclusiveLock& operator=(const ExclusiveLock&) = delete;

 private:
  int fd_;
};

// LVGL's converter, at the versions of tests/program/npm/package-lock.json,
// installed once per build tree.
fs::path Converter() {
  const ExclusiveLock installing(fs::path(CELLFONT_BINARY).parent_path() / "npm-lvgl.lock");
  const fs::path tools = fs::path(CELLFONT_BINARY).parent_path() / "npm-lvgl";
  const fs::path lock = fs::path(CELLFONT_FIXTURES).parent_path() / "program" / "npm";
  const fs::path converter = tools / "node_modules" / ".bin" / "lv_font_conv";
  if (testing::ReadFile(tools / "package-lock.json") ==
          testing::ReadFile(lock / "package-lock.json") &&
      fs::exists(converter)) {
    return converter;
  }
  fs::remove_all(tools);
  fs::create_directories(tools);
  fs::copy_file(lock / "package.json", tools / "package.json");
  fs::copy_file(lock / "package-lock.json", tools / "package-lock.json");
  const ProgramRun install =
      testing::RunShell("npm ci --no-audit --no-fund --loglevel=error", tools);
  EXPECT_EQ(install.exitStatus, 0) << install.err;
  return converter;
}

// A font where both draw the same FreeType glyphs, at the size cellfont
// finds. Terminus's and ProggyTiny's pixels carry no coverage between ink and
// paper: both files draw them alike, pixel for pixel; Terminus in 6 × 12 at its
// 12 px strike advancing by the cell, the strike's own advance, has the
// converter's advances too. DejaVu Sans Mono's outlines at 4 bits per pixel,
// hinted alike (our --hinting auto, light and native are the converter's
// --autohint-strong, its default and --autohint-off): the same glyphs at the
// same places, but the converter's own FreeType build gives edge pixels a
// coverage one level apart from Debian's FreeType, some of them level 0
// against 1. Hinted otherwise they differ in most glyphs, 13 to 15 levels
// apart; unhinted outlines (--hinting none) the converter does not offer.
struct ReferenceCase {
  std::string name;
  const char* font;
  std::vector<std::string> options;  // beside --lvgl and the characters
  int bpp = 1;
  std::string converterOptions{};
  bool sameAdvances = false;  // else ours advance by the ink or the cell
  int levelsApart = 0;        // the most two pixels' levels may differ by
};

// A drawing's codes: each code's line, as the renderer prints it without the
// advance unless `advances`, and its pixels' levels.
struct Drawn {
  std::vector<std::string> lines;
  std::vector<std::vector<int>> levels;
};

Drawn ReadDrawing(const std::string& drawing, bool advances, int bpp) {
  Drawn drawn;
  std::istringstream lines(drawing);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("text ")) break;
    if (line.starts_with("code ")) {
      drawn.lines.push_back(advances ? line
                                     : std::regex_replace(line, std::regex(" adv_w \\d+"), ""));
      drawn.levels.emplace_back();
      continue;
    }
    if (drawn.levels.empty()) continue;
    const size_t step = bpp == 8 ? 2 : 1;
    for (size_t at = 0; at + step <= line.size(); at += step) {
      const std::string pixel = line.substr(at, step);
      drawn.levels.back().push_back(pixel[0] == '.' ? 0 : std::stoi(pixel, nullptr, 16));
    }
  }
  return drawn;
}

class ProgramLvglReference : public ::testing::TestWithParam<ReferenceCase> {};

// Our file and the converter's for the same font, size, characters and bits
// per pixel, drawn on one canvas with the pen on the same baseline.
TEST_P(ProgramLvglReference, TheConverterDrawsTheSameGlyphs) {
  const ReferenceCase& reference = GetParam();
  const TempDir here;
  fs::create_directories(here.path() / "fonts");
  fs::copy_file(reference.font, here.path() / "fonts" / fs::path(reference.font).filename());
  std::vector<std::string> args = {"--fonts", "fonts",   "--output", "out",
                                   "--lvgl",  "--chars", "32-126"};
  args.insert(args.end(), reference.options.begin(), reference.options.end());
  if (reference.bpp > 1) {
    args.insert(args.end(), {"--render", "gray", "--lvgl-bpp", std::to_string(reference.bpp)});
  }
  const ProgramRun run = testing::RunCellfont(args, here.path());
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  fs::path ours;
  for (const std::string& name : testing::FolderEntries(here.path() / "out")) {
    if (name.ends_with(".c")) ours = here.path() / "out" / name;
  }
  ASSERT_FALSE(ours.empty()) << run.out;
  const std::string source = testing::ReadFile(ours);
  std::smatch size, name;
  ASSERT_TRUE(std::regex_search(source, size, std::regex("best size ([0-9]+) px")));
  ASSERT_TRUE(std::regex_search(source, name, std::regex("\nconst lv_font_t (\\w+) = ")));
  const ProgramRun convert = testing::RunShell(
      Converter().string() + " --font " + reference.font + " --size " + size[1].str() + " --bpp " +
          std::to_string(reference.bpp) + " " + reference.converterOptions +
          " --format lvgl -r 0x20-0x7E --no-compress --no-kerning --lv-font-name reference -o " +
          (here.path() / "reference.c").string(),
      here.path());
  ASSERT_EQ(convert.exitStatus, 0) << convert.err;
  const TempDir build;
  constexpr int kCanvas = 48, kBase = 32;
  const ProgramRun render =
      Render(build.path(), {ours, here.path() / "reference.c"},
             {{name[1], kBase}, {"reference", kBase}}, kCanvas, kCanvas, 9, 32, 126);
  ASSERT_EQ(render.exitStatus, 0) << render.err;
  const Drawn drawn =
      ReadDrawing(FontDrawing(render.out, 0), reference.sameAdvances, reference.bpp);
  const Drawn converted =
      ReadDrawing(FontDrawing(render.out, 1), reference.sameAdvances, reference.bpp);
  ASSERT_EQ(drawn.lines.size(), 95u) << render.out.substr(0, 2000);
  EXPECT_EQ(drawn.lines, converted.lines);
  ASSERT_EQ(drawn.levels.size(), converted.levels.size());
  int inked = 0;
  for (size_t code = 0; code < drawn.levels.size(); ++code) {
    SCOPED_TRACE(drawn.lines[code]);
    ASSERT_EQ(drawn.levels[code].size(), converted.levels[code].size());
    int apart = 0;
    for (size_t i = 0; i < drawn.levels[code].size(); ++i) {
      apart = std::max(apart, std::abs(drawn.levels[code][i] - converted.levels[code][i]));
      inked += drawn.levels[code][i] > 0 ? 1 : 0;
    }
    EXPECT_LE(apart, reference.levelsApart);
  }
  EXPECT_GT(inked, 95 * 4) << "glyphs with ink";
}

// Terminus's strike in 6 × 12 at its own advance; others at the size and
// advance cellfont finds, with the fringe limit lifted for DejaVu.
const std::vector<std::string> kTerminusStrike = {"--cell", "6x12",      "--sizes",
                                                  "12",     "--advance", "cell"};
const std::vector<std::string> kDejaVu = {"--cell", "8x16", "--max-fringe", "100000", "--hinting"};

std::vector<std::string> With(std::vector<std::string> options, const std::string& more) {
  options.push_back(more);
  return options;
}

INSTANTIATE_TEST_SUITE_P(
    Fonts, ProgramLvglReference,
    ::testing::Values(
        ReferenceCase{"Terminus_1bpp", testing::kTerminus, kTerminusStrike, 1, "", true},
        ReferenceCase{"Terminus_2bpp", testing::kTerminus, kTerminusStrike, 2, "", true},
        ReferenceCase{"Terminus_4bpp", testing::kTerminus, kTerminusStrike, 4, "", true},
        ReferenceCase{"Terminus_8bpp", testing::kTerminus, kTerminusStrike, 8, "", true},
        ReferenceCase{"Terminus_8x16", testing::kTerminus, {"--cell", "8x16"}, 1},
        ReferenceCase{"ProggyTiny_8x16", testing::kProggyTiny, {"--cell", "8x16"}, 1},
        ReferenceCase{"DejaVuSansMono_auto", kDejaVuSansMono, With(kDejaVu, "auto"), 4,
                      "--autohint-strong", false, 1},
        ReferenceCase{"DejaVuSansMono_light", kDejaVuSansMono, With(kDejaVu, "light"), 4, "", false,
                      1},
        ReferenceCase{"DejaVuSansMono_native", kDejaVuSansMono, With(kDejaVu, "native"), 4,
                      "--autohint-off", false, 1}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace cellfont
