#include "export/bmfont.h"

#include <algorithm>
#include <cctype>

namespace cellfont {

namespace {

constexpr int kLastCellCode = kLastCode - 1;  // code 176 has a width but no cell
constexpr int kCellCount = kLastCellCode - kFirstCode + 1;
constexpr int kSpacing = 1;  // pixels between one character's width and the next pen position
constexpr int kBaselineProbe = 'H';

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

bool EndsWithTtf(std::string_view name) {
  constexpr std::string_view kTtf = ".ttf";
  if (name.size() < kTtf.size()) return false;
  const std::string_view tail = name.substr(name.size() - kTtf.size());
  return std::equal(tail.begin(), tail.end(), kTtf.begin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == b;
  });
}

// The face is only informative, so what the format cannot hold is replaced.
std::string FaceName(std::string_view file) {
  if (EndsWithTtf(file)) file.remove_suffix(4);
  std::string face(file);
  for (char& c : face) {
    if (c == '"') c = '\'';
    if (IsControl(static_cast<unsigned char>(c))) c = '?';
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

int CellX(int code) { return kCell * ((code - kFirstCode) % kAtlasColumns); }
int CellY(int code) { return kCell * ((code - kFirstCode) / kAtlasColumns); }

// The row under the lowest ink of the code's cell, or 0 when it has no ink.
int RowUnderInk(const TPixmap& atlas, int code) {
  for (int y = kCell - 1; y >= 0; --y) {
    for (int x = 0; x < kCell; ++x) {
      if (atlas.ReadPixel(CellX(code) + x, CellY(code) + y) != 0) return y + 1;
    }
  }
  return 0;
}

int Baseline(const FontResult& result) {
  const int underH = result.atlas ? RowUnderInk(*result.atlas, kBaselineProbe) : 0;
  return underH > 0 ? underH : result.bestMaxInkY + 1;
}

void AppendLine(std::string& text, const std::string& line) {
  text += line;
  text += '\n';
}

std::string CharLine(int code, int width) {
  return "char id=" + std::to_string(code) + " x=" + std::to_string(CellX(code)) +
         " y=" + std::to_string(CellY(code)) + " width=" + std::to_string(kCell) +
         " height=" + std::to_string(kCell) +
         " xoffset=0 yoffset=0 xadvance=" + std::to_string(width + kSpacing) + " page=0 chnl=15";
}

}  // namespace

std::optional<std::string> BmFontText(const FontResult& result, std::string_view pngFileName,
                                      std::string& error) {
  const std::optional<std::string> pageFile = PageFileValue(pngFileName, error);
  if (!pageFile) return std::nullopt;

  std::string text;
  AppendLine(text, "info face=\"" + FaceName(result.file) +
                       "\" size=" + std::to_string(result.bestSize) +
                       " bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=0 aa=1 "
                       "padding=0,0,0,0 spacing=0,0");
  AppendLine(text, "common lineHeight=" + std::to_string(result.bestMaxInkY + 1 + kSpacing) +
                       " base=" + std::to_string(Baseline(result)) +
                       " scaleW=" + std::to_string(kAtlasSize) +
                       " scaleH=" + std::to_string(kAtlasSize) + " pages=1 packed=0");
  AppendLine(text, "page id=0 file=" + *pageFile);
  AppendLine(text, "chars count=" + std::to_string(kCellCount));
  for (int code = kFirstCode; code <= kLastCellCode; ++code) {
    AppendLine(text, CharLine(code, result.widths[code]));
  }
  return text;
}

}  // namespace cellfont
