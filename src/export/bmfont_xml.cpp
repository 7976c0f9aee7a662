#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "export/bmfont_forms.h"
#include "text/utf8.h"

namespace cellfont {
namespace {

// XML 1.0 holds no control character but tab, line feed and carriage return.
bool XmlHolds(char32_t codePoint) {
  return codePoint >= 0x20 || codePoint == '\t' || codePoint == '\n' || codePoint == '\r';
}

// The text as a double-quoted attribute value that a reader gives back byte
// for byte: markup characters as entities, and tab, line feed and carriage
// return as character references, which attribute-value normalisation keeps.
[[nodiscard]] bool AttributeValue(std::string_view text, std::string& quoted, std::string& error) {
  // Made here and moved out whole: GCC 12 at -O3 flags a short literal
  // assigned to `quoted` with a false -Wrestrict.
  std::string value(1, '"');
  while (!text.empty()) {
    const std::optional<Utf8Char> next = DecodeUtf8(text);
    if (!next || !XmlHolds(next->codePoint)) {
      error = next ? "the atlas name holds a control character, which no XML descriptor can hold"
                   : "the atlas name is not UTF-8 text, which no XML descriptor can hold";
      return false;
    }
    switch (next->codePoint) {
      case '&':
        value += "&amp;";
        break;
      case '<':
        value += "&lt;";
        break;
      case '>':
        value += "&gt;";
        break;
      case '"':
        value += "&quot;";
        break;
      case '\t':
        value += "&#9;";
        break;
      case '\n':
        value += "&#10;";
        break;
      case '\r':
        value += "&#13;";
        break;
      default:
        value += text.substr(0, next->length);
    }
    text.remove_prefix(next->length);
  }
  value += '"';
  quoted = std::move(value);
  return true;
}

std::string Attribute(const std::string& name, int value) {
  return " " + name + "=\"" + std::to_string(value) + "\"";
}

template <size_t N>
std::string Attribute(const std::string& name, const std::array<int, N>& values) {
  std::string joined;
  for (const int value : values) {
    if (!joined.empty()) joined += ',';
    joined += std::to_string(value);
  }
  return " " + name + "=\"" + joined + "\"";
}

std::string CharElement(const BmFontChar& c) {
  return "    <char" + Attribute("id", c.id) + Attribute("x", c.x) + Attribute("y", c.y) +
         Attribute("width", c.width) + Attribute("height", c.height) +
         Attribute("xoffset", c.xoffset) + Attribute("yoffset", c.yoffset) +
         Attribute("xadvance", c.xadvance) + Attribute("page", c.page) + Attribute("chnl", c.chnl) +
         "/>\n";
}

}  // namespace

bool BmFontXmlForm(const BmFontContent& content, std::string& xml, std::string& error) {
  std::string pageFile;
  if (!AttributeValue(content.pageFile, pageFile, error)) return false;
  // The face is UTF-8 without control characters (BmFontFace): it always fits.
  std::string face;
  std::string unused;
  if (!AttributeValue(content.face, face, unused)) face = "\"\"";

  xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<font>\n";
  xml += "  <info face=" + face + Attribute("size", content.size) +
         Attribute("bold", content.bold) + Attribute("italic", content.italic) + " charset=\"\"" +
         Attribute("unicode", content.unicode) + Attribute("stretchH", content.stretchH) +
         Attribute("smooth", content.smooth) + Attribute("aa", content.aa) +
         Attribute("padding", content.padding) + Attribute("spacing", content.spacing) + "/>\n";
  xml += "  <common" + Attribute("lineHeight", content.lineHeight) +
         Attribute("base", content.base) + Attribute("scaleW", content.scaleW) +
         Attribute("scaleH", content.scaleH) + Attribute("pages", 1) +
         Attribute("packed", content.packed) + "/>\n";
  xml += "  <pages>\n    <page id=\"0\" file=" + pageFile + "/>\n  </pages>\n";
  xml += "  <chars" + Attribute("count", static_cast<int>(content.chars.size())) + ">\n";
  for (const BmFontChar& c : content.chars) xml += CharElement(c);
  xml += "  </chars>\n</font>\n";
  return true;
}

}  // namespace cellfont
