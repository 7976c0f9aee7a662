#include "export/bmfont.h"

#include <array>

#include "batch/atomic_file.h"
#include "batch/result_files.h"
#include "export/bmfont_content.h"
#include "export/bmfont_forms.h"

namespace cellfont {
namespace {

// Engines end a quoted value at the next '"' and an unquoted one at the next
// space, and every one of them splits lines at line breaks.
std::optional<std::string> PageFileValue(std::string_view name, std::string& error) {
  if (name.find_first_of("\r\n") != std::string_view::npos) {
    error = "the atlas name holds a line break, which no BMFont descriptor line can carry";
    return std::nullopt;
  }
  if (name.find('"') == std::string_view::npos) return "\"" + std::string(name) + "\"";
  if (name.find(' ') != std::string_view::npos || name.front() == '"') {
    error =
        "the atlas name holds a '\"' with a space or at its start, which no BMFont "
        "descriptor can name";
    return std::nullopt;
  }
  return std::string(name);
}

std::string Pair(const std::string& key, int value) {
  return " " + key + "=" + std::to_string(value);
}

// "0,0,0,0"
template <size_t N>
std::string Joined(const std::array<int, N>& values) {
  std::string joined;
  for (const int value : values) {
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

std::optional<BmFontForm> BmFontFormNamed(std::string_view name) {
  if (name == "text") return BmFontForm::kText;
  if (name == "xml") return BmFontForm::kXml;
  if (name == "binary") return BmFontForm::kBinary;
  return std::nullopt;
}

std::optional<std::string> BmFontTextForm(const BmFontContent& content, std::string& error) {
  const std::optional<std::string> pageFile = PageFileValue(content.pageFile, error);
  if (!pageFile) return std::nullopt;

  std::string text;
  AppendLine(text, "info face=\"" + content.face + "\"" + Pair("size", content.size) +
                       Pair("bold", content.bold) + Pair("italic", content.italic) +
                       " charset=\"\"" + Pair("unicode", content.unicode) +
                       Pair("stretchH", content.stretchH) + Pair("smooth", content.smooth) +
                       Pair("aa", content.aa) + " padding=" + Joined(content.padding) +
                       " spacing=" + Joined(content.spacing));
  AppendLine(text, "common" + Pair("lineHeight", content.lineHeight) + Pair("base", content.base) +
                       Pair("scaleW", content.scaleW) + Pair("scaleH", content.scaleH) +
                       Pair("pages", 1) + Pair("packed", content.packed));
  AppendLine(text, "page id=0 file=" + *pageFile);
  AppendLine(text, "chars" + Pair("count", static_cast<int>(content.chars.size())));
  for (const BmFontChar& c : content.chars) AppendLine(text, CharLine(c));
  return text;
}

std::optional<std::string> BmFontDescriptor(BmFontForm form, const FontResult& result,
                                            const Geometry& geometry, std::string_view pngFileName,
                                            std::string& error) {
  const BmFontContent content = DescribeBmFont(result, geometry, pngFileName);
  switch (form) {
    case BmFontForm::kText:
      return BmFontTextForm(content, error);
    case BmFontForm::kXml:
      return BmFontXmlForm(content, error);
    case BmFontForm::kBinary:
      return BmFontBinaryForm(content);
  }
  return std::nullopt;
}

std::optional<std::string> BmFontText(const FontResult& result, const Geometry& geometry,
                                      std::string_view pngFileName, std::string& error) {
  return BmFontDescriptor(BmFontForm::kText, result, geometry, pngFileName, error);
}

bool BmFontSink::Take(const FontResult& result, const WrittenResult& written) {
  if (written.atlasFile.empty()) return true;
  std::string error;
  const std::optional<std::string> descriptor =
      BmFontDescriptor(form_, result, geometry_, written.atlasFile, error);
  if (!descriptor) error = CannotWrite(written.stem + ".fnt", error);
  if (descriptor && WriteBesideAtlas(written, ".fnt", *descriptor, error)) return true;
  ReportWriteFailure(events_, error);
  return false;
}

}  // namespace cellfont
