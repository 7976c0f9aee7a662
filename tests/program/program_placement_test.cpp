// Runs the built program on Debian fonts whose glyphs reach outside the line
// FreeType gives them, and checks that no ink is ever cut: a size is refused
// with the character named, or, with --place fit, the cell holds every ink
// pixel of FreeType's own glyph, moved as the trace says.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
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
using testing::ChosenSizes;
using testing::DecodedPng;
using testing::DecodePng;
using testing::GrayCounts;
using testing::PlaceShifts;
using testing::ProgramRun;
using testing::ReferenceFace;
using testing::ReferenceGlyph;
using testing::RunCellfont;
using testing::TempDir;

constexpr int kCell = 32;
constexpr int kSize = 16;
constexpr int kColumns = 12;
// Glyphs whose monochrome, natively hinted ink reaches left of the pen at 16 px.
const std::vector<std::string> kFonts = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSans-BoldItalic.ttf",
};
const std::vector<std::string> kMonoNative16 = {
    "--render", "mono",    "--hinting", "native",       "--sizes", "16",       "--cell",
    "32x32",    "--chars", "32-126",    "--max-fringe", "100000",  "--verbose"};

ProgramRun RunOnFonts(const TempDir& dir, const std::vector<std::string>& extra) {
  fs::create_directory(dir.path() / "fonts");
  for (const std::string& font : kFonts) {
    EXPECT_TRUE(fs::exists(font)) << font << ": is its font package installed?";
    fs::copy_file(font, dir.path() / "fonts" / fs::path(font).filename(),
                  fs::copy_options::skip_existing);
  }
  std::vector<std::string> args = {"--fonts", "fonts", "--output", "output"};
  args.insert(args.end(), kMonoNative16.begin(), kMonoNative16.end());
  args.insert(args.end(), extra.begin(), extra.end());
  return RunCellfont(args, dir.path());
}

// Where FreeType's monochrome glyph of `code` has ink, relative to the pen at
// the top of the line, each pixel moved by `shift`.
std::vector<std::pair<int, int>> FreeTypeInk(const ReferenceFace& face, int code,
                                             std::pair<int, int> shift) {
  std::vector<std::pair<int, int>> ink;
  const FT_UInt glyphIndex = face.GlyphOf(static_cast<FT_ULong>(code));
  if (glyphIndex == 0) return ink;
  const ReferenceGlyph glyph = face.Load(glyphIndex);
  for (int y = 0; y < glyph.rows; ++y) {
    for (int x = 0; x < glyph.width; ++x) {
      if (glyph.At(x, y) <= 128) continue;
      ink.emplace_back(glyph.left + x + shift.first, face.ascend() - glyph.top + y + shift.second);
    }
  }
  return ink;
}

// Under --place font the cut glyphs refuse the size, naming one of them.
TEST(ProgramPlacementTest, InkLeftOfThePenRefusesTheSize) {
  TempDir dir;
  const ProgramRun run = RunOnFonts(dir, {});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(GrayCounts(run.out).size(), 0u) << run.out;
  EXPECT_NE(run.err.find("DejaVuSans.ttf: 16:"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("no size fits the 32x32 cell: U+006A 'j' reaches 1 px left of the cell "
                         "at 16 px"),
            std::string::npos)
      << run.err;
  for (const std::string& font : kFonts) {
    const std::string name = fs::path(font).filename().string();
    const size_t line = run.err.find(name + ": ");
    ASSERT_NE(line, std::string::npos) << run.err;
    const std::string verdict = run.err.substr(line, run.err.find('\n', line) - line);
    EXPECT_NE(verdict.find("px left of the cell at 16 px"), std::string::npos) << verdict;
  }
}

// Under --place fit each cell holds exactly FreeType's ink of its character,
// moved as the trace says, and no ink pixel lies outside it.
TEST(ProgramPlacementTest, PlaceFitKeepsEveryInkPixelInTheCell) {
  TempDir dir;
  const ProgramRun run = RunOnFonts(dir, {"--place", "fit"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const std::map<std::string, int> grays = GrayCounts(run.out);
  const std::map<std::string, int> sizes = ChosenSizes(run.err);
  const auto shifts = PlaceShifts(run.err);
  ASSERT_EQ(grays.size(), kFonts.size()) << run.out << run.err;
  for (const std::string& font : kFonts) {
    const std::string name = fs::path(font).filename().string();
    SCOPED_TRACE(name);
    ASSERT_EQ(sizes.at(name), kSize);
    const std::pair<int, int> shift = shifts.at(name);
    EXPECT_GT(shift.first, 0);  // moved right: something reached left of the pen
    const DecodedPng png = DecodePng(dir.path() / "output" /
                                     (std::to_string(grays.at(name)) + "_" +
                                      LowerCaseUtf8(name.substr(0, name.size() - 4)) + ".png"));
    ASSERT_TRUE(png.read);
    const ReferenceFace face(font, kSize,
                             GlyphRendering{.hinting = Hinting::kNative, .mono = true});
    for (int code = 32; code <= 126; ++code) {
      const int index = code - 32;
      const int cellX = kCell * (index % kColumns), cellY = kCell * (index / kColumns);
      std::vector<std::vector<bool>> expected(kCell, std::vector<bool>(kCell, false));
      for (const auto& [x, y] : FreeTypeInk(face, code, shift)) {
        ASSERT_TRUE(x >= 0 && y >= 0 && x < kCell && y < kCell)
            << "code " << code << " ink at " << x << "," << y << " outside the cell";
        expected[static_cast<size_t>(y)][static_cast<size_t>(x)] = true;
      }
      for (int y = 0; y < kCell; ++y) {
        for (int x = 0; x < kCell; ++x) {
          const uint8_t alpha = png.rows[cellY + y][4 * (cellX + x) + 3];
          ASSERT_EQ(alpha, expected[static_cast<size_t>(y)][static_cast<size_t>(x)] ? 255 : 0)
              << "code " << code << " pixel " << x << "," << y;
        }
      }
    }
  }
}

// The "char" lines of a text BMFont descriptor: each field by name, by id.
std::map<int, std::map<std::string, int>> DescriptorChars(const std::string& descriptor) {
  std::map<int, std::map<std::string, int>> chars;
  std::istringstream lines(descriptor);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("char ")) continue;
    std::map<std::string, int> fields;
    std::istringstream words(line.substr(5));
    for (std::string word; words >> word;) {
      const size_t equals = word.find('=');
      if (equals != std::string::npos)
        fields[word.substr(0, equals)] = std::stoi(word.substr(equals + 1));
    }
    chars[fields.at("id")] = fields;
  }
  return chars;
}

// With --advance font, text set from the .fnt (each cell at the pen plus its
// offsets, the pen moved by each xadvance) puts every ink pixel where
// FreeType's own layout of the same string does: its glyphs at its rounded
// advances, whatever --place fit moved in the atlas.
TEST(ProgramPlacementTest, TextSetFromTheFntWithFontAdvancesIsFreeTypesLayout) {
  TempDir dir;
  const ProgramRun run = RunOnFonts(dir, {"--place", "fit", "--fnt", "--advance", "font"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const std::map<std::string, int> grays = GrayCounts(run.out);
  ASSERT_EQ(grays.size(), kFonts.size()) << run.out << run.err;
  const std::u32string text = U"Hej, jolly fjord! (Tj|Vy)";
  for (const std::string& font : kFonts) {
    const std::string name = fs::path(font).filename().string();
    SCOPED_TRACE(name);
    const std::string stem = "output/" + std::to_string(grays.at(name)) + "_" +
                             LowerCaseUtf8(name.substr(0, name.size() - 4));
    const DecodedPng png = DecodePng(dir.path() / (stem + ".png"));
    ASSERT_TRUE(png.read);
    const auto chars = DescriptorChars(testing::ReadFile(dir.path() / (stem + ".fnt")));
    const std::pair<int, int> shift = PlaceShifts(run.err).at(name);
    const ReferenceFace face(font, kSize,
                             GlyphRendering{.hinting = Hinting::kNative, .mono = true});
    std::set<std::pair<int, int>> fromFnt, fromFreeType;
    int fntPen = 0, freeTypePen = 0;
    for (const char32_t c : text) {
      const int code = static_cast<int>(c);
      const auto& fields = chars.at(code);
      for (int y = 0; y < fields.at("height"); ++y) {
        for (int x = 0; x < fields.at("width"); ++x) {
          if (png.rows[fields.at("y") + y][4 * (fields.at("x") + x) + 3] == 0) continue;
          fromFnt.insert({fntPen + fields.at("xoffset") + x, fields.at("yoffset") + y});
        }
      }
      fntPen += fields.at("xadvance");
      for (const auto& [x, y] : FreeTypeInk(face, code, {0, shift.second})) {
        fromFreeType.insert({freeTypePen + x, y});
      }
      const FT_UInt glyphIndex = face.GlyphOf(static_cast<FT_ULong>(code));
      freeTypePen += std::max(1, static_cast<int>((face.Load(glyphIndex).advance + 32) >> 6));
    }
    EXPECT_EQ(fntPen, freeTypePen);
    EXPECT_EQ(fromFnt, fromFreeType);
    EXPECT_GT(fromFnt.size(), 100u);
  }
}

// TerminusTTF's ink spans its 16 px line, but FreeType rounds its ascent short:
// hung from the ascent its descenders leave an 8 × 16 cell, moved they fit it.
TEST(ProgramPlacementTest, TerminusTakesItsOwnSizeInItsCellWithPlaceFit) {
  const std::map<std::string, int> expected = {{"font", 14}, {"fit", 16}};
  for (const auto& [place, size] : expected) {
    SCOPED_TRACE(place);
    TempDir dir;
    fs::create_directory(dir.path() / "fonts");
    fs::copy_file(testing::kTerminus, dir.path() / "fonts" / "terminus.ttf");
    const ProgramRun run = RunCellfont({"--fonts", "fonts", "--output", "output", "--cell", "8x16",
                                        "--select", "crispest", "--place", place, "--verbose"},
                                       dir.path());
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(ChosenSizes(run.err).at("terminus.ttf"), size) << run.err;
    EXPECT_EQ(PlaceShifts(run.err).contains("terminus.ttf"), place == "fit") << run.err;
  }
}

}  // namespace
}  // namespace cellfont
