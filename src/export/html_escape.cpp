/*
 * Prepares arbitrary bytes for HTML text, for a JSON string inside a script and for a URL.
 * HtmlEscaped and ScriptJsonString first send the text through ShowableUtf8, which asks
 * Utf8Sequence for one character at a time and puts U+FFFD in place of bad bytes and control
 * characters. FileNameUrl skips that step and encodes the bytes as they are, since a replaced byte
 * would name another file.
 */
#include "export/html_escape.h"

#include <cstdint>

namespace cellfont {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Tabs and line breaks count as controls too, so ShowableUtf8 replaces them like the others.
bool IsControl(uint32_t codePoint) {
  return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F);
}

std::string UnicodeEscape(unsigned value) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string escape = "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) escape += kHex[(value >> shift) & 0xF];
  return escape;
}

}  // namespace

// Returns the length of the character at `i`, or 0 when no valid one starts there. `i` must be
// inside the text, and `codePoint` means something only when the result is not 0, as a failed
// sequence can leave it half built.
size_t Utf8Sequence(std::string_view text, size_t i, uint32_t& codePoint) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  size_t length = 0;
  uint32_t minimum = 0;
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, codePoint = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, codePoint = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, codePoint = lead & 0x07, minimum = 0x10000;
  } else {
    // Left over are the continuation bytes 0x80 to 0xBF, the leads 0xC0 and 0xC1, which could only
    // begin overlong forms, and 0xF5 upwards, which would pass U+10FFFF.
    return 0;
  }
  if (i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    // Each further byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    codePoint = (codePoint << 6) | (byte(i + k) & 0x3F);
  }
  const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
  // The minimum rejects overlong forms: E0 80 AF decodes to 0x2F, which is below 0x800.
  if (codePoint < minimum || surrogate || codePoint > 0x10FFFF) return 0;
  return length;
}

std::string ShowableUtf8(std::string_view text) {
  std::string showable;
  showable.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    uint32_t codePoint = 0;
    const size_t length = Utf8Sequence(text, i, codePoint);
    if (length == 0 || IsControl(codePoint)) {
      showable += kReplacement;
      // After a bad sequence only one byte is passed over, so that a good character behind it
      // survives: E2 82 41 gives two replacements and then 'A'. A control character is valid and
      // is passed over whole.
      i += length == 0 ? 1 : length;
    } else {
      showable += text.substr(i, length);
      i += length;
    }
  }
  return showable;
}

std::string HtmlEscaped(std::string_view text) {
  std::string escaped;
  // Going byte by byte is enough, because no byte of a longer UTF-8 character equals one of the
  // ASCII characters tested here.
  for (const char c : ShowableUtf8(text)) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&#39;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

std::string ScriptJsonString(std::string_view text) {
  // JSON does not allow raw control characters in a string; they are already replaced here, so the
  // loop has no case for them.
  const std::string showable = ShowableUtf8(text);
  std::string json = "\"";
  for (size_t i = 0; i < showable.size(); ++i) {
    const char c = showable[i];
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (c == '<' || c == '>' || c == '&') {
      // Written as an escape, the '<' of "</script>" cannot end the script element, and a JSON
      // parser still reads the same character.
      json += UnicodeEscape(static_cast<unsigned char>(c));
    } else if (showable.compare(i, 3, "\xE2\x80\xA8") == 0 ||
               showable.compare(i, 3, "\xE2\x80\xA9") == 0) {
      // Line and paragraph separators end lines in older script parsers.
      json += UnicodeEscape(showable[i + 2] == '\xA8' ? 0x2028 : 0x2029);
      // The separator is three bytes long: two are skipped here and the third by the loop's own
      // step.
      i += 2;
    } else {
      json += c;
    }
  }
  return json + "\"";
}

std::string FileNameUrl(std::string_view fileName) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url;
  for (const char c : fileName) {
    const auto byte = static_cast<unsigned char>(c);
    // Everything else is encoded, including '/' and '%': a space gives %20, and the two bytes C3
    // A9 give %C3%A9.
    const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                            (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' ||
                            byte == '_' || byte == '~';
    if (unreserved) {
      url += c;
    } else {
      url += '%';
      url += kHex[byte >> 4];
      url += kHex[byte & 0xF];
    }
  }
  return url;
}

}  // namespace cellfont
