// Runs the built program with each --hinting and --render on the demo fonts,
// a font with TrueType instructions and a CFF OpenType font, and checks every
// atlas cell, every width and the fringe count of the chosen size against
// FreeType's own rendering of the same font with the same flags.

// GCC with AddressSanitizer takes members inside std::regex for uninitialised
// (GCC bug 105616); the build without sanitizers keeps the warning.
#if defined(__SANITIZE_ADDRESS__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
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
using testing::Captures;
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

constexpr int kCell = 16;
constexpr int kColumns = 12;
constexpr int kCellCount = 144;  // codes 32 to 175; 176 is measured without a cell
constexpr int kFirstCode = 32;
constexpr int kLastCode = 176;

const std::map<std::string, fs::path> kFonts = {
    {"ProggyTiny.ttf", "/usr/share/fonts/truetype/proggy/ProggyTiny.ttf"},
    {"TerminusTTF-4.46.0.ttf", "/usr/share/fonts/truetype/terminus/TerminusTTF-4.46.0.ttf"},
    {"misaki_gothic.ttf", "/usr/share/fonts/truetype/misaki/misaki_gothic.ttf"},
    {"DejaVuSans.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
    // TrueType instructions of its own, for native hinting.
    {"LiberationSans-Regular.ttf",
     "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"},
    // CFF outlines, hinted by FreeType's CFF driver.
    {"Cantarell-Regular.otf", "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf"},
};

// The fonts folder of a test, every font of kFonts in it.
void FillFontsFolder(const fs::path& folder) {
  fs::create_directory(folder);
  for (const auto& [name, source] : kFonts) {
    ASSERT_TRUE(fs::exists(source)) << source << ": is its font package installed?";
    fs::copy_file(source, folder / name);
  }
}

// Runs the program on the fonts with every font yielding results, and the options.
ProgramRun RunOnFonts(const fs::path& dir, const std::vector<std::string>& options) {
  std::vector<std::string> args = {"--fonts",   "fonts",        "--output", "output",
                                   "--verbose", "--max-fringe", "1000000",  "--include",
                                   "*.ttf",     "--include",    "*.otf"};
  args.insert(args.end(), options.begin(), options.end());
  return RunCellfont(args, dir);
}

// Where a font's result files are: a .ttf name loses its extension, any other keeps it.
std::string Stem(const std::string& file, int gray) {
  const std::string name = file.ends_with(".ttf") ? file.substr(0, file.size() - 4) : file;
  return "output/" + std::to_string(gray) + "_" + LowerCaseUtf8(name);
}

// FreeType's rendering of one character, placed with the pen at (0, 0), the
// pen's y the top of the line; 0 outside it and for a character the font lacks.
class PlacedGlyph {
 public:
  PlacedGlyph(const ReferenceFace& face, int code)
      : ascend_(face.ascend()),
        glyph_(face.GlyphOf(static_cast<FT_ULong>(code)) == 0
                   ? ReferenceGlyph{}
                   : face.Load(face.GlyphOf(static_cast<FT_ULong>(code)))) {}

  int At(int x, int y) const {
    const int gx = x - glyph_.left;
    const int gy = y - (ascend_ - glyph_.top);
    if (gx < 0 || gy < 0 || gx >= glyph_.width || gy >= glyph_.rows) return 0;
    return glyph_.At(gx, gy);
  }

 private:
  int ascend_;
  ReferenceGlyph glyph_;
};

struct RenderingCase {
  std::string name;
  std::string hinting;
  std::string render;
  Hinting expectedHinting;
  bool mono;
  bool gray;
};

const std::vector<RenderingCase> kCases = {
    {"thresholdAuto", "auto", "threshold", Hinting::kAuto, false, false},
    {"thresholdNative", "native", "threshold", Hinting::kNative, false, false},
    {"thresholdLight", "light", "threshold", Hinting::kLight, false, false},
    {"thresholdNone", "none", "threshold", Hinting::kNone, false, false},
    {"monoAuto", "auto", "mono", Hinting::kAuto, true, false},
    {"monoNative", "native", "mono", Hinting::kNative, true, false},
    {"monoNone", "none", "mono", Hinting::kNone, true, false},
    {"grayAuto", "auto", "gray", Hinting::kAuto, false, true},
    {"grayNative", "native", "gray", Hinting::kNative, false, true},
    {"grayLight", "light", "gray", Hinting::kLight, false, true},
    {"grayNone", "none", "gray", Hinting::kNone, false, true},
};

class ProgramRenderingTest : public ::testing::TestWithParam<RenderingCase> {};

TEST_P(ProgramRenderingTest, CellsWidthsAndFringeAreFreeTypesWithTheSameFlags) {
  const RenderingCase& c = GetParam();
  TempDir dir;
  FillFontsFolder(dir.path() / "fonts");
  const ProgramRun run = RunOnFonts(dir.path(), {"--hinting", c.hinting, "--render", c.render});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const std::map<std::string, int> grays = GrayCounts(run.out);
  const std::map<std::string, int> sizes = ChosenSizes(run.err);
  // A font whose glyphs reach outside the cell at every size (DejaVu Sans's
  // 'j' left of the pen, hinted natively) gives no result, and says so; most give one.
  EXPECT_GE(grays.size(), 4u) << run.out << run.err;
  for (const auto& [file, path] : kFonts) {
    if (grays.contains(file)) continue;
    const size_t line = run.err.find(file + ": ");
    ASSERT_NE(line, std::string::npos) << run.err;
    EXPECT_NE(run.err.substr(line, run.err.find('\n', line) - line)
                  .find(" -> no result: no size fits the 16x16 cell: "),
              std::string::npos)
        << run.err;
  }

  for (const auto& [file, gray] : grays) {
    SCOPED_TRACE(file);
    ASSERT_TRUE(sizes.contains(file)) << run.err;
    const int size = sizes.at(file);
    const std::string path = kFonts.at(file).string();
    const ReferenceFace atlasFace(path, size, {.hinting = c.expectedHinting, .mono = c.mono});
    const ReferenceFace fringeFace(path, size, {.hinting = c.expectedHinting, .mono = false});
    const std::string stem = Stem(file, gray);
    const std::vector<int> widths = WidthsOf(ReadFile(dir.path() / (stem + ".txt")));
    const DecodedPng png = DecodePng(dir.path() / (stem + ".png"));
    ASSERT_TRUE(png.read);
    ASSERT_EQ(widths.size(), static_cast<size_t>(kLastCode - kFirstCode + 1));

    int fringe = 0;
    int grayLevels = 0;  // atlas pixels neither 0 nor 255
    for (int code = kFirstCode; code <= kLastCode; ++code) {
      const int index = code - kFirstCode;
      // The fringe: the antialiased rendering over the probe, the cell and two more.
      const PlacedGlyph antialiased(fringeFace, code);
      for (int y = 0; y < kCell + 2; ++y) {
        for (int x = 0; x < kCell + 2; ++x)
          fringe += antialiased.At(x, y) > 20 && antialiased.At(x, y) < 220;
      }
      if (index >= kCellCount) continue;
      const PlacedGlyph expected(atlasFace, code);
      const int cellX = kCell * (index % kColumns), cellY = kCell * (index / kColumns);
      int inkRight = -1;
      for (int y = 0; y < kCell; ++y) {
        for (int x = 0; x < kCell; ++x) {
          const uint8_t* pixel = &png.rows[cellY + y][4 * (cellX + x)];
          const int coverage = expected.At(x, y);
          const int alpha = c.gray ? coverage : (coverage > 128 ? 255 : 0);
          ASSERT_EQ(pixel[3], alpha) << "code " << code << " pixel " << x << "," << y;
          ASSERT_EQ(pixel[0], alpha == 0 ? 0 : 255) << "code " << code;
          grayLevels += alpha != 0 && alpha != 255;
          if (coverage > 128) inkRight = std::max(inkRight, x);
        }
      }
      if (code != ' ') {
        EXPECT_EQ(widths[static_cast<size_t>(index)], inkRight + 1) << "code " << code;
      }
    }
    EXPECT_EQ(gray, fringe);
    // A gray atlas keeps levels for outline fonts; the others keep none.
    if (!c.gray) {
      EXPECT_EQ(grayLevels, 0);
    } else if (file == "DejaVuSans.ttf") {
      EXPECT_GT(grayLevels, 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Renderings, ProgramRenderingTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

// The trace text of each font's trials: what follows "<file>:" up to " -> ".
std::map<std::string, std::string> Trials(const std::string& trace) {
  return Captures(trace, std::regex(R"((\S+): (.*) -> [^\r]*\r\n)"));
}

// A list of hintings picks, of those that yield results, the one with the
// fewest fringe pixels, the first listed on a tie, with exactly the files
// that hinting alone gives; the trace holds each hinting's own trials.
TEST(ProgramHintingListTest, FewestFringePixelsWinsTheFirstListedOnATie) {
  const std::vector<std::string> lists = {"auto,native,none", "none,native,auto"};
  for (const std::string render : {"threshold", "mono"}) {
    std::map<std::string, ProgramRun> alone;
    std::map<std::string, TempDir> dirs;
    for (const std::string hinting : {"auto", "native", "none"}) {
      FillFontsFolder(dirs[hinting].path() / "fonts");
      alone[hinting] = RunOnFonts(dirs[hinting].path(), {"--hinting", hinting, "--render", render});
      ASSERT_EQ(alone[hinting].exitStatus, 0) << alone[hinting].err;
    }
    for (const std::string& list : lists) {
      SCOPED_TRACE(list + " " + render);
      TempDir dir;
      FillFontsFolder(dir.path() / "fonts");
      const ProgramRun run = RunOnFonts(dir.path(), {"--hinting", list, "--render", render});
      ASSERT_EQ(run.exitStatus, 0) << run.err;
      const std::map<std::string, int> grays = GrayCounts(run.out);
      const std::map<std::string, std::string> trials = Trials(run.err);
      // A font gives results when one of the hintings alone does (a glyph
      // reaching outside the cell may refuse every size of one hinting).
      std::set<std::string> withResults, expectedWithResults;
      for (const auto& [file, gray] : grays) withResults.insert(file);
      std::istringstream listed(list);
      for (std::string hinting; std::getline(listed, hinting, ',');) {
        for (const auto& [file, gray] : GrayCounts(alone[hinting].out)) {
          expectedWithResults.insert(file);
        }
      }
      EXPECT_EQ(withResults, expectedWithResults);
      EXPECT_GE(withResults.size(), 4u);
      std::set<std::string> winners;
      for (const auto& [file, gray] : grays) {
        SCOPED_TRACE(file);
        // The winner by the rule, from the runs of each hinting alone.
        std::string winner;
        std::string expectedTrials;
        std::istringstream names(list);
        for (std::string hinting; std::getline(names, hinting, ',');) {
          const std::map<std::string, int> alsoGrays = GrayCounts(alone[hinting].out);
          if (!alsoGrays.contains(file)) continue;  // no results with this hinting
          const int alsoGray = alsoGrays.at(file);
          if (winner.empty() || alsoGray < GrayCounts(alone[winner].out).at(file)) winner = hinting;
        }
        std::istringstream again(list);
        for (std::string hinting; std::getline(again, hinting, ',');) {
          expectedTrials += (expectedTrials.empty() ? "" : "; ") + hinting +
                            (hinting == winner ? " (chosen): " : ": ") +
                            Trials(alone[hinting].err).at(file);
        }
        winners.insert(winner);
        EXPECT_EQ(gray, GrayCounts(alone[winner].out).at(file));
        EXPECT_EQ(trials.at(file), expectedTrials);
        for (const std::string extension : {".png", ".txt"}) {
          EXPECT_EQ(ReadFile(dir.path() / (Stem(file, gray) + extension)),
                    ReadFile(dirs[winner].path() / (Stem(file, gray) + extension)))
              << extension;
        }
      }
      // The fonts differ in what wins: the rule is tested, not one answer.
      EXPECT_GT(winners.size(), 1u);
    }
  }
}

// The exports of a gray atlas take its ink, coverage above 128: the same BDF
// font as the threshold render of the same hinting, and the same GFX font but
// for the line that says how the pixels were made.
TEST(ProgramRenderingExportsTest, GrayExportsTakeTheInkAboveHalfCoverage) {
  std::map<std::string, TempDir> dirs;
  std::map<std::string, ProgramRun> runs;
  for (const std::string render : {"threshold", "gray"}) {
    FillFontsFolder(dirs[render].path() / "fonts");
    runs[render] = RunOnFonts(dirs[render].path(), {"--hinting", "native", "--render", render,
                                                    "--bdf", "--gfx", "--fnt"});
    ASSERT_EQ(runs[render].exitStatus, 0) << runs[render].err;
  }
  ASSERT_EQ(runs["threshold"].out, runs["gray"].out);
  for (const auto& [file, gray] : GrayCounts(runs["gray"].out)) {
    SCOPED_TRACE(file);
    const std::string stem = Stem(file, gray);
    EXPECT_EQ(ReadFile(dirs["gray"].path() / (stem + ".bdf")),
              ReadFile(dirs["threshold"].path() / (stem + ".bdf")));
    EXPECT_EQ(ReadFile(dirs["gray"].path() / (stem + ".fnt")),
              ReadFile(dirs["threshold"].path() / (stem + ".fnt")));
    std::string grayHeader = ReadFile(dirs["gray"].path() / (stem + ".h"));
    std::string thresholdHeader = ReadFile(dirs["threshold"].path() / (stem + ".h"));
    const std::string grayLine =
        "// hinting native (the font's own hinting), render gray (the atlas keeps the coverage; "
        "ink here where it is above 128).\n";
    const std::string thresholdLine =
        "// hinting native (the font's own hinting), render threshold (ink where the coverage is "
        "above 128).\n";
    ASSERT_NE(grayHeader.find(grayLine), std::string::npos) << grayHeader.substr(0, 400);
    ASSERT_NE(thresholdHeader.find(thresholdLine), std::string::npos);
    grayHeader.replace(grayHeader.find(grayLine), grayLine.size(), "");
    thresholdHeader.replace(thresholdHeader.find(thresholdLine), thresholdLine.size(), "");
    EXPECT_EQ(grayHeader, thresholdHeader);
  }
}

}  // namespace
}  // namespace cellfont
