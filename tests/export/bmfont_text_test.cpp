/*
 * Checks the text form of the BMFont descriptor, mostly by parsing it back. Descriptor builds the
 * text from a font result, SplitLines and ReadLine turn it into tagged key=value lines, and Tagged
 * and CharLines pick out the ones a test wants. The tests go from awkward file names, through the
 * place and advance of each cell and the line metrics, to a golden atlas whose pixels are measured
 * against the advances. The results are made up except for that last one, which is put together
 * from golden files.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "export/bmfont.h"
#include "support/case_name.h"
#include "support/made_up_result.h"
#include "support/png_reader.h"
#include "support/test_support.h"

namespace cellfont {
namespace {

using testing::DecodedPng;
using testing::DecodePng;
using testing::GoldenPath;
using testing::ReadFile;

// One descriptor line read as engines read it: the tag, then key=value pairs
// where a value starting with '"' ends at the next '"' and any other value at
// the next space.
struct Line {
  std::string tag;
  std::map<std::string, std::string> values;

  // A missing key makes at() throw, which fails the test instead of reading as 0. stoi takes the
  // leading number and ignores the rest, so a list such as "0,0,0,0" would come back as 0.
  int Int(const std::string& key) const { return std::stoi(values.at(key)); }
};

Line ReadLine(const std::string& text) {
  Line line;
  // A line with no space leaves i at npos: the whole text becomes the tag and the loop below does
  // not run.
  size_t i = text.find(' ');
  line.tag = text.substr(0, i);
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    const size_t equals = text.find('=', i);
    if (equals == std::string::npos) break;
    const std::string key = text.substr(i, equals - i);
    size_t end = 0;
    // In page id=0 file="a b.png" the value of id runs from index 8 to the space at 9. The value
    // of file has a quote at index 15, so it runs from 16 to the next quote and keeps its space.
    if (text[equals + 1] == '"') {
      end = text.find('"', equals + 2);
      EXPECT_NE(end, std::string::npos) << "unterminated quote in: " << text;
      line.values[key] = text.substr(equals + 2, end - equals - 2);
      // Steps past the closing quote, which would otherwise become part of the next key.
      ++end;
    } else {
      // The last value on a line has no space after it; min turns that npos into the end of the
      // text.
      end = std::min(text.find(' ', equals + 1), text.size());
      line.values[key] = text.substr(equals + 1, end - equals - 1);
    }
    i = end;
  }
  return line;
}

std::vector<std::string> SplitLines(const std::string& text) {
  EXPECT_EQ(text.find('\r'), std::string::npos) << "lines end in LF alone";
  EXPECT_TRUE(!text.empty() && text.back() == '\n') << "the last line ends too";
  std::vector<std::string> lines;
  std::istringstream stream(text);
  // getline drops the LF and gives no empty line after the last one, so the number of lines equals
  // the number of LFs.
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

std::vector<Line> ReadDescriptor(const std::string& text) {
  std::vector<Line> lines;
  for (const std::string& line : SplitLines(text)) lines.push_back(ReadLine(line));
  return lines;
}

// Gives the first line with the tag as a reference into the vector, so the vector must outlive its
// use.
const Line& Tagged(const std::vector<Line>& lines, const std::string& tag) {
  for (const Line& line : lines) {
    if (line.tag == tag) return line;
  }
  ADD_FAILURE() << "no " << tag << " line";
  // ADD_FAILURE does not stop the test, so the caller still needs a valid reference; static keeps
  // the empty line alive after the return. Looking up a key in it then throws.
  static const Line kNone;
  return kNone;
}

std::vector<Line> CharLines(const std::vector<Line>& lines) {
  std::vector<Line> chars;
  for (const Line& line : lines) {
    if (line.tag == "char") chars.push_back(line);
  }
  return chars;
}

const Geometry kGeometry = Geometry::Default();
constexpr int kAtlasSide = 192;

using testing::InkInCell;

// The made-up result, its 'H' with ink on rows 2 to 9, its 'g' reaching row
// 11, an 'A' 0 and a 'B' 16 pixels wide.
FontResult MadeUpResult(const std::string& file) {
  FontResult result = testing::MadeUpResult(file);
  result.widths[kGeometry.IndexOf('A')] = 0;
  result.widths[kGeometry.IndexOf('B')] = 16;
  InkInCell(*result.atlas, 'g', 2, 11);
  return result;
}

bool Text(const FontResult& result, const std::string& png, std::string& text, std::string& error) {
  return BmFontDescriptor(BmFontForm::kText, result, kGeometry, AdvanceRule::kInk, png, text,
                          error);
}

std::string Descriptor(const FontResult& result, const std::string& png) {
  std::string text;
  std::string error;
  EXPECT_TRUE(Text(result, png, text, error)) << error;
  EXPECT_EQ(error, "");
  return text;
}

// ---------------------------------------------------------------- names

struct NameCase {
  std::string file;
  std::string png;
  std::string face;       // as read back
  std::string pageValue;  // as written after "file="; empty when no descriptor can name it
};

class BmFontNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(BmFontNameTest, ReadsBackTheExactAtlasNameOrRefuses) {
  const NameCase& name = GetParam();
  const FontResult result = MadeUpResult(name.file);
  std::string text;
  std::string error;
  const bool written = Text(result, name.png, text, error);
  // An empty pageValue marks a name that must be refused, with a message saying why.
  if (name.pageValue.empty()) {
    EXPECT_FALSE(written) << text;
    EXPECT_NE(error, "");
    return;
  }
  ASSERT_TRUE(written) << error;
  const std::vector<std::string> lines = SplitLines(text);
  ASSERT_GE(lines.size(), 3u);
  // The raw line shows whether the name was quoted, which the parsed value below no longer tells.
  EXPECT_EQ(lines[2], "page id=0 file=" + name.pageValue);

  const std::vector<Line> read = ReadDescriptor(text);
  EXPECT_EQ(Tagged(read, "page").values.at("file"), name.png);
  EXPECT_EQ(Tagged(read, "info").values.at("face"), name.face);
  EXPECT_EQ(Tagged(read, "info").Int("size"), 15) << "the face must not swallow what follows";
}

// Face and atlas name follow different rules. The face loses its last extension, in either case,
// and takes ' for a double quote and ? for a tab. The atlas name must read back byte for byte, so
// it is quoted unless it holds a double quote itself: quo"te has no space and goes unquoted, say
// "hi" holds both and is refused, and a name starting with a quote is refused because an unquoted
// value cannot begin with one.
INSTANTIATE_TEST_SUITE_P(
    Names, BmFontNameTest,
    ::testing::Values(
        NameCase{"ProggyTiny.ttf", "175_proggytiny.png", "ProggyTiny", "\"175_proggytiny.png\""},
        NameCase{"Proggy Tiny.TTF", "175_proggy tiny.png", "Proggy Tiny",
                 "\"175_proggy tiny.png\""},
        NameCase{"quo\"te.ttf", "175_quo\"te.png", "quo'te", "175_quo\"te.png"},
        NameCase{"a=b size=99.ttf", "175_a=b size=99.png", "a=b size=99",
                 "\"175_a=b size=99.png\""},
        NameCase{"<img src=x onerror=alert(1)>.ttf", "175_<img src=x onerror=alert(1)>.png",
                 "<img src=x onerror=alert(1)>", "\"175_<img src=x onerror=alert(1)>.png\""},
        NameCase{"tab\there.ttf.ttf", "175_tab\there.png", "tab?here.ttf", "\"175_tab\there.png\""},
        NameCase{"\xC3\x84rger.ttf", "175_\xC3\xA4rger.png", "\xC3\x84rger",
                 "\"175_\xC3\xA4rger.png\""},
        // The face is text: a byte that is not UTF-8 becomes '?'; the atlas keeps its bytes.
        NameCase{"bad\xFF\xC3.ttf", "175_bad\xFF\xC3.png", "bad??", "\"175_bad\xFF\xC3.png\""},
        // A quoted name ends at its '"', an unquoted one at its space: neither form holds both.
        NameCase{"say \"hi\".ttf", "175_say \"hi\".png", "", ""},
        NameCase{"x.ttf", "\"x.png", "", ""},
        NameCase{"line\nbreak.ttf", "175_line\nbreak.png", "", ""},
        NameCase{"cr\r.ttf", "175_cr\r.png", "", ""}),
    [](const auto& info) { return testing::CaseName(info.index, info.param.file); });

// ---------------------------------------------------------------- layout

TEST(BmFontTest, ListsEveryCellAtItsPlaceWithWidthPlusOneAsAdvance) {
  const FontResult result = MadeUpResult("Made Up.ttf");
  const std::vector<Line> lines = ReadDescriptor(Descriptor(result, "42_made up.png"));
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0].tag, "info");
  EXPECT_EQ(lines[1].tag, "common");
  EXPECT_EQ(lines[2].tag, "page");
  EXPECT_EQ(lines[3].tag, "chars");
  EXPECT_EQ(lines[3].Int("count"), 144);

  const std::vector<Line> chars = CharLines(lines);
  ASSERT_EQ(chars.size(), 144u);
  EXPECT_EQ(lines.size(), 4u + 144u);
  // The 144 codes fill a 12 by 12 grid of 16-pixel cells, hence the 192-pixel atlas. 'B' is cell
  // 34, in column 10 of row 2, so its x is 160 and its y is 32.
  for (int code = 32; code <= 175; ++code) {
    const Line& c = chars[code - 32];
    SCOPED_TRACE("code " + std::to_string(code));
    EXPECT_EQ(c.Int("id"), code);
    EXPECT_EQ(c.Int("x"), 16 * ((code - 32) % 12));
    EXPECT_EQ(c.Int("y"), 16 * ((code - 32) / 12));
    EXPECT_EQ(c.Int("width"), 16);
    EXPECT_EQ(c.Int("height"), 16);
    EXPECT_EQ(c.Int("xoffset"), 0);
    EXPECT_EQ(c.Int("yoffset"), 0);
    EXPECT_EQ(c.Int("xadvance"), result.WidthOf(kGeometry, code) + 1);
    EXPECT_EQ(c.Int("page"), 0);
    EXPECT_EQ(c.Int("chnl"), 15);
  }
  // No ink still advances; the widest cell advances past itself.
  EXPECT_EQ(chars['A' - 32].Int("xadvance"), 1);
  EXPECT_EQ(chars['B' - 32].Int("xadvance"), 17);
  EXPECT_EQ(chars[175 - 32].Int("x"), 176);
  EXPECT_EQ(chars[175 - 32].Int("y"), 176);
}

TEST(BmFontTest, FillsInfoAndCommonFromTheBestSize) {
  const std::string text = Descriptor(MadeUpResult("Made Up.ttf"), "42_made up.png");
  const std::vector<std::string> lines = SplitLines(text);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0],
            "info face=\"Made Up\" size=15 bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 "
            "smooth=0 aa=1 padding=0,0,0,0 spacing=0,0");
  // Ink rows 0..11 plus a row of spacing; the base under the 'H', not under the 'g'.
  EXPECT_EQ(lines[1], "common lineHeight=13 base=10 scaleW=192 scaleH=192 pages=1 packed=0");
  // Four lines come before the characters and the codes start at 32, so 'B' is at index 4 + 66 -
  // 32 = 38.
  EXPECT_EQ(lines[4 + 'B' - 32],
            "char id=66 x=160 y=32 width=16 height=16 xoffset=0 yoffset=0 xadvance=17 page=0 "
            "chnl=15");
}

TEST(BmFontTest, BaseFallsBackToTheInkDepthWithoutAnH) {
  FontResult result = MadeUpResult("NoH.ttf");
  // A new pixmap takes away the ink of the 'H', so the base has to come from bestMaxInkY: 6 + 1 =
  // 7, with the line height at 6 + 2 = 8.
  result.atlas = std::make_shared<TPixmap>(kAtlasSide, kAtlasSide, PF_RGBA8888);
  result.bestMaxInkY = 6;
  const std::vector<Line> lines = ReadDescriptor(Descriptor(result, "42_noh.png"));
  EXPECT_EQ(Tagged(lines, "common").Int("base"), 7);
  EXPECT_EQ(Tagged(lines, "common").Int("lineHeight"), 8);
}

// ---------------------------------------------------------------- a real result

std::shared_ptr<TPixmap> AtlasFromPng(const DecodedPng& png) {
  auto atlas = std::make_shared<TPixmap>(static_cast<int>(png.width), static_cast<int>(png.height),
                                         PF_RGBA8888);
  for (uint32_t y = 0; y < png.height; ++y) {
    for (uint32_t x = 0; x < png.width; ++x) {
      const uint8_t* p = &png.rows[y][4 * x];
      // The PNG row holds red, green, blue, alpha; the pixel wants alpha in the top byte, so 1, 2,
      // 3, 255 becomes 0xFF010203. The cast comes before the shift because a plain byte is
      // promoted to int, where an alpha of 128 or more shifted by 24 does not fit.
      atlas->WritePixel(
          static_cast<int>(x), static_cast<int>(y),
          (uint32_t{p[3]} << 24) | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2]);
    }
  }
  return atlas;
}

std::vector<int> WidthsFromLine(const std::string& line) {
  std::vector<int> widths;
  std::istringstream stream(line);
  // stoi ignores a line end after the last number, while an empty field makes it throw.
  for (std::string field; std::getline(stream, field, ',');) widths.push_back(std::stoi(field));
  return widths;
}

// Set with the descriptor, each glyph's ink ends one pixel before the next pen
// position: exactly the width table's widths, with one pixel between glyphs.
TEST(BmFontTest, GoldenProggyInkEndsOnePixelBeforeEachAdvance) {
  const DecodedPng png = DecodePng(GoldenPath("175_proggytiny.png"));
  ASSERT_TRUE(png.read);
  // AtlasFromPng steps four bytes per pixel, so another colour type would be misread.
  ASSERT_EQ(png.colorType, 6);  // 8-bit RGBA
  FontResult result;
  result.file = "ProggyTiny.ttf";
  result.bestSize = 15;
  result.bestMaxInkX = 5;
  // The deepest ink row decides the line height checked at the end: 9 + 2 = 11.
  result.bestMaxInkY = 9;
  result.bestGrayCount = 175;
  result.widths = WidthsFromLine(ReadFile(GoldenPath("175_proggytiny.txt")));
  result.atlas = AtlasFromPng(png);

  const std::vector<Line> lines = ReadDescriptor(Descriptor(result, "175_proggytiny.png"));
  int inkedCharacters = 0;
  for (const Line& c : CharLines(lines)) {
    const int code = c.Int("id");
    // Starting at -1 lets blank cells follow the same rule as inked ones: -1 + 2 = 1, the advance
    // for width 0. Ink ending in column 5 gives 7, which is a width of 6 and one pixel of spacing.
    int inkRight = -1;
    for (int y = 0; y < c.Int("height"); ++y) {
      for (int x = 0; x < c.Int("width"); ++x) {
        if (result.atlas->ReadPixel(c.Int("x") + x, c.Int("y") + y) != 0) {
          inkRight = std::max(inkRight, x);
        }
      }
    }
    // The space has a width but no ink, so the check below, which would ask for an advance of 1,
    // cannot apply to it.
    if (code == ' ') {
      EXPECT_EQ(inkRight, -1);
      EXPECT_EQ(c.Int("xadvance"), 2 + 1) << "the space's width comes from the reach 5";
      continue;
    }
    EXPECT_EQ(inkRight + 2, c.Int("xadvance")) << "code " << code;
    inkedCharacters += inkRight >= 0;
  }
  // Blank cells can satisfy the check above too, so this makes sure that enough glyphs were really
  // measured.
  EXPECT_GT(inkedCharacters, 100);
  EXPECT_EQ(Tagged(lines, "common").Int("lineHeight"), 11);
  // ProggyTiny's capitals stand on row 7 of their cells.
  EXPECT_EQ(Tagged(lines, "common").Int("base"), 8);
}

}  // namespace
}  // namespace cellfont
