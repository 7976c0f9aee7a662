/*
 * Writes the descriptor as lines of key=value pairs: info, common, page, the character count, then
 * one line per character. The atlas name is settled first, since it is the only value that can
 * make this form fail.
 */
#include <array>
#include <string_view>

#include "export/bmfont_forms.h"

namespace cellfont {
namespace {

// Engines end a quoted value at the next '"' and an unquoted one at the next
// space, and every one of them splits lines at line breaks.
[[nodiscard]] bool PageFileValue(std::string_view name, std::string& value, std::string& error) {
  // Tested before the quotes, because quoting does not protect a line break.
  if (name.find_first_of("\r\n") != std::string_view::npos) {
    error = "the atlas name holds a line break, which no BMFont descriptor line can carry";
    return false;
  }
  if (name.find('"') == std::string_view::npos) {
    value = "\"" + std::string(name) + "\"";
    return true;
  }
  // A '"' was found above, so the name is not empty and front() is defined. A leading '"' would be
  // read as an opening quote.
  if (name.find(' ') != std::string_view::npos || name.front() == '"') {
    error =
        "the atlas name holds a '\"' with a space or at its start, which no BMFont "
        "descriptor can name";
    return false;
  }
  // For example, a"b.png is written as file=a"b.png, without quotes around it.
  value = name;
  return true;
}

// The leading space separates the pair from what precedes it, so pairs can be chained directly
// after a line's tag.
std::string Pair(const std::string& key, int value) {
  return " " + key + "=" + std::to_string(value);
}

// "0,0,0,0"
template <size_t N>
std::string Joined(const std::array<int, N>& values) {
  std::string joined;
  for (const int value : values) {
    // A number never prints as nothing, so an empty string marks the first value.
    if (!joined.empty()) joined += ',';
    joined += std::to_string(value);
  }
  return joined;
}

void AppendLine(std::string& text, const std::string& line) {
  text += line;
  text += '\n';
}

std::string CharLine(const BmFontChar& c) {
  return "char" + Pair("id", c.id) + Pair("x", c.x) + Pair("y", c.y) + Pair("width", c.width) +
         Pair("height", c.height) + Pair("xoffset", c.xoffset) + Pair("yoffset", c.yoffset) +
         Pair("xadvance", c.xadvance) + Pair("page", c.page) + Pair("chnl", c.chnl);
}

}  // namespace

bool BmFontTextForm(const BmFontContent& content, std::string& text, std::string& error) {
  std::string pageFile;
  // On failure `text` is left as the caller passed it.
  if (!PageFileValue(content.pageFile, pageFile, error)) return false;

  text.clear();
  // The face goes between quotes unchecked: this relies on BmFontFace having replaced every '"'
  // and control character.
  AppendLine(text, "info face=\"" + content.face + "\"" + Pair("size", content.size) +
                       Pair("bold", content.bold) + Pair("italic", content.italic) +
                       " charset=\"\"" + Pair("unicode", content.unicode) +
                       Pair("stretchH", content.stretchH) + Pair("smooth", content.smooth) +
                       Pair("aa", content.aa) + " padding=" + Joined(content.padding) +
                       " spacing=" + Joined(content.spacing));
  AppendLine(text, "common" + Pair("lineHeight", content.lineHeight) + Pair("base", content.base) +
                       Pair("scaleW", content.scaleW) + Pair("scaleH", content.scaleH) +
                       Pair("pages", 1) + Pair("packed", content.packed));
  AppendLine(text, "page id=0 file=" + pageFile);
  // Taken from the same vector as the lines below, so the two agree.
  AppendLine(text, "chars" + Pair("count", static_cast<int>(content.chars.size())));
  for (const BmFontChar& c : content.chars) AppendLine(text, CharLine(c));
  return true;
}

}  // namespace cellfont
