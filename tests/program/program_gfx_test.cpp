// The GFX font headers of real runs, as a microcontroller's build takes them:
// every header of a run is compiled together, as C and as C++, with the
// warnings of a careful build made errors, beside the format's two structs
// as the format declares them. A small C renderer then draws every glyph the
// way the format's readers do, and each drawing must be its atlas cell,
// pixel for pixel; a pangram printed with the headers' advances must be the
// pangram laid from the atlas cells at the BMFont descriptor's advances.

// GCC with AddressSanitizer takes members inside std::regex for uninitialised
// (GCC bug 105616); the build without sanitizers keeps the warning.
#if defined(__SANITIZE_ADDRESS__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <gtest/gtest.h>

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
using testing::CellPicture;
using testing::CellPixels;
using testing::ProgramRun;
using testing::TempDir;

// Names that test what a C identifier and a comment must survive: a
// backslash before ".ttf", a leading digit, bytes that are not ASCII, and two
// names that reduce to one identifier, for the cells Terminus fills and for
// those Misaki fills. DejaVu Sans gives no result, hence no header.
const std::map<std::string, std::string> kFonts = {
    {"ProggyTiny.ttf", testing::kProggyTiny},
    {"TerminusTTF-4.46.0.ttf", testing::kTerminus},
    {"TerminusTTF_4.46.0.ttf", testing::kTerminus},
    {"misaki_gothic.ttf", testing::kMisakiGothic},
    {"misaki-gothic.ttf", testing::kMisakiGothic},
    {"it's<b>&amp;\"q\"\\.ttf", testing::kTerminus},
    {"8 caf\xC3\xA9 \xFF\xFE.ttf", testing::kMisakiGothic},
    {"DejaVuSans.ttf", testing::kDejaVuSans},
};

constexpr char kPangram[] = "The quick brown fox jumps over the lazy dog";

// The format's structs as the format declares them, then the headers, then
// a renderer that draws as the format's readers do: the cursor on the
// baseline, the glyph's box at its offsets, `width` bits to a row, most
// significant first, a new byte every eighth bit.
constexpr char kRendererTop[] = R"(#include <stdint.h>
#include <stdio.h>
#include <string.h>

typedef struct {
  uint16_t bitmapOffset;
  uint8_t width, height;
  uint8_t xAdvance;
  int8_t xOffset, yOffset;
} GFXglyph;

typedef struct {
  uint8_t *bitmap;
  GFXglyph *glyph;
  uint16_t first, last;
  uint8_t yAdvance;
} GFXfont;
)";

constexpr char kRendererBottom[] = R"(
enum { kCanvasWidth = 4096 };
static unsigned char canvas[CELL_H][kCanvasWidth];

static void Clear(void) { memset(canvas, 0, sizeof canvas); }

static void Show(int width) {
  int x, y;
  for (y = 0; y < CELL_H; y++) {
    for (x = 0; x < width; x++) putchar(canvas[y][x] ? '#' : '.');
    putchar('\n');
  }
}

/* Draws c with the cursor at (x, y), y on the baseline; returns the ink
   that falls outside `width` columns and the cell's rows. */
static int DrawChar(const GFXfont *font, uint16_t c, int x, int y, int width) {
  const GFXglyph *glyph = &font->glyph[c - font->first];
  const uint8_t *bitmap = font->bitmap;
  uint16_t bo = glyph->bitmapOffset;
  uint8_t w = glyph->width, h = glyph->height;
  int8_t xo = glyph->xOffset, yo = glyph->yOffset;
  uint8_t xx, yy, bits = 0, bit = 0;
  int outside = 0;
  for (yy = 0; yy < h; yy++) {
    for (xx = 0; xx < w; xx++) {
      if (!(bit++ & 7)) bits = bitmap[bo++];
      if (bits & 0x80) {
        const int px = x + xo + xx, py = y + yo + yy;
        if (px < 0 || py < 0 || px >= width || py >= CELL_H) {
          outside++;
        } else {
          canvas[py][px] = 1;
        }
      }
      bits <<= 1;
    }
  }
  return outside;
}

int main(void) {
  size_t i;
  for (i = 0; i < sizeof kFonts / sizeof kFonts[0]; i++) {
    const GFXfont *font = kFonts[i].font;
    const int base = kFonts[i].base;
    unsigned code;
    const char *p;
    int x = 0, outside = 0;
    printf("font %u yAdvance %u\n", (unsigned)i, (unsigned)font->yAdvance);
    for (code = font->first; code <= (unsigned)font->last; code++) {
      Clear();
      outside = DrawChar(font, (uint16_t)code, 0, base, CELL_W);
      printf("glyph %u outside %d\n", code, outside);
      Show(CELL_W);
    }
    Clear();
    outside = 0;
    for (p = PANGRAM; *p; p++) {
      outside += DrawChar(font, (uint16_t)*p, x, base, kCanvasWidth);
      x += font->glyph[*p - font->first].xAdvance;
    }
    printf("text outside %d\n", outside);
    Show(x + CELL_W);
  }
  return 0;
}
)";

// One result of a run: its atlas and what its BMFont descriptor and GFX header say.
struct Result {
  std::string stem;
  testing::DecodedPng atlas;
  int base = 0;                 // the descriptor's baseline
  std::map<int, int> advances;  // the descriptor's xadvance by code
  std::string header;           // the GFX header's text
  std::string name;             // its font record's
};

Result ResultOf(const fs::path& out, const std::string& stem) {
  Result result;
  result.stem = stem;
  result.atlas = testing::DecodePng(out / (stem + ".png"));
  const testing::TextDescriptor descriptor = testing::ReadTextDescriptor(out / (stem + ".fnt"));
  result.base = descriptor.base;
  result.advances = descriptor.advances;
  result.header = testing::ReadFile(out / (stem + ".h"));
  std::smatch match;
  if (std::regex_search(result.header, match, std::regex("const GFXfont (\\w+) PROGMEM"))) {
    result.name = match[1];
  }
  return result;
}

struct CellRun {
  Geometry geometry;
  TempDir folder;
  ProgramRun run;
  std::vector<Result> results;
  fs::path Out() const { return folder.path() / "out"; }
};

// A run with --fnt and --gfx, made once for each set of options and shared.
const CellRun& RunWith(const std::vector<std::string>& options) {
  static std::map<std::vector<std::string>, std::unique_ptr<CellRun>> runs;
  std::unique_ptr<CellRun>& run = runs[options];
  if (run) return *run;
  run = std::make_unique<CellRun>();
  GeometryOptions geometry{.cell = options[1]};
  if (options.size() > 3) geometry.chars = options[3];
  std::string error;
  EXPECT_TRUE(GeometryFromOptions(geometry, run->geometry, error)) << error;
  fs::create_directories(run->folder.path() / "fonts");
  for (const auto& [name, source] : kFonts) {
    fs::copy_file(source, run->folder.path() / "fonts" / name);
  }
  std::vector<std::string> args = {"--fonts", "fonts", "--output", "out", "--fnt", "--gfx"};
  args.insert(args.end(), options.begin(), options.end());
  run->run = testing::RunCellfont(args, run->folder.path());
  for (const std::string& name : testing::FolderEntries(run->Out())) {
    if (name.ends_with(".png"))
      run->results.push_back(ResultOf(run->Out(), name.substr(0, name.size() - 4)));
  }
  return *run;
}

// The renderer's source: the structs, every header of the run under a plain
// name, and the renderer with a table of the fonts and their baselines.
std::string RendererSource(const CellRun& cellRun, const fs::path& folder) {
  std::string source = kRendererTop;
  std::string table = "static const struct { const GFXfont *font; int base; } kFonts[] = {\n";
  for (size_t i = 0; i < cellRun.results.size(); ++i) {
    const Result& result = cellRun.results[i];
    const std::string file = "font" + std::to_string(i) + ".h";
    fs::copy_file(cellRun.Out() / (result.stem + ".h"), folder / file);
    source += "#include \"" + file + "\"\n";
    table += "  { &" + result.name + ", " + std::to_string(result.base) + " },\n";
  }
  return source + table + "};\n#define PANGRAM \"" + kPangram + "\"\n" + kRendererBottom;
}

// A picture `width` columns wide of the cells of `text` laid at the pen, the
// pen moved on by each character's advance.
std::string LaidText(const Result& result, const Geometry& geometry, std::string_view text) {
  int width = geometry.cellWidth;
  for (const char c : text) width += result.advances.at(c);
  CellPixels pixels(static_cast<size_t>(width * geometry.cellHeight), 0);
  int pen = 0;
  for (const char c : text) {
    const CellPixels cell = testing::AtlasCell(result.atlas, geometry, geometry.IndexOf(c));
    for (int y = 0; y < geometry.cellHeight; ++y) {
      for (int x = 0; x < geometry.cellWidth; ++x) {
        if (cell[static_cast<size_t>(y * geometry.cellWidth + x)] != 0) {
          pixels[static_cast<size_t>(y * width + pen + x)] = 1;
        }
      }
    }
    pen += result.advances.at(c);
  }
  return CellPicture(pixels, width);
}

// What the renderer must print for one font: each code's cell, blank for a
// code without one, and the pangram.
std::string ExpectedDrawing(const Result& result, const Geometry& geometry, size_t font) {
  std::string expected =
      "font " + std::to_string(font) + " yAdvance " + std::to_string(geometry.cellHeight) + "\n";
  const CellPixels blank(static_cast<size_t>(geometry.cellWidth * geometry.cellHeight), 0);
  for (int code = geometry.codes.front(); code <= geometry.codes[geometry.cellCount - 1]; ++code) {
    const int index = geometry.IndexOf(code);
    expected += "glyph " + std::to_string(code) + " outside 0\n";
    expected += CellPicture(index >= 0 ? testing::AtlasCell(result.atlas, geometry, index) : blank,
                            geometry.cellWidth);
  }
  return expected + "text outside 0\n" + LaidText(result, geometry, kPangram);
}

// The drawing of one font: from its "font" line to the next.
std::string FontDrawing(const std::string& output, size_t font) {
  const size_t start = output.find("font " + std::to_string(font) + " ");
  const size_t end = output.find("font " + std::to_string(font + 1) + " ");
  return start == std::string::npos ? "" : output.substr(start, end - start);
}

struct Compiler {
  std::string name;
  std::string command;
};

const std::vector<Compiler> kCompilers = {
    {"C", "gcc -std=c99 -Wall -Wextra -Werror -pedantic -x c"},
    {"C++", "g++ -std=c++17 -Wall -Wextra -Werror -pedantic -x c++"},
    // Clang also tells a name either language keeps for itself.
    {"Clang C", "clang -std=c99 -Wall -Wextra -Werror -pedantic -Wreserved-identifier -x c"},
    {"Clang C++",
     "clang++ -std=c++17 -Wall -Wextra -Werror -pedantic -Wreserved-identifier -x c++"},
};

class ProgramGfxTest : public ::testing::TestWithParam<std::vector<std::string>> {
 protected:
  const CellRun& cellRun = RunWith(GetParam());
  const Geometry& geometry = cellRun.geometry;
};

TEST_P(ProgramGfxTest, EveryResultGetsAHeaderWithANameOfItsOwn) {
  EXPECT_EQ(cellRun.run.exitStatus, 0) << cellRun.run.err;
  EXPECT_EQ(cellRun.run.err, "");
  ASSERT_GE(cellRun.results.size(), 3u) << cellRun.run.out;
  std::set<std::string> names;
  for (const Result& result : cellRun.results) {
    EXPECT_FALSE(result.name.empty()) << result.stem;
    names.insert(result.name);
  }
  EXPECT_EQ(names.size(), cellRun.results.size());
  const size_t headers =
      std::ranges::count_if(testing::FolderEntries(cellRun.Out()),
                            [](const std::string& name) { return name.ends_with(".h"); });
  EXPECT_EQ(headers, cellRun.results.size()) << "a header for each atlas, none for a font without";
  // Each cell is filled by Terminus or by Misaki, each under two names that reduce to one.
  const std::string cell = GetParam()[1];
  EXPECT_TRUE(
      (names.contains("TerminusTTF_4_46_0_" + cell) &&
       names.contains("TerminusTTF_4_46_0_" + cell + "_2")) ||
      (names.contains("misaki_gothic_" + cell) && names.contains("misaki_gothic_" + cell + "_2")))
      << cellRun.run.out;
}

TEST_P(ProgramGfxTest, CompilersTakeEveryHeaderAndItsGlyphsDrawAsTheAtlasCells) {
  ASSERT_FALSE(cellRun.results.empty());
  const TempDir here;
  std::ofstream(here.path() / "render.c") << RendererSource(cellRun, here.path());
  const std::string defines = " -DCELL_W=" + std::to_string(geometry.cellWidth) +
                              " -DCELL_H=" + std::to_string(geometry.cellHeight);
  for (const Compiler& compiler : kCompilers) {
    SCOPED_TRACE(compiler.name);
    const ProgramRun build =
        testing::RunShell(compiler.command + defines + " -o render render.c", here.path());
    ASSERT_EQ(build.exitStatus, 0) << build.err;
    EXPECT_EQ(build.err + build.out, "") << "a warning";
    const ProgramRun render = testing::RunShell("./render", here.path());
    ASSERT_EQ(render.exitStatus, 0) << render.err;
    for (size_t font = 0; font < cellRun.results.size(); ++font) {
      const Result& result = cellRun.results[font];
      SCOPED_TRACE(result.stem);
      EXPECT_EQ(FontDrawing(render.out, font), ExpectedDrawing(result, geometry, font));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cells, ProgramGfxTest,
    ::testing::Values(std::vector<std::string>{"--cell", "8x8", "--chars", "32-126"},
                      std::vector<std::string>{"--cell", "8x16", "--chars", "32-126,160-255"},
                      std::vector<std::string>{"--cell", "16x16"},
                      std::vector<std::string>{"--cell", "32x32"}),
    [](const auto& info) {
      std::string name = info.param[1] + (info.param.size() > 3 ? "_chars" : "");
      std::replace(name.begin(), name.end(), 'x', '_');
      return "cell" + name;
    });

// "2444" as "2,444".
std::string WithThousands(std::string digits) {
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
    digits.insert(static_cast<size_t>(at), ",");
  }
  return digits;
}

// A documentation file's words, one space between them, roff's escapes for a
// hyphen and a font change read as the text they stand for.
std::string DocumentWords(const fs::path& file) {
  std::string text = testing::ReadFile(file);
  text = std::regex_replace(text, std::regex(R"(\\f[BIR])"), "");
  text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
  return std::regex_replace(text, std::regex(R"(\s+)"), " ");
}

// The man page and the developer's notes give the flash of the 8 × 16 Latin-1
// run of TerminusTTF, and the name of its font record.
TEST(ProgramGfxDocuments, TheFlashFigureAndTheNameAreTheRunsOwn) {
  const CellRun& cellRun = RunWith({"--cell", "8x16", "--chars", "32-126,160-255"});
  const auto terminus = std::ranges::find_if(
      cellRun.results, [](const Result& result) { return result.stem == "0_terminusttf-4.46.0"; });
  ASSERT_NE(terminus, cellRun.results.end()) << cellRun.run.out;
  std::smatch flash;
  ASSERT_TRUE(std::regex_search(terminus->header, flash,
                                std::regex("// ([0-9]+) bytes of flash on an 8-bit AVR: ([0-9]+) "
                                           "of bitmaps, ([0-9]+) glyphs of 7")));
  // Its copy under another name may come first in the listing and take the name.
  const std::string kTerminusName = "TerminusTTF_4_46_0_8x16";
  EXPECT_TRUE(std::ranges::any_of(
      cellRun.results, [&](const Result& result) { return result.name == kTerminusName; }));
  const std::string figure = WithThousands(flash[1]) +
                             " bytes of flash on an 8-bit AVR: " + flash[2].str() +
                             " bytes of bitmaps, " + flash[3].str() + " glyphs";
  const fs::path sources = fs::path(CELLFONT_README).parent_path();
  for (const fs::path& document :
       {sources / "cmake/cellfont.h2m", sources / "docs/DEVELOPING.md"}) {
    SCOPED_TRACE(document.string());
    const std::string words = DocumentWords(document);
    EXPECT_NE(words.find(figure), std::string::npos) << figure;
  }
  EXPECT_NE(DocumentWords(sources / "cmake/cellfont.h2m").find("gives " + kTerminusName),
            std::string::npos);
}

// Terminus in 64 × 64 cells with its Latin, Greek, Cyrillic, box drawing and
// Braille has more bitmap bytes than a 16-bit offset reaches: its header is
// refused in one line, like a file that cannot be written, and the rest of
// the run's files are written. (Hung from its ascent, ProggyTiny's '"' reaches
// a pixel above the cell at 48 px: moved down by --place fit it fits.)
TEST(ProgramGfxLimits, AFontBeyondTheFormatLosesItsHeaderAlone) {
  const TempDir here;
  fs::create_directories(here.path() / "fonts");
  fs::copy_file(testing::kTerminus, here.path() / "fonts" / "TerminusTTF-4.46.0.ttf");
  fs::copy_file(testing::kProggyTiny, here.path() / "fonts" / "ProggyTiny.ttf");
  const ProgramRun run = testing::RunCellfont(
      {"--fonts", "fonts", "--output", "out", "--gfx", "--cell", "64x64", "--columns", "64",
       "--chars", "32-126,160-1279,U+2500-U+259F,U+2800-U+28FF", "--place", "fit"},
      here.path());
  EXPECT_EQ(run.exitStatus, 1);
  const std::regex refusal(
      "cellfont: cannot write out/[0-9]+_terminusttf-4\\.46\\.0\\.h: its bitmaps take [0-9]+ "
      "bytes, more than the 65535 a GFX font's 16-bit offsets reach\r\n");
  EXPECT_TRUE(std::regex_match(run.err, refusal)) << run.err;
  std::set<std::string> written;  // "<font> <extension>"
  for (const std::string& name : testing::FolderEntries(here.path() / "out")) {
    const bool terminus = name.find("terminus") != std::string::npos;
    written.insert((terminus ? "terminus " : "proggy ") + fs::path(name).extension().string());
  }
  EXPECT_EQ(written, (std::set<std::string>{"terminus .png", "terminus .txt", "proggy .png",
                                            "proggy .txt", "proggy .h"}));
}

// With -r, fonts of one name in different folders, and names that would make
// identifiers C keeps for itself: one sketch includes every header of the run
// and takes the address of every font, as C and C++, so no two headers may
// share a name or an include guard, and none may use a reserved name.
TEST(ProgramGfxTree, EveryHeaderOfARunCompilesInOneSketch) {
  const TempDir here;
  const std::vector<std::string> files = {"one/x.ttf", "two/x.ttf", "x.ttf",     ".ttf",
                                          "_.ttf",     "__X.ttf",   "1lead.ttf", "int.ttf"};
  for (const std::string& file : files) {
    fs::create_directories((here.path() / "fonts" / file).parent_path());
    fs::copy_file(testing::kProggyTiny, here.path() / "fonts" / file);
  }
  const ProgramRun run = testing::RunCellfont(
      {"--fonts", "fonts", "--output", "out", "-r", "--gfx", "--chars", "32-126"}, here.path());
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  std::string sketch = kRendererTop;
  std::string table = "const GFXfont *kAll[] = {\n";
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(here.path() / "out")) {
    if (entry.path().extension() != ".h") continue;
    std::smatch match;
    const std::string header = testing::ReadFile(entry.path());
    ASSERT_TRUE(std::regex_search(header, match, std::regex("const GFXfont (\\w+) PROGMEM")));
    names.insert(match[1]);
    sketch += "#include \"" + entry.path().string() + "\"\n";
    table += "  &" + match[1].str() + ",\n";
  }
  EXPECT_EQ(names.size(), files.size()) << "a header and a name for each font";
  sketch += table + "};\nint main(void) { return (int)(sizeof kAll / sizeof kAll[0]) - " +
            std::to_string(files.size()) + "; }\n";
  std::ofstream(here.path() / "sketch.c") << sketch;
  for (const Compiler& compiler : kCompilers) {
    SCOPED_TRACE(compiler.name);
    const ProgramRun build =
        testing::RunShell(compiler.command + " -o sketch sketch.c && ./sketch", here.path());
    EXPECT_EQ(build.exitStatus, 0) << build.err;
    EXPECT_EQ(build.err + build.out, "") << "a warning";
  }
}

TEST(ProgramGfxOption, HelpNamesItAndAValueIsAUsageError) {
  const ProgramRun help = testing::RunCellfont({"--help"});
  EXPECT_NE(help.out.find("--gfx"), std::string::npos) << help.out;
  const ProgramRun bad = testing::RunCellfont({"--gfx=maybe"});
  EXPECT_EQ(bad.exitStatus, 2);
  EXPECT_EQ(std::count(bad.err.begin(), bad.err.end(), '\n'), 1) << bad.err;
}

}  // namespace
}  // namespace cellfont
