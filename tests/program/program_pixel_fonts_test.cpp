// Debian's pixel and bitmap fonts as their users bring them: the size each
// rule chooses in the cells of small displays, consoles and terminals, the
// spaces of every export at the font's own advance, and character-cell fonts
// that Debian's converters and FreeType take for one.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/bitmap_font_reader.h"
#include "support/program_runner.h"
#include "support/test_support.h"

// FreeType reads the sources and the results as a user's program would.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BDF_H

namespace cellfont {
namespace {

namespace fs = std::filesystem;
using testing::ProgramRun;
using testing::ReadFile;
using testing::RunCellfont;
using testing::TempDir;

const std::map<std::string, std::string> kPixelFonts = {
    {"terminus-normal.otb", testing::kTerminusOtb}, {"TerminusTTF-4.46.0.ttf", testing::kTerminus},
    {"spleen-8x16.otf", testing::kSpleen8x16},      {"spleen-6x12.otf", testing::kSpleen6x12},
    {"misaki_gothic.ttf", testing::kMisakiGothic},  {"unifont_sample.ttf", testing::kUnifontSample},
    {"ProggyTiny.ttf", testing::kProggyTiny},       {"AtariSmall.ttf", testing::kAtariSmall},
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// One traced run over every pixel font in a cell under a rule: each font's
// trace line by name.
std::map<std::string, std::string> TracedRun(const std::string& cell, const std::string& rule,
                                             std::string& err) {
  TempDir here;
  fs::create_directories(here.path() / "fonts");
  for (const auto& [name, source] : kPixelFonts) {
    fs::copy_file(source, here.path() / "fonts" / name);
  }
  const ProgramRun run = RunCellfont({"--fonts", "fonts", "--output", "out", "--include", "*",
                                      "--cell", cell, "--select", rule, "-v", "-j", "2"},
                                     here.path());
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  std::map<std::string, std::string> traces;
  for (const std::string& line : Lines(run.err)) {
    const size_t colon = line.find(": ");
    if (colon != std::string::npos && kPixelFonts.count(line.substr(0, colon)) > 0) {
      traces[line.substr(0, colon)] = line.substr(colon + 2);
    } else {
      err += line + "\n";
    }
  }
  return traces;
}

// What a trace line says of the font: the verdict between "-> " and "; maps".
std::string VerdictOf(const std::string& trace) {
  const size_t start = trace.find("-> ");
  const size_t end = trace.rfind("; maps ");
  return start == std::string::npos ? trace : trace.substr(start + 3, end - start - 3);
}

// The sizes a trace line measured.
std::vector<int> SizesOf(const std::string& trace) {
  std::vector<int> sizes;
  std::istringstream words(trace.substr(0, trace.find("-> ")));
  for (std::string word; words >> word;) sizes.push_back(std::stoi(word));  // "12:5,11/0*"
  return sizes;
}

struct PixelCase {
  std::string cell;
  std::string font;
  std::string crispest;   // the verdict under --select crispest, or how it starts
  std::string specified;  // under the default rule, as before there was a choice
};

// The strikes and design grids: Terminus 6x12 to 16x32 (strikes of 12, 14,
// 16, 18, ... in the .otb and the TTF); Spleen 8x16 and 6x12 (drawn at 16 and
// 12 px); Misaki (an 8 px strike); Unifont (a 16 px strike); ProggyTiny (16 px
// to the em). Where a native size cannot fit the cell, or is not among the
// cell's sizes, the font has no result; a size twice the native one with as
// little fringe wins a tie, as for Misaki and AtariSmall (drawn at 8 px, whose
// auto-hinted 8 px leaves fringe and reaches the 9th row) in 16 x 16 cells.
const PixelCase kPixelCases[] = {
    {"8x8", "terminus-normal.otb",
     "no result: loads at none of the sizes 6-9 as asked (no such strike)",
     "strikes at 12, 14, 16, 18, 20, 22, 24, 28 and 32 px only; measured with the built-in font "
     "at 6-9 px; no result: no size fits"},
    {"8x8", "unifont_sample.ttf",
     "no result: loads at none of the sizes 6-9 as asked (no such strike)",
     "strikes at 16 px only; measured with the built-in font at 6-9 px; no result: no size fits"},
    {"8x8", "misaki_gothic.ttf", "best size 8", "best size 7"},
    {"8x8", "spleen-8x16.otf", "no result: best size 7 has 561", "no result: best size 7 has 561"},
    {"8x8", "ProggyTiny.ttf", "no result: best size 6 has 640", "no result: best size 6 has 640"},
    {"8x16", "terminus-normal.otb", "best size 16", "best size 12"},
    {"8x16", "TerminusTTF-4.46.0.ttf", "best size 14", "best size 12"},
    {"8x16", "spleen-8x16.otf", "best size 16", "best size 15"},
    {"8x16", "spleen-6x12.otf", "best size 12", "best size 12"},
    {"8x16", "unifont_sample.ttf",
     "no result: no size fits the 8x16 cell: U+007F is 16 px wide at 16 px (and 33 more)",
     "strikes at 16 px only; measured with the built-in font at 12-15 px; best size 12"},
    {"8x16", "misaki_gothic.ttf",
     "no result: no size fits the 8x16 cell: U+00A7 '\xC2\xA7' is 9 px wide at 12 px",
     "no result: no size fits the 8x16 cell: U+00A7 '\xC2\xA7' is 9 px wide at 12 px"},
    {"8x16", "ProggyTiny.ttf", "best size 16", "best size 15"},
    {"8x16", "AtariSmall.ttf", "best size 16", "best size 16"},
    {"16x16", "terminus-normal.otb", "best size 16", "best size 12"},
    {"16x16", "TerminusTTF-4.46.0.ttf", "best size 14", "best size 12"},
    {"16x16", "spleen-8x16.otf", "best size 16", "best size 15"},
    {"16x16", "spleen-6x12.otf", "best size 12", "best size 12"},
    {"16x16", "unifont_sample.ttf", "best size 16",
     "strikes at 16 px only; measured with the built-in font at 12-15 px; best size 12"},
    {"16x16", "misaki_gothic.ttf", "best size 16", "best size 15"},
    {"16x16", "ProggyTiny.ttf", "best size 16", "best size 15"},
    {"16x16", "AtariSmall.ttf", "best size 16", "best size 16"},
};

// Every pixel font in each cell: crispest gives its native size and never
// measures a size the font does not load at as asked; the default rule gives
// what it always gave.
TEST(PixelFonts, CrispestGivesEachFontItsNativeSizeAndTheDefaultStaysAsItWas) {
  for (const std::string cell : {"8x8", "8x16", "16x16"}) {
    SCOPED_TRACE(cell);
    std::string crispErr, specifiedErr;
    const auto crisp = TracedRun(cell, "crispest", crispErr);
    const auto specified = TracedRun(cell, "specified", specifiedErr);
    EXPECT_EQ(crispErr, "") << "no built-in font, no other line";
    for (const PixelCase& c : kPixelCases) {
      if (c.cell != cell) continue;
      SCOPED_TRACE(c.font);
      ASSERT_EQ(crisp.count(c.font), 1u);
      ASSERT_EQ(specified.count(c.font), 1u);
      EXPECT_TRUE(VerdictOf(crisp.at(c.font)).starts_with(c.crispest)) << crisp.at(c.font);
      EXPECT_TRUE(VerdictOf(specified.at(c.font)).starts_with(c.specified)) << specified.at(c.font);
    }
    // The bitmap fonts are measured at their strikes alone.
    const std::vector<int> otbSizes = SizesOf(crisp.at("terminus-normal.otb"));
    for (const int size : otbSizes) EXPECT_EQ(size % 2, 0) << "no strike of " << size;
    for (const int size : SizesOf(crisp.at("unifont_sample.ttf"))) EXPECT_EQ(size, 16);
  }
}

// ---------------------------------------------------------------- advances

// FreeType's horizontal advance of `code` in `font` at `size` pixels, rounded.
int FreeTypeAdvance(const std::string& font, int size, FT_ULong code) {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  int advance = -1;
  if (FT_Init_FreeType(&library) == 0 && FT_New_Face(library, font.c_str(), 0, &face) == 0 &&
      FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size)) == 0 &&
      FT_Load_Char(face, code, FT_LOAD_FORCE_AUTOHINT) == 0) {
    advance = static_cast<int>((face->glyph->advance.x + 32) >> 6);
  }
  if (face != nullptr) FT_Done_Face(face);
  if (library != nullptr) FT_Done_FreeType(library);
  return advance;
}

// The value after " key=" on the first line of `text` that starts with `start`.
int FieldOf(const std::string& text, const std::string& start, const std::string& key) {
  for (const std::string& line : Lines(text)) {
    if (!line.starts_with(start)) continue;
    const size_t at = line.find(" " + key + "=");
    if (at != std::string::npos) return std::stoi(line.substr(at + key.size() + 2));
  }
  return -1;
}

// The xAdvance of U+XXXX in a GFX header: the fourth figure of its glyph line.
int GfxAdvance(const std::string& header, const std::string& codeName) {
  for (const std::string& line : Lines(header)) {
    if (line.find("// " + codeName) == std::string::npos) continue;
    int offset, width, height, advance;
    if (std::sscanf(line.c_str(), " { %d, %d, %d, %d,", &offset, &width, &height, &advance) == 4) {
      return advance;
    }
  }
  return -1;
}

// The advance of `code` in a BDF or PCF font as FreeType reads it.
int FreeTypeFileAdvance(const fs::path& file, int code, int cellWidth, int cellHeight) {
  const testing::FreeTypeBitmapFont font =
      testing::ReadWithFreeType(file, cellWidth, cellHeight, cellHeight - 1);
  EXPECT_EQ(font.error, "") << file;
  const auto glyph = font.glyphs.find(static_cast<uint32_t>(code));
  return glyph == font.glyphs.end() ? -1 : glyph->second.advance;
}

struct SpaceRun {
  TempDir here;
  ProgramRun run;
  fs::path Out() const { return here.path() / "out"; }
};

// An 8 x 8 run with every export, the fringe limit raised so that the fonts
// whose best sizes have fringe give results too.
void RunEveryExport(SpaceRun& run, const std::vector<std::string>& options) {
  fs::create_directories(run.here.path() / "fonts");
  for (const char* name : {"misaki_gothic.ttf", "ProggyTiny.ttf", "AtariSmall.ttf"}) {
    fs::copy_file(kPixelFonts.at(name), run.here.path() / "fonts" / name);
  }
  std::vector<std::string> args = {"--fonts", "fonts",        "--output", "out",
                                   "--cell",  "8x8",          "--fnt",    "--bdf",
                                   "--gfx",   "--max-fringe", "5000",     "--preview"};
  args.insert(args.end(), options.begin(), options.end());
  run.run = RunCellfont(args, run.here.path());
  ASSERT_EQ(run.run.exitStatus, 0) << run.run.err;
}

// The stems of a run's results and the source of each.
std::map<std::string, std::string> ResultStems(const fs::path& out) {
  std::map<std::string, std::string> stems;
  for (const std::string& name : testing::FolderEntries(out)) {
    if (!name.ends_with(".png")) continue;
    const std::string stem = name.substr(0, name.size() - 4);
    for (const auto& [font, source] : kPixelFonts) {
      std::string base = font.substr(0, font.rfind('.'));
      for (char& c : base) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (stem.ends_with("_" + base)) stems[stem] = source;  // result names are lower case
    }
  }
  return stems;
}

// In an 8 x 8 run the space advances in the .fnt, the BDF and the GFX header
// by FreeType's advance of the font at its best size, not by one pixel; the
// width file keeps its figure.
TEST(PixelFonts, TheSpaceAdvancesByTheFontsOwnAdvanceInEveryExport) {
  SpaceRun run;
  RunEveryExport(run, {});
  const auto stems = ResultStems(run.Out());
  ASSERT_EQ(stems.size(), 3u) << run.run.out;
  for (const auto& [stem, source] : stems) {
    SCOPED_TRACE(stem);
    const std::string fnt = ReadFile(run.Out() / (stem + ".fnt"));
    const int size = FieldOf(fnt, "info ", "size");
    const int expected = std::max(1, FreeTypeAdvance(source, size, ' '));
    EXPECT_GT(expected, 1) << "a space of one pixel proves nothing";
    EXPECT_EQ(FieldOf(fnt, "char id=32 ", "xadvance"), expected);
    EXPECT_EQ(FreeTypeFileAdvance(run.Out() / (stem + ".bdf"), ' ', 8, 8), expected);
    EXPECT_EQ(GfxAdvance(ReadFile(run.Out() / (stem + ".h")), "U+0020"), expected);
    // The preview's sample sets its words apart by the same advance.
    const std::string page = ReadFile(run.Out() / "index.html");
    const size_t font = page.find("{\"file\":\"" + fs::path(source).filename().string() + "\"");
    const size_t advances = page.find("\"advances\":[", font);
    ASSERT_NE(advances, std::string::npos);
    EXPECT_EQ(std::stoi(page.substr(advances + 12)), expected);
    // The width file keeps the space's width from the reach: 2/5 of the
    // report line's furthest ink column, truncated.
    const std::string file = fs::path(source).filename().string();
    const size_t report = run.run.out.find(file + " Best ");
    ASSERT_NE(report, std::string::npos) << run.run.out;
    const int reach = std::stoi(run.run.out.substr(report + file.size() + 6));
    EXPECT_EQ(std::stoi(ReadFile(run.Out() / (stem + ".txt"))), 2 * reach / 5);
  }
}

// --advance cell: every glyph advances by the cell's width in every export,
// and the BDF is a character-cell font to bdftopcf and to FreeType.
TEST(PixelFonts, AdvanceCellMakesACharacterCellFontOfEveryExport) {
  SpaceRun run;
  RunEveryExport(run, {"--advance", "cell"});
  const auto stems = ResultStems(run.Out());
  ASSERT_EQ(stems.size(), 3u) << run.run.out;
  FT_Library library = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  for (const auto& [stem, source] : stems) {
    SCOPED_TRACE(stem);
    const std::string fnt = ReadFile(run.Out() / (stem + ".fnt"));
    std::set<int> fntAdvances;
    for (const std::string& line : Lines(fnt)) {
      if (line.starts_with("char ")) fntAdvances.insert(FieldOf(line, "char ", "xadvance"));
    }
    EXPECT_EQ(fntAdvances, std::set<int>{8});
    const std::string header = ReadFile(run.Out() / (stem + ".h"));
    EXPECT_EQ(GfxAdvance(header, "U+0020"), 8);
    EXPECT_EQ(GfxAdvance(header, "U+0069"), 8);
    const std::string bdf = (run.Out() / (stem + ".bdf")).string();
    EXPECT_NE(ReadFile(bdf).find("\nSPACING \"C\"\n"), std::string::npos);
    const ProgramRun pcf =
        testing::RunShell("bdftopcf -o font.pcf " + testing::Quoted(bdf), run.here.path());
    ASSERT_EQ(pcf.exitStatus, 0) << pcf.err;
    for (const fs::path& file : {fs::path(bdf), run.here.path() / "font.pcf"}) {
      SCOPED_TRACE(file.filename().string());
      FT_Face face = nullptr;
      ASSERT_EQ(FT_New_Face(library, file.c_str(), 0, &face), 0);
      EXPECT_TRUE(FT_IS_FIXED_WIDTH(face)) << "a character-cell font";
      BDF_PropertyRec spacing;
      ASSERT_EQ(FT_Get_BDF_Property(face, "SPACING", &spacing), 0);
      EXPECT_STREQ(spacing.u.atom, "C");
      FT_Done_Face(face);
      for (const int code : {' ', 'i', 'M'}) {
        EXPECT_EQ(FreeTypeFileAdvance(file, code, 8, 8), 8) << code;
      }
    }
    fs::remove(run.here.path() / "font.pcf");
  }
  FT_Done_FreeType(library);
}

}  // namespace
}  // namespace cellfont
