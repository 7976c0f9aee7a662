// Runs the built program with other cells, sizes, characters and columns on
// Debian's pixel fonts, and checks every atlas cell against the same font
// drawn by FreeType alone at the size the program chose.

// GCC with AddressSanitizer takes members inside std::regex for uninitialised
// (GCC bug 105616); the build without sanitizers keeps the warning.
#if defined(__SANITIZE_ADDRESS__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/freetype_reference.h"
#include "support/png_reader.h"
#include "support/program_runner.h"
#include "support/run_output.h"
#include "support/test_support.h"
#include "text/lowercase.h"

namespace cellfont {
namespace {

namespace fs = std::filesystem;
using testing::ChosenSizes;
using testing::DecodedPng;
using testing::DecodePng;
using testing::GrayCounts;
using testing::ProgramRun;
using testing::ReadFile;
using testing::ReferenceFace;
using testing::ReferenceGlyph;
using testing::RunCellfont;
using testing::TempDir;
using testing::WidthsOf;

// Fonts as the tests name them in the fonts folder, and where they come from.
const std::map<std::string, fs::path> kFonts = {
    {"ProggyTiny.ttf", "/usr/share/fonts/truetype/proggy/ProggyTiny.ttf"},
    {"TerminusTTF-4.46.0.ttf", "/usr/share/fonts/truetype/terminus/TerminusTTF-4.46.0.ttf"},
    {"misaki_gothic.ttf", "/usr/share/fonts/truetype/misaki/misaki_gothic.ttf"},
    // An OpenType font under a .ttf name: FreeType reads it by its content.
    {"unifont.ttf", "/usr/share/fonts/opentype/unifont/unifont.otf"},
};

std::vector<int> Codes(int first, int last) {
  std::vector<int> codes;
  for (int code = first; code <= last; ++code) codes.push_back(code);
  return codes;
}

std::vector<int> Joined(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A geometry as the options give it, and what its atlas must look like.
struct GeometryCase {
  std::string name;
  std::vector<std::string> options;
  int cellWidth;
  int cellHeight;
  int columns;
  std::vector<int> codes;  // measured, in order; those before cellCount have cells
  int cellCount;
};

// Latin-1 and a little box drawing, as a text file names them.
const std::string kCharsFile = "Ünïcödé ° ─│┌┐└┘ abc\r\nABC 0123\t~";
const std::vector<int> kCharsFileCodes = {
    ' ', '0',  '1',  '2',  '3',  'A',  'B',    'C',    'a',    'b',    'c',    'd',   'n',
    '~', 0xB0, 0xDC, 0xE9, 0xEF, 0xF6, 0x2500, 0x2502, 0x250C, 0x2510, 0x2514, 0x2518};

const std::vector<GeometryCase> kCases = {
    {"cell8x8", {"--cell", "8x8"}, 8, 8, 12, Codes(32, 176), 144},
    {"cell8x16", {"--cell", "8x16"}, 8, 16, 12, Codes(32, 176), 144},
    {"cell12x12", {"--cell", "12x12", "--sizes", "12-13"}, 12, 12, 12, Codes(32, 176), 144},
    {"cell32x32", {"--cell", "32x32"}, 32, 32, 12, Codes(32, 176), 144},
    {"lcd5x7", {"--cell", "5x7", "--max-fringe", "2000"}, 5, 7, 12, Codes(32, 176), 144},
    {"charsFile", {"--cell", "8x16", "--chars", "@chars.txt"}, 8, 16, 12, kCharsFileCodes, 25},
    {"oneCharacter", {"--chars", "U+41"}, 16, 16, 12, {'A'}, 1},
    {"latin1In256Columns",
     {"--cell", "8x16", "--chars", "32-126,160-255", "--columns", "256"},
     8,
     16,
     256,
     Joined(Codes(32, 126), Codes(160, 255)),
     191},
};

// Whether FreeType alone puts ink (coverage over 128) at (x, y) of a cell whose
// top-left corner is the pen, the pen's y being the top of the line.
class FreeTypeCell {
 public:
  FreeTypeCell(const ReferenceFace& face, int code)
      : ascend_(face.ascend()),
        glyph_(face.GlyphOf(static_cast<FT_ULong>(code)) == 0
                   ? ReferenceGlyph{}
                   : face.Load(face.GlyphOf(static_cast<FT_ULong>(code)))) {}

  bool Ink(int x, int y) const {
    const int gx = x - glyph_.left;
    const int gy = y - (ascend_ - glyph_.top);
    if (gx < 0 || gy < 0 || gx >= glyph_.width || gy >= glyph_.rows) return false;
    return glyph_.At(gx, gy) > 128;
  }

 private:
  int ascend_;
  ReferenceGlyph glyph_;
};

class ProgramGeometryTest : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(ProgramGeometryTest, EveryCellIsFreeTypesGlyphAtTheChosenSize) {
  const GeometryCase& c = GetParam();
  TempDir dir;
  fs::create_directory(dir.path() / "fonts");
  for (const auto& [name, source] : kFonts) {
    ASSERT_TRUE(fs::exists(source)) << source << ": is its font package installed?";
    fs::copy_file(source, dir.path() / "fonts" / name);
  }
  std::ofstream(dir.path() / "chars.txt", std::ios::binary) << kCharsFile;
  std::vector<std::string> args = {"--fonts", "fonts", "--output", "output", "--verbose"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  const ProgramRun run = RunCellfont(args, dir.path());
  ASSERT_EQ(run.exitStatus, 0) << run.err;

  const std::map<std::string, int> grays = GrayCounts(run.out);
  const std::map<std::string, int> sizes = ChosenSizes(run.err);
  EXPECT_FALSE(grays.empty()) << "no font gave results:\n" << run.err;
  for (const auto& [file, gray] : grays) {
    SCOPED_TRACE(file);
    ASSERT_TRUE(sizes.contains(file)) << run.err;
    const std::string stem =
        "output/" + std::to_string(gray) + "_" + LowerCaseUtf8(file.substr(0, file.size() - 4));
    const std::string widthFile = ReadFile(dir.path() / (stem + ".txt"));
    EXPECT_TRUE(widthFile.ends_with("\r\n"));
    const std::vector<int> widths = WidthsOf(widthFile);
    ASSERT_EQ(widths.size(), c.codes.size());

    const DecodedPng png = DecodePng(dir.path() / (stem + ".png"));
    ASSERT_TRUE(png.read);
    const int rows = (c.cellCount + c.columns - 1) / c.columns;
    ASSERT_EQ(png.width, static_cast<uint32_t>(c.columns * c.cellWidth));
    ASSERT_EQ(png.height, static_cast<uint32_t>(rows * c.cellHeight));

    const ReferenceFace face(kFonts.at(file).string(), sizes.at(file));
    int inkedCells = 0;
    for (int index = 0; index < static_cast<int>(png.width / c.cellWidth) * rows; ++index) {
      const int cellX = c.cellWidth * (index % c.columns);
      const int cellY = c.cellHeight * (index / c.columns);
      const bool hasCharacter = index < c.cellCount;
      const FreeTypeCell expected(face, hasCharacter ? c.codes[index] : 0);
      int inkRight = -1;
      for (int y = 0; y < c.cellHeight; ++y) {
        for (int x = 0; x < c.cellWidth; ++x) {
          const uint8_t* pixel = &png.rows[cellY + y][4 * (cellX + x)];
          const bool ink = hasCharacter && expected.Ink(x, y);
          ASSERT_EQ(pixel[3], ink ? 255 : 0)
              << "cell " << index << " pixel " << x << "," << y << " at size " << sizes.at(file);
          ASSERT_EQ(pixel[0], pixel[3]);
          if (ink) inkRight = std::max(inkRight, x);
        }
      }
      if (!hasCharacter || c.codes[index] == ' ') continue;
      EXPECT_EQ(widths[index], inkRight + 1) << "code " << c.codes[index];
      inkedCells += inkRight >= 0;
    }
    EXPECT_GT(inkedCells, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Geometries, ProgramGeometryTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

// Option values the program refuses before it reads or writes anything (every
// refusal is in tests/app/geometry_options_test.cpp; here, what the user sees).
TEST(ProgramGeometryOptionsTest, BadValuesAreUsageErrors) {
  struct Case {
    std::vector<std::string> options;
    std::string message;
  };
  const Case cases[] = {
      {{"--cell", "3x8"}, "cellfont: --cell 3x8: not a width and a height like 8x16"},
      {{"--chars", "@."}, "cellfont: --chars @.: cannot read it: Is a directory"},
      {{"--chars", "@/dev/zero"},
       "cellfont: --chars @/dev/zero: cannot read it: not a regular file"},
      {{"--hinting", "fast"}, "cellfont: --hinting fast: not auto, native, light or none"},
      {{"--hinting", "native,light", "--render", "mono"},
       "cellfont: --hinting native,light: light hinting has no monochrome target"},
      {{"--cell", "64x64", "--chars", "32-8000"}, "cellfont: the atlas would be 768x42560 pixels"},
  };
  TempDir dir;
  fs::create_directory(dir.path() / "fonts");
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--fonts", "fonts", "--output", "output"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ProgramRun run = RunCellfont(args, dir.path());
    EXPECT_EQ(run.exitStatus, 2) << c.message;
    EXPECT_TRUE(run.err.starts_with(c.message)) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(fs::exists(dir.path() / "output")) << c.message;
  }
}

}  // namespace
}  // namespace cellfont
