/*
 * Builds JSON string literals, quotes included, from bytes that need not be UTF-8. JsonString
 * walks the text character by character and replaces what does not decode, which loses those
 * bytes; IsUtf8 tells beforehand whether that would happen, and JsonHexBytes writes the bytes
 * without loss.
 */
#include "text/json_text.h"

#include <optional>

#include "text/names.h"
#include "text/utf8.h"

namespace cellfont {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The escape of a control character: the short forms readers know best, else \u.
std::string ControlEscape(char32_t codePoint) {
  switch (codePoint) {
    case U'\n':
      return "\\n";
    case U'\r':
      return "\\r";
    case U'\t':
      return "\\t";
    default:
      return JsonUnicodeEscape(static_cast<unsigned>(codePoint));
  }
}

}  // namespace

bool IsUtf8(std::string_view text) {
  while (!text.empty()) {
    const std::optional<Utf8Char> decoded = DecodeUtf8(text);
    if (!decoded) return false;
    text.remove_prefix(decoded->length);
  }
  return true;
}

std::string JsonUnicodeEscape(unsigned value) {
  std::string escape = "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) escape += kHexDigits[(value >> shift) & 0xF];
  return escape;
}

std::string JsonString(std::string_view text) {
  std::string json = "\"";
  // Room for the unescaped text and two quotes; escapes and replacements may make the string grow
  // further.
  json.reserve(text.size() + 2);
  while (!text.empty()) {
    const std::optional<Utf8Char> decoded = DecodeUtf8(text);
    if (!decoded) {
      json += kReplacement;
      // Steps over one byte only, so a character cut off after two of its three bytes gives two
      // replacements.
      text.remove_prefix(1);
      continue;
    }
    if (decoded->codePoint == U'"' || decoded->codePoint == U'\\') {
      json += '\\';
      json += static_cast<char>(decoded->codePoint);
    } else if (IsControlCharacter(decoded->codePoint)) {
      json += ControlEscape(decoded->codePoint);
    } else {
      json += text.substr(0, decoded->length);
    }
    text.remove_prefix(decoded->length);
  }
  return json + "\"";
}

std::string JsonHexBytes(std::string_view bytes) {
  std::string json = "\"";
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    json += kHexDigits[byte >> 4];
    json += kHexDigits[byte & 0xF];
  }
  return json + "\"";
}

}  // namespace cellfont
