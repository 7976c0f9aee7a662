#include "export/bdf.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "batch/result_files.h"
#include "batch/result_names.h"
#include "export/cell_metrics.h"
#include "text/hex.h"
#include "text/utf8.h"

namespace cellfont {
namespace {

// At 72 dots per inch a point is a pixel, so the point size is the pixel size.
constexpr int kResolution = 72;
constexpr int kDefaultCharProbe = '?';
// The longest FONT name (an XLFD) that FreeType opens; with it, every line of
// the font stays within what Debian's converters read.
constexpr size_t kMaxXlfdLength = 254;

bool FitsXlfdField(char32_t codePoint) {
  constexpr std::string_view kReserved = "-?*,\"";
  return codePoint >= 0x20 && codePoint <= 0x7E &&
         kReserved.find(static_cast<char>(codePoint)) == std::string_view::npos;
}

std::string FamilyField(const FontResult& result) {
  return XlfdField(result.familyName.empty() ? BaseName(SplitListedPath(result.file).name)
                                             : result.familyName);
}

// The advance of each exported glyph, in the order of `glyphs`.
std::vector<int> Advances(const FontResult& result, const Geometry& geometry, AdvanceRule advance,
                          const std::vector<int>& glyphs) {
  std::vector<int> advances;
  for (const int index : glyphs) advances.push_back(Advance(result, geometry, advance, index));
  return advances;
}

bool AllEqual(const std::vector<int>& values) {
  return std::adjacent_find(values.begin(), values.end(), std::not_equal_to<>()) == values.end();
}

// Every glyph's box is the whole cell, so the font's typical glyph is a cell
// wide; the console's converter takes its glyph width from this figure.
int AverageWidth(const Geometry& geometry) { return 10 * geometry.cellWidth; }

// The character shown for a code the font lacks: '?' where it is a glyph of
// the font, otherwise its first glyph (the first character when it has none).
int DefaultChar(const Geometry& geometry, const std::vector<int>& glyphs) {
  const int probe = geometry.IndexOf(kDefaultCharProbe);
  if (std::find(glyphs.begin(), glyphs.end(), probe) != glyphs.end()) return kDefaultCharProbe;
  return glyphs.empty() ? geometry.codes.front() : geometry.codes[glyphs.front()];
}

std::string Quoted(const std::string& value) { return "\"" + value + "\""; }

struct FontLines {
  const FontResult& result;
  const Geometry& geometry;
  std::string text;

  void Line(const std::string& line) {
    text += line;
    text += '\n';
  }
};

// The properties block: each "NAME value", counted in its opening line.
class Properties {
 public:
  void Add(const std::string& name, const std::string& value) {
    lines_.push_back(name + " " + value);
  }
  void Add(const std::string& name, int value) { Add(name, std::to_string(value)); }
  void AppendTo(FontLines& font) const {
    font.Line("STARTPROPERTIES " + std::to_string(lines_.size()));
    for (const std::string& line : lines_) font.Line(line);
    font.Line("ENDPROPERTIES");
  }

 private:
  std::vector<std::string> lines_;
};

// The box of every glyph and of the font: the cell, its left edge `penOffset`
// columns right of the pen (CellLeftFromPen) and its bottom `descent` rows below the baseline.
std::string CellBox(const Geometry& geometry, int penOffset, int descent) {
  return std::to_string(geometry.cellWidth) + " " + std::to_string(geometry.cellHeight) + " " +
         std::to_string(penOffset) + " " + std::to_string(-descent);
}

// The XLFD's fields before the family and after it.
struct XlfdFrame {
  std::string before;
  std::string after;
};

XlfdFrame Xlfd(const Geometry& geometry, int pixelSize, char spacing) {
  return {"-misc-", "-Medium-R-Normal-" + geometry.CellText() + "-" + std::to_string(pixelSize) +
                        "-" + std::to_string(10 * pixelSize) + "-" + std::to_string(kResolution) +
                        "-" + std::to_string(kResolution) + "-" + spacing + "-" +
                        std::to_string(AverageWidth(geometry)) + "-ISO10646-1"};
}

std::string BitmapRow(const FontResult& result, const Geometry& geometry, int index, int y) {
  const int bytes = (geometry.cellWidth + 7) / 8;
  std::string row;
  for (int byte = 0; byte < bytes; ++byte) {
    unsigned bits = 0;
    for (int bit = 0; bit < 8; ++bit) {
      const int x = 8 * byte + bit;
      if (x < geometry.cellWidth && IsAtlasInk(result, geometry, index, x, y)) bits |= 0x80u >> bit;
    }
    row += Hex(bits, 2);
  }
  return row;
}

void AppendGlyph(FontLines& font, int index, int advance, int cellLeft, int descent) {
  const int code = font.geometry.codes[index];
  // The scalable width in thousandths of the point size, which is the pixel size here.
  const int scalable = (advance * 1000 + font.result.bestSize / 2) / font.result.bestSize;
  font.Line("STARTCHAR uni" + Hex(static_cast<unsigned>(code), code > 0xFFFF ? 6 : 4));
  font.Line("ENCODING " + std::to_string(code));
  font.Line("SWIDTH " + std::to_string(scalable) + " 0");
  font.Line("DWIDTH " + std::to_string(advance) + " 0");
  font.Line("BBX " + CellBox(font.geometry, cellLeft, descent));
  font.Line("BITMAP");
  for (int y = 0; y < font.geometry.cellHeight; ++y) {
    font.Line(BitmapRow(font.result, font.geometry, index, y));
  }
  font.Line("ENDCHAR");
}

// What the header and the properties say of the whole font.
struct FontFacts {
  std::string family;  // one XLFD field
  char spacing = 'P';
  int ascent = 0;           // rows of the cell above the baseline
  int descent = 0;          // rows below it
  int cellLeft = 0;         // the cells' left edge from the pen (CellLeftFromPen)
  std::vector<int> glyphs;  // the indexes of the characters written (ExportedGlyphs)
};

Properties FontProperties(const FontResult& result, const Geometry& geometry,
                          const FontFacts& facts) {
  Properties properties;
  properties.Add("FOUNDRY", Quoted("misc"));
  properties.Add("FAMILY_NAME", Quoted(facts.family));
  properties.Add("WEIGHT_NAME", Quoted("Medium"));
  properties.Add("SLANT", Quoted("R"));
  properties.Add("SETWIDTH_NAME", Quoted("Normal"));
  properties.Add("ADD_STYLE_NAME", Quoted(geometry.CellText()));
  properties.Add("PIXEL_SIZE", result.bestSize);
  properties.Add("POINT_SIZE", 10 * result.bestSize);
  properties.Add("RESOLUTION_X", kResolution);
  properties.Add("RESOLUTION_Y", kResolution);
  properties.Add("SPACING", Quoted(std::string(1, facts.spacing)));
  properties.Add("AVERAGE_WIDTH", AverageWidth(geometry));
  properties.Add("CHARSET_REGISTRY", Quoted("ISO10646"));
  properties.Add("CHARSET_ENCODING", Quoted("1"));
  properties.Add("FONT_ASCENT", facts.ascent);
  properties.Add("FONT_DESCENT", facts.descent);
  properties.Add("DEFAULT_CHAR", DefaultChar(geometry, facts.glyphs));
  return properties;
}

}  // namespace

std::string XlfdField(std::string_view name) {
  std::string field;
  while (!name.empty()) {
    const std::optional<Utf8Char> next = DecodeUtf8(name);
    field += next && FitsXlfdField(next->codePoint) ? static_cast<char>(next->codePoint) : '_';
    name.remove_prefix(next ? next->length : 1);
  }
  return field;
}

std::string BdfText(const FontResult& result, const Geometry& geometry, AdvanceRule advance) {
  const std::vector<int> glyphs = ExportedGlyphs(result, geometry);
  const std::vector<int> advances = Advances(result, geometry, advance, glyphs);
  const int ascent = Baseline(result, geometry);
  FontFacts facts{.family = FamilyField(result),
                  .spacing = AllEqual(advances) ? 'C' : 'P',
                  .ascent = ascent,
                  .descent = geometry.cellHeight - ascent,
                  .cellLeft = CellLeftFromPen(result, advance),
                  .glyphs = glyphs};
  const XlfdFrame xlfd = Xlfd(geometry, result.bestSize, facts.spacing);
  // A family too long for the name is cut (it is ASCII: XlfdField), the same in FAMILY_NAME.
  facts.family.resize(
      std::min(facts.family.size(), kMaxXlfdLength - xlfd.before.size() - xlfd.after.size()));
  FontLines font{result, geometry, {}};
  font.Line("STARTFONT 2.1");
  font.Line("FONT " + xlfd.before + facts.family + xlfd.after);
  font.Line("SIZE " + std::to_string(result.bestSize) + " " + std::to_string(kResolution) + " " +
            std::to_string(kResolution));
  font.Line("FONTBOUNDINGBOX " + CellBox(geometry, facts.cellLeft, facts.descent));
  FontProperties(result, geometry, facts).AppendTo(font);
  font.Line("CHARS " + std::to_string(glyphs.size()));
  for (size_t glyph = 0; glyph < glyphs.size(); ++glyph) {
    AppendGlyph(font, glyphs[glyph], advances[glyph], facts.cellLeft, facts.descent);
  }
  font.Line("ENDFONT");
  return font.text;
}

bool BdfSink::Take(const FontResult& result, const WrittenResult& written) {
  if (written.atlasFile.empty()) return RemoveBesideUnwrittenAtlas(written, ".bdf", events_);
  std::string error;
  if (WriteBesideAtlas(written, ".bdf", BdfText(result, geometry_, advance_), error)) return true;
  ReportWriteFailure(events_, written, error);
  return false;
}

}  // namespace cellfont
