/*
 * Builds a GFX font from the cells of an atlas and writes it as a C header. GfxFontOf collects the
 * glyph table and the packed bits in plain ints, which can hold more than the format's fields.
 * GfxFontFits therefore has to pass before GfxFontHeader turns them into text. GfxFontSink::Take
 * hands that step to WriteCFontBesideAtlas along with the registry of names, which lasts as long
 * as the sink.
 */
#include "export/gfx_font.h"

#include <algorithm>

#include "export/c_font_file.h"
#include "export/c_names.h"
#include "export/c_text.h"
#include "export/cell_metrics.h"
#include "export/field_range.h"
#include "text/char_list.h"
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
// A field that holds `low` to `high`; its error names what does not fit.
bool GfxFieldFits(int value, int low, int high, const std::string& what, std::string& error) {
  return FieldFits(value, low, high, what, "a GFX font", error);
}

// C has no empty array: a font without ink keeps one byte that no glyph reads.
std::vector<uint8_t> StoredBitmap(const GfxFont& font) {
  return font.bitmap.empty() ? std::vector<uint8_t>{0} : font.bitmap;
}

// The array, the header comment and GfxFlashBytes all go through StoredBitmap, so the size they
// give includes the single byte of a font without ink.
void AppendBitmap(const GfxFont& font, const std::string& name, std::string& text) {
  text += "const uint8_t " + name + "Bitmaps[] PROGMEM = {";
  const std::vector<uint8_t> bytes = StoredBitmap(font);
  for (size_t i = 0; i < bytes.size(); ++i) {
    // The separator goes before each byte, so bytes 0, 12, 24 and so on open a new line and no
    // line ends in a space.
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
    // The initialiser goes by position, so this order has to be that of the fields of GFXglyph.
    text += "  { " + std::to_string(g.bitmapOffset) + ", " + std::to_string(g.width) + ", " +
            std::to_string(g.height) + ", " + std::to_string(g.xAdvance) + ", " +
            std::to_string(g.xOffset) + ", " + std::to_string(g.yOffset) + " }";
    // The comma has to come before the "//", which takes the rest of the line. The last entry gets
    // two spaces instead, which keeps its comment in step.
    text += i + 1 < font.glyphs.size() ? ", " : "  ";
    text += "// " + GlyphComment(font.first + static_cast<int>(i)) + "\n";
  }
  text += "};\n\n";
}

std::string HeaderComment(const FontResult& result, const Geometry& geometry, const GfxFont& font,
                          const std::string& name) {
  // CommentText escapes a line break in the file name, which would otherwise end the "//" line and
  // leave the rest to be compiled.
  const std::string bitmapBytes = std::to_string(StoredBitmap(font).size());
  const std::string glyphs = std::to_string(font.glyphs.size());
  return "// " + name + ": a GFX font made by cellfont.\n" +  //
         "// Font file \"" + CommentText(result.file) + "\", cell " + geometry.CellText() +
         ", best size " + std::to_string(result.bestSize) + " px;\n" +     //
         "// " + RenderingText(result.hinting, geometry.render) + ".\n" +  //
         "// Characters " + CodePointName(font.first) + " to " + CodePointName(font.last) + ", " +
         glyphs + " glyphs.\n" +  //
         "// " + std::to_string(GfxFlashBytes(font)) +
         " bytes of flash on an 8-bit AVR: " + bitmapBytes + " of bitmaps, " + glyphs +
         " glyphs of " + std::to_string(kGlyphBytes) + ", a font record of " +
         std::to_string(kFontRecordBytes) + ".\n" +  //
         "// Include it after the declarations of GFXglyph and GFXfont.\n\n";
}

}  // namespace

GfxFont GfxFontOf(const FontResult& result, const Geometry& geometry, AdvanceRule advance) {
  GfxFont font;
  // Without a cell there is no first or last code to read. The font stays empty, with all its
  // figures 0.
  if (geometry.cellCount == 0) return font;
  font.first = geometry.codes.front();
  font.last = geometry.codes[geometry.cellCount - 1];
  font.yAdvance = geometry.cellHeight;
  for (int index = 0; index < geometry.cellCount; ++index) {
    // The codes since the previous cell were not measured: empty, without an
    // advance, pointing where the next bits start as an empty glyph does.
    const size_t slot = static_cast<size_t>(geometry.codes[index] - font.first);
    // With cells for U+0020, U+0021 and U+0025, the last has slot 5 while the table holds two
    // entries, so three empty ones are added. This keeps entry i at code first + i, and it relies
    // on the codes being in ascending order.
    while (font.glyphs.size() < slot) {
      font.glyphs.push_back({.bitmapOffset = static_cast<int>(font.bitmap.size())});
    }
    // The reference stays valid for the rest of this pass, because the table does not grow again
    // until the next one.
    GfxGlyph& glyph = font.glyphs.emplace_back();
    // The offset is taken before any bits are added and before the early exits, so a glyph without
    // ink also points inside the bitmap or just at its end.
    glyph.bitmapOffset = static_cast<int>(font.bitmap.size());
    // A character the font lacks is empty and advances nothing, as one not measured.
    if (!HasGlyph(result, geometry, index)) continue;
    // The advance is set before the test for ink, so that a space keeps its advance although its
    // box is empty.
    glyph.xAdvance = Advance(result, geometry, advance, index);
    const GlyphBox box = InkBoxOf(result, geometry, index);
    if (box.empty()) continue;
    const PenOffset offset = OffsetFromPen(result, geometry, advance, box);
    glyph.width = box.width();
    glyph.height = box.height();
    glyph.xOffset = offset.x;
    glyph.yOffset = offset.y;
    // A box of 5 by 7 pixels takes 35 bits, so 5 bytes, and the next glyph's offset is 5 higher.
    AppendBoxBits(
        box, 1, [&](int x, int y) { return IsAtlasInk(result, geometry, index, x, y); },
        font.bitmap);
  }
  return font;
}

int GfxFlashBytes(const GfxFont& font) {
  // For 95 glyphs and 700 bytes of bitmap this is 700 + 7 * 95 + 9 = 1374.
  return static_cast<int>(StoredBitmap(font).size()) +
         kGlyphBytes * static_cast<int>(font.glyphs.size()) + kFontRecordBytes;
}

bool GfxFontFits(const GfxFont& font, std::string& error) {
  // No offset exceeds the bitmap's size, so this one test covers the offsets of all glyphs,
  // including empty ones at the end.
  if (font.bitmap.size() > kMaxBitmapBytes) {
    error = "its bitmaps take " + std::to_string(font.bitmap.size()) +
            " bytes, more than the 65535 a GFX font's 16-bit offsets reach";
    return false;
  }
  for (size_t i = 0; i < font.glyphs.size(); ++i) {
    const GfxGlyph& g = font.glyphs[i];
    const std::string code = CodePointName(font.first + static_cast<int>(i)) + "'s ";
    // The chain stops at the first field that fails, so `error` keeps the lowest code concerned
    // and its first bad field in this order.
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
  // The added '_' may meet another character that becomes '_': "Foo-.ttf" with an 8x16 cell is
  // "Foo-_8x16" here and "Foo_8x16" in the end.
  return CIdentifier(std::string(WithoutTtfExtension(fileName)) + "_" + geometry.CellText());
}

bool GfxFontHeader(const FontResult& result, const Geometry& geometry, AdvanceRule advance,
                   const std::string& name, std::string& header, std::string& error) {
  const GfxFont font = GfxFontOf(result, geometry, advance);
  // Returning here leaves `header` as it was; it is assigned only once the font is known to fit.
  if (!GfxFontFits(font, error)) return false;
  // `name` is pasted as it is into the guard and the declarations, so it must already be an
  // identifier. Different names give different guards, without which a second header would be
  // skipped.
  const std::string guard = "CELLFONT_" + name + "_H";
  header = HeaderComment(result, geometry, font, name);
  header += "#ifndef " + guard + "\n#define " + guard + "\n\n";
  // Where the platform defines no PROGMEM, an empty one lets the declarations compile unchanged.
  header += "#ifndef PROGMEM\n#define PROGMEM\n#endif\n\n";
  AppendBitmap(font, name, header);
  AppendGlyphs(font, name, header);
  // The record comes after both arrays because it refers to them. They are const, and the casts
  // remove that to match the pointer types written here.
  header += "const GFXfont " + name + " PROGMEM = {\n  (uint8_t *)" + name +
            "Bitmaps, (GFXglyph *)" + name + "Glyphs,\n  " + HexConstant(font.first) + ", " +
            HexConstant(font.last) + ", " + std::to_string(font.yAdvance) + "\n};\n\n";
  header += "#endif\n";
  return true;
}

bool GfxFontSink::Take(const FontResult& result, const WrittenResult& written) {
  return WriteCFontBesideAtlas(
      result, written, geometry_, ".h", names_, events_,
      [&](const std::string& name, std::string& header, std::string& error) {
        // The name comes in as an argument, so the arrays, the record and the guard all follow the
        // one given to this font.
        return GfxFontHeader(result, geometry_, advance_, name, header, error);
      });
}

}  // namespace cellfont
