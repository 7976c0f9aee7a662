#include "export/bmfont_content.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "export/cell_metrics.h"
#include "export/html_escape.h"

namespace cellfont {
namespace {

bool IsControl(uint32_t codePoint) { return codePoint < 0x20 || codePoint == 0x7F; }

bool EndsWithTtf(std::string_view name) {
  constexpr std::string_view kTtf = ".ttf";
  if (name.size() < kTtf.size()) return false;
  const std::string_view tail = name.substr(name.size() - kTtf.size());
  return std::equal(tail.begin(), tail.end(), kTtf.begin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == b;
  });
}

BmFontChar CharOf(const FontResult& result, const Geometry& geometry, int index) {
  const CellCorner corner = geometry.CellInAtlas(index);
  BmFontChar c;
  c.id = geometry.codes[index];
  c.x = corner.x;
  c.y = corner.y;
  c.width = geometry.cellWidth;
  c.height = geometry.cellHeight;
  c.xadvance = Advance(result, geometry, index);
  return c;
}

}  // namespace

std::string BmFontFace(std::string_view file) {
  if (EndsWithTtf(file)) file.remove_suffix(4);
  std::string face;
  for (size_t i = 0; i < file.size();) {
    uint32_t codePoint = 0;
    const size_t length = Utf8Sequence(file, i, codePoint);
    if (length == 0 || IsControl(codePoint)) {
      face += '?';
    } else if (codePoint == '"') {
      face += '\'';
    } else {
      face += file.substr(i, length);
    }
    i += std::max<size_t>(length, 1);
  }
  return face;
}

BmFontContent DescribeBmFont(const FontResult& result, const Geometry& geometry,
                             std::string_view pngFileName) {
  BmFontContent content;
  content.face = BmFontFace(result.file);
  content.size = result.bestSize;
  content.lineHeight = LineHeight(result);
  content.base = Baseline(result, geometry);
  content.scaleW = geometry.atlasWidth();
  content.scaleH = geometry.atlasHeight();
  content.pageFile = pngFileName;
  for (int index = 0; index < geometry.cellCount; ++index) {
    content.chars.push_back(CharOf(result, geometry, index));
  }
  return content;
}

}  // namespace cellfont
