/*
 * Turns arbitrary bytes into text for HTML, scripts and URLs. HtmlEscaped and ScriptJsonString
 * first pass their input through ShowableUtf8, so they escape only valid UTF-8 without control
 * characters, at the price of altering some names. The URL functions skip that step and encode the
 * raw bytes, so that percent-decoding gives the exact name back.
 */
#include "text/html_escape.h"

#include <optional>

#include "text/json_text.h"
#include "text/names.h"
#include "text/utf8.h"

namespace cellfont {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

}  // namespace

std::string ShowableUtf8(std::string_view text) {
  std::string showable;
  showable.reserve(text.size());
  while (!text.empty()) {
    const std::optional<Utf8Char> decoded = DecodeUtf8(text);
    // A byte that does not decode is replaced alone, so decoding resumes right after it: 'a',
    // 0xFF, 'b' keeps both letters.
    const size_t length = decoded ? decoded->length : 1;
    if (!decoded || IsControlCharacter(decoded->codePoint)) {
      showable += kReplacement;
    } else {
      showable += text.substr(0, length);
    }
    text.remove_prefix(length);
  }
  return showable;
}

std::string HtmlEscaped(std::string_view text) {
  std::string escaped;
  // Going byte by byte is enough: every byte of a multi-byte character is 0x80 or above and
  // matches no case.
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
  const std::string showable = ShowableUtf8(text);
  std::string json = "\"";
  for (size_t i = 0; i < showable.size(); ++i) {
    const char c = showable[i];
    // Control characters need no escape here, as ShowableUtf8 has already replaced them.
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (c == '<' || c == '>' || c == '&') {
      json += JsonUnicodeEscape(static_cast<unsigned char>(c));
    } else if (showable.compare(i, 3, "\xE2\x80\xA8") == 0 ||
               showable.compare(i, 3, "\xE2\x80\xA9") == 0) {
      // Line and paragraph separators end lines in older script parsers.
      json += JsonUnicodeEscape(showable[i + 2] == '\xA8' ? 0x2028 : 0x2029);
      // Skips two of the separator's three bytes; the loop's own step passes the third.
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
    const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                            (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' ||
                            byte == '_' || byte == '~';
    if (unreserved) {
      url += c;
    } else {
      // A character of several bytes gives one escape for each: U+00E9, stored as C3 A9, becomes
      // "%C3%A9".
      url += '%';
      url += kHex[byte >> 4];
      url += kHex[byte & 0xF];
    }
  }
  return url;
}

std::string FilePathUrl(std::string_view relativePath) {
  std::string url;
  // The slashes are added back by hand because FileNameUrl would write them as %2F: "sub/a b.png"
  // becomes "sub/a%20b.png".
  for (size_t slash; (slash = relativePath.find('/')) != std::string_view::npos;) {
    url += FileNameUrl(relativePath.substr(0, slash)) + "/";
    relativePath.remove_prefix(slash + 1);
  }
  return url + FileNameUrl(relativePath);
}

}  // namespace cellfont
