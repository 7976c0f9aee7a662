/*
 * Makes names printable and takes names and paths apart as plain strings, without touching the
 * file system. IsControlCharacter also serves the character lists and the HTML and JSON escaping,
 * so a change to its ranges changes their output too.
 */
#include "text/names.h"

#include "text/utf8.h"

namespace cellfont {
namespace {

constexpr std::string_view kTtf = ".ttf";

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

void AppendHexEscapes(std::string& out, std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
  }
}

}  // namespace

bool IsControlCharacter(char32_t codePoint) {
  return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F);
}

std::string PrintableName(std::string_view name) {
  std::string printable;
  printable.reserve(name.size());
  while (!name.empty()) {
    const Utf8Char next = DecodeUtf8OrByte(name);
    if (IsControlCharacter(next.codePoint)) {
      // Escapes the encoded bytes, not the code point: U+0085 becomes "\xC2\x85".
      AppendHexEscapes(printable, name.substr(0, next.length));
    } else {
      printable += name.substr(0, next.length);
    }
    name.remove_prefix(next.length);
  }
  return printable;
}

bool HasTtfExtension(std::string_view name) {
  // Without this the subtraction below would wrap around for a short name.
  if (name.size() < kTtf.size()) return false;
  const std::string_view tail = name.substr(name.size() - kTtf.size());
  for (size_t i = 0; i < tail.size(); ++i) {
    if (AsciiLower(tail[i]) != kTtf[i]) return false;
  }
  return true;
}

// The result points into the caller's bytes and must not outlive them; for ".ttf" alone it is
// empty.
std::string_view WithoutTtfExtension(std::string_view name) {
  if (HasTtfExtension(name)) name.remove_suffix(kTtf.size());
  return name;
}

std::string FolderOf(std::string_view path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  // Cutting at the slash would leave an empty string for a file in the root folder.
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

std::string Message(std::string_view text) { return "cellfont: " + std::string(text); }

}  // namespace cellfont
