#include "export/gfx_font.h"

#include <algorithm>

#include "batch/atomic_file.h"
#include "batch/result_files.h"
#include "batch/result_names.h"
#include "export/c_names.h"
#include "export/cell_metrics.h"
#include "export/field_range.h"
#include "text/names.h"

namespace cellfont {
namespace {

constexpr int kGlyphBytes = 7;       // uint16_t and five 8-bit fields, unpadded on AVR
constexpr int kFontRecordBytes = 9;  // two 2-byte pointers, two uint16_t, one uint8_t
constexpr int kMaxBitmapBytes = 65535;
constexpr int kMaxUnsigned = 255;
constexpr int kMinOffset = -128;
constexpr int kMaxOffset = 127;
constexpr int kBytesPerLine = 12;
constexpr char kHexDigits[] = "0123456789ABCDEF";
// How the atlas pixels were made, in words: the font's hinting and the run's render.
std::string RenderingText(Hinting hinting, RenderMode render) {
  std::string text = "hinting " + std::string(HintingName(hinting));
  switch (hinting) {
    case Hinting::kAuto:
      text += " (FreeType's auto-hinter)";
      break;
    case Hinting::kNative:
      text += " (the font's own hinting)";
      break;
    case Hinting::kLight:
      text += " (FreeType's light hinting)";
      break;
    case Hinting::kNone:
      text += " (unhinted outlines)";
      break;
  }
  text += ", render " + std::string(RenderModeName(render));
  switch (render) {
    case RenderMode::kThreshold:
      return text + " (ink where the coverage is above 128)";
    case RenderMode::kMono:
      return text + " (FreeType's monochrome rasteriser)";
    case RenderMode::kGray:
      return text + " (the atlas keeps the coverage; ink here where it is above 128)";
  }
  return text;
}

struct InkBox {
  int left = 0;
  int top = 0;
  int right = -1;  // inclusive; left > right for a cell without ink
  int bottom = -1;

  bool empty() const { return right < left; }
  int width() const { return empty() ? 0 : right - left + 1; }
  int height() const { return empty() ? 0 : bottom - top + 1; }
};

InkBox InkBoxOf(const FontResult& result, const Geometry& geometry, int index) {
  InkBox box{.left = geometry.cellWidth, .top = geometry.cellHeight};
  for (int y = 0; y < geometry.cellHeight; ++y) {
    for (int x = 0; x < geometry.cellWidth; ++x) {
      if (!IsAtlasInk(result, geometry, index, x, y)) continue;
      box.left = std::min(box.left, x);
      box.right = std::max(box.right, x);
      box.top = std::min(box.top, y);
      box.bottom = std::max(box.bottom, y);
    }
  }
  return box.right < 0 ? InkBox{} : box;
}

// Appends the box's rows, bit after bit, the last byte filled with zeros.
void AppendBits(const FontResult& result, const Geometry& geometry, int index, const InkBox& box,
                std::vector<uint8_t>& bitmap) {
  int bit = 0;
  for (int y = box.top; y <= box.bottom; ++y) {
    for (int x = box.left; x <= box.right; ++x, ++bit) {
      if (bit % 8 == 0) bitmap.push_back(0);
      if (IsAtlasInk(result, geometry, index, x, y)) bitmap.back() |= 0x80u >> (bit % 8);
    }
  }
}

// `value` in `digits` upper-case hex digits.
std::string Hex(unsigned value, int digits) {
  std::string hex(static_cast<size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, value >>= 4) {
    hex[static_cast<size_t>(i)] = kHexDigits[value & 0xF];
  }
  return hex;
}

std::string CodeText(int code) {
  return "U+" + Hex(static_cast<unsigned>(code), code > 0xFFFF ? 6 : 4);
}

// A field that holds `low` to `high`; its error names what does not fit.
bool GfxFieldFits(int value, int low, int high, const std::string& what, std::string& error) {
  return FieldFits(value, low, high, what, "a GFX font", error);
}

// C has no empty array: a font without ink keeps one byte that no glyph reads.
std::vector<uint8_t> StoredBitmap(const GfxFont& font) {
  return font.bitmap.empty() ? std::vector<uint8_t>{0} : font.bitmap;
}

// The name as printable ASCII, every other byte as \xHH, for a comment.
std::string CommentText(std::string_view name) {
  std::string text;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    text += byte >= 0x20 && byte <= 0x7E ? std::string(1, c) : "\\x" + Hex(byte, 2);
  }
  return text;
}

// "0x20", "0x2500": a C constant of two or four digits.
std::string HexConstant(int value) {
  return "0x" + Hex(static_cast<unsigned>(value), value > 0xFF ? 4 : 2);
}

// Only a character that cannot end a comment's line or start a trigraph.
std::string GlyphComment(int code) {
  const bool shown = code > ' ' && code < 0x7F && code != '\\' && code != '?';
  return CodeText(code) + (shown ? std::string(" '") + static_cast<char>(code) + "'" : "");
}

void AppendBitmap(const GfxFont& font, const std::string& name, std::string& text) {
  text += "const uint8_t " + name + "Bitmaps[] PROGMEM = {";
  const std::vector<uint8_t> bytes = StoredBitmap(font);
  for (size_t i = 0; i < bytes.size(); ++i) {
    text += i % kBytesPerLine == 0 ? "\n  " : " ";
    text += HexConstant(bytes[i]);
    if (i + 1 < bytes.size()) text += ',';
  }
  text += "\n};\n\n";
}

void AppendGlyphs(const GfxFont& font, const std::string& name, std::string& text) {
  text += "const GFXglyph " + name + "Glyphs[] PROGMEM = {\n";
  for (size_t i = 0; i < font.glyphs.size(); ++i) {
    const GfxGlyph& g = font.glyphs[i];
    text += "  { " + std::to_string(g.bitmapOffset) + ", " + std::to_string(g.width) + ", " +
            std::to_string(g.height) + ", " + std::to_string(g.xAdvance) + ", " +
            std::to_string(g.xOffset) + ", " + std::to_string(g.yOffset) + " }";
    text += i + 1 < font.glyphs.size() ? ", " : "  ";
    text += "// " + GlyphComment(font.first + static_cast<int>(i)) + "\n";
  }
  text += "};\n\n";
}

std::string HeaderComment(const FontResult& result, const Geometry& geometry, const GfxFont& font,
                          const std::string& name) {
  const std::string bitmapBytes = std::to_string(StoredBitmap(font).size());
  const std::string glyphs = std::to_string(font.glyphs.size());
  return "// " + name + ": a GFX font made by cellfont.\n" +  //
         "// Font file \"" + CommentText(result.file) + "\", cell " + geometry.CellText() +
         ", best size " + std::to_string(result.bestSize) + " px;\n" +     //
         "// " + RenderingText(result.hinting, geometry.render) + ".\n" +  //
         "// Characters " + CodeText(font.first) + " to " + CodeText(font.last) + ", " + glyphs +
         " glyphs.\n" +  //
         "// " + std::to_string(GfxFlashBytes(font)) +
         " bytes of flash on an 8-bit AVR: " + bitmapBytes + " of bitmaps, " + glyphs +
         " glyphs of " + std::to_string(kGlyphBytes) + ", a font record of " +
         std::to_string(kFontRecordBytes) + ".\n" +  //
         "// Include it after the declarations of GFXglyph and GFXfont.\n\n";
}

}  // namespace

GfxFont GfxFontOf(const FontResult& result, const Geometry& geometry) {
  GfxFont font;
  if (geometry.cellCount == 0) return font;
  font.first = geometry.codes.front();
  font.last = geometry.codes[geometry.cellCount - 1];
  font.yAdvance = geometry.cellHeight;
  const int baseline = Baseline(result, geometry);
  for (int index = 0; index < geometry.cellCount; ++index) {
    // The codes since the previous cell were not measured: empty, without an
    // advance, pointing where the next bits start as an empty glyph does.
    const size_t slot = static_cast<size_t>(geometry.codes[index] - font.first);
    while (font.glyphs.size() < slot) {
      font.glyphs.push_back({.bitmapOffset = static_cast<int>(font.bitmap.size())});
    }
    GfxGlyph& glyph = font.glyphs.emplace_back();
    glyph.bitmapOffset = static_cast<int>(font.bitmap.size());
    glyph.xAdvance = Advance(result, geometry, index);
    const InkBox box = InkBoxOf(result, geometry, index);
    if (box.empty()) continue;
    glyph.width = box.width();
    glyph.height = box.height();
    glyph.xOffset = box.left;
    glyph.yOffset = box.top - baseline;
    AppendBits(result, geometry, index, box, font.bitmap);
  }
  return font;
}

int GfxFlashBytes(const GfxFont& font) {
  return static_cast<int>(StoredBitmap(font).size()) +
         kGlyphBytes * static_cast<int>(font.glyphs.size()) + kFontRecordBytes;
}

bool GfxFontFits(const GfxFont& font, std::string& error) {
  if (font.bitmap.size() > kMaxBitmapBytes) {
    error = "its bitmaps take " + std::to_string(font.bitmap.size()) +
            " bytes, more than the 65535 a GFX font's 16-bit offsets reach";
    return false;
  }
  for (size_t i = 0; i < font.glyphs.size(); ++i) {
    const GfxGlyph& g = font.glyphs[i];
    const std::string code = CodeText(font.first + static_cast<int>(i)) + "'s ";
    if (!GfxFieldFits(g.width, 0, kMaxUnsigned, code + "width", error) ||
        !GfxFieldFits(g.height, 0, kMaxUnsigned, code + "height", error) ||
        !GfxFieldFits(g.xAdvance, 0, kMaxUnsigned, code + "advance", error) ||
        !GfxFieldFits(g.xOffset, kMinOffset, kMaxOffset, code + "x offset", error) ||
        !GfxFieldFits(g.yOffset, kMinOffset, kMaxOffset, code + "y offset", error)) {
      return false;
    }
  }
  return GfxFieldFits(font.yAdvance, 0, kMaxUnsigned, "the line height", error);
}

std::string GfxFontName(std::string_view fileName, const Geometry& geometry) {
  return CIdentifier(std::string(WithoutTtfExtension(fileName)) + "_" + geometry.CellText());
}

bool GfxFontHeader(const FontResult& result, const Geometry& geometry, const std::string& name,
                   std::string& header, std::string& error) {
  const GfxFont font = GfxFontOf(result, geometry);
  if (!GfxFontFits(font, error)) return false;
  const std::string guard = "CELLFONT_" + name + "_H";
  header = HeaderComment(result, geometry, font, name);
  header += "#ifndef " + guard + "\n#define " + guard + "\n\n";
  header += "#ifndef PROGMEM\n#define PROGMEM\n#endif\n\n";
  AppendBitmap(font, name, header);
  AppendGlyphs(font, name, header);
  header += "const GFXfont " + name + " PROGMEM = {\n  (uint8_t *)" + name +
            "Bitmaps, (GFXglyph *)" + name + "Glyphs,\n  " + HexConstant(font.first) + ", " +
            HexConstant(font.last) + ", " + std::to_string(font.yAdvance) + "\n};\n\n";
  header += "#endif\n";
  return true;
}

bool GfxFontSink::Take(const FontResult& result, const WrittenResult& written) {
  if (written.atlasFile.empty()) return RemoveBesideUnwrittenAtlas(written, ".h", events_);
  const std::string path = written.stem + ".h";
  const std::string name = names_.Unused(GfxFontName(SplitListedPath(result.file).name, geometry_));
  std::string header, error;
  if (!GfxFontHeader(result, geometry_, name, header, error)) {
    error = CannotWrite(path, error);
  } else if (WriteBesideAtlas(written, ".h", header, error)) {
    names_.Take(name);
    return true;
  }
  ReportWriteFailure(events_, error);
  return false;
}

}  // namespace cellfont
