#include "export/bmfont.h"

#include "batch/atomic_file.h"
#include "batch/result_names.h"
#include "text/names.h"
#include "text/utf8.h"

namespace cellfont {

namespace {

constexpr int kSpacing = 1;  // pixels between one character's width and the next pen position
constexpr int kBaselineProbe = 'H';

// The face is only informative, so what the format cannot hold is replaced:
// a '"' by '\'', a control character by '?'. A byte that is no UTF-8 stands
// for itself, as in printed names.
std::string FaceName(std::string_view file) {
  std::string_view rest = WithoutTtfExtension(file);
  std::string face;
  while (!rest.empty()) {
    const Utf8Char next = DecodeUtf8OrByte(rest);
    if (IsControlCharacter(next.codePoint)) {
      face += '?';
    } else if (rest[0] == '"') {
      face += '\'';
    } else {
      face += rest.substr(0, next.length);
    }
    rest.remove_prefix(next.length);
  }
  return face;
}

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

// The row under the lowest ink of the cell at `index`, or 0 when it has no ink.
int RowUnderInk(const Geometry& geometry, const TPixmap& atlas, int index) {
  const CellCorner cell = geometry.CellInAtlas(index);
  for (int y = geometry.cellHeight - 1; y >= 0; --y) {
    for (int x = 0; x < geometry.cellWidth; ++x) {
      if (atlas.ReadPixel(cell.x + x, cell.y + y) != 0) return y + 1;
    }
  }
  return 0;
}

int Baseline(const FontResult& result, const Geometry& geometry) {
  const int index = geometry.IndexOf(kBaselineProbe);
  const bool hasCell = index >= 0 && index < geometry.cellCount && result.atlas;
  const int underH = hasCell ? RowUnderInk(geometry, *result.atlas, index) : 0;
  return underH > 0 ? underH : result.bestMaxInkY + 1;
}

void AppendLine(std::string& text, const std::string& line) {
  text += line;
  text += '\n';
}

std::string CharLine(const Geometry& geometry, int index, int width) {
  const CellCorner cell = geometry.CellInAtlas(index);
  return "char id=" + std::to_string(geometry.codes[index]) + " x=" + std::to_string(cell.x) +
         " y=" + std::to_string(cell.y) + " width=" + std::to_string(geometry.cellWidth) +
         " height=" + std::to_string(geometry.cellHeight) +
         " xoffset=0 yoffset=0 xadvance=" + std::to_string(width + kSpacing) + " page=0 chnl=15";
}

}  // namespace

std::optional<std::string> BmFontText(const FontResult& result, const Geometry& geometry,
                                      std::string_view pngFileName, std::string& error) {
  const std::optional<std::string> pageFile = PageFileValue(pngFileName, error);
  if (!pageFile) return std::nullopt;

  std::string text;
  AppendLine(text, "info face=\"" + FaceName(SplitListedPath(result.file).name) +
                       "\" size=" + std::to_string(result.bestSize) +
                       " bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=0 aa=1 "
                       "padding=0,0,0,0 spacing=0,0");
  AppendLine(text, "common lineHeight=" + std::to_string(result.bestMaxInkY + 1 + kSpacing) +
                       " base=" + std::to_string(Baseline(result, geometry)) +
                       " scaleW=" + std::to_string(geometry.atlasWidth()) +
                       " scaleH=" + std::to_string(geometry.atlasHeight()) + " pages=1 packed=0");
  AppendLine(text, "page id=0 file=" + *pageFile);
  AppendLine(text, "chars count=" + std::to_string(geometry.cellCount));
  for (int index = 0; index < geometry.cellCount; ++index) {
    AppendLine(text, CharLine(geometry, index, result.widths[index]));
  }
  return text;
}

bool BmFontSink::Take(const FontResult& result, const WrittenResult& written) {
  if (written.atlasFile.empty()) return true;
  const std::string path = written.stem + ".fnt";
  std::string error;
  const std::optional<std::string> descriptor =
      BmFontText(result, geometry_, written.atlasFile, error);
  if (!descriptor) error = CannotWrite(path, error);
  if (descriptor && WriteWholeFile(path, *descriptor, error)) return true;
  events_.ErrorLine(Message(PrintableName(error)));
  return false;
}

}  // namespace cellfont
