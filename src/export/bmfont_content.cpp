/*
 * Gathers what a BMFont descriptor says from the measured font and the atlas geometry, before any
 * form is chosen. Each exported glyph index becomes one character record, in the order
 * ExportedGlyphs gives, and the face is cleaned here so that the forms need not refuse it.
 */
#include "export/bmfont_content.h"

#include <optional>

#include "batch/result_names.h"
#include "export/cell_metrics.h"
#include "text/names.h"
#include "text/utf8.h"

namespace cellfont {
namespace {

BmFontChar CharOf(const FontResult& result, const Geometry& geometry, AdvanceRule advance,
                  int index) {
  const CellCorner corner = geometry.CellInAtlas(index);
  BmFontChar c;
  c.id = geometry.codes[index];
  c.x = corner.x;
  c.y = corner.y;
  c.width = geometry.cellWidth;
  c.height = geometry.cellHeight;
  c.xadvance = Advance(result, geometry, advance, index);
  // May differ from zero, depending on the advance rule; yoffset, page and chnl keep their
  // defaults.
  c.xoffset = CellLeftFromPen(result, advance);
  return c;
}

}  // namespace

std::string BmFontFace(std::string_view file) {
  std::string_view rest = WithoutTtfExtension(file);
  std::string face;
  while (!rest.empty()) {
    const std::optional<Utf8Char> next = DecodeUtf8(rest);
    if (!next || IsControlCharacter(next->codePoint)) {
      face += '?';
    } else if (next->codePoint == '"') {
      face += '\'';
    } else {
      // The original bytes are copied, not encoded again.
      face += rest.substr(0, next->length);
    }
    rest.remove_prefix(next ? next->length : 1);
  }
  return face;
}

BmFontContent DescribeBmFont(const FontResult& result, const Geometry& geometry,
                             AdvanceRule advance, std::string_view pngFileName) {
  BmFontContent content;
  content.face = BmFontFace(SplitListedPath(result.file).name);
  content.size = result.bestSize;
  content.lineHeight = LineHeight(result);
  content.base = Baseline(result, geometry);
  content.scaleW = geometry.atlasWidth();
  content.scaleH = geometry.atlasHeight();
  content.pageFile = pngFileName;
  for (const int index : ExportedGlyphs(result, geometry)) {
    content.chars.push_back(CharOf(result, geometry, advance, index));
  }
  return content;
}

}  // namespace cellfont
