/*
 * Lowercases UTF-8 text one code point at a time: it decodes a sequence at the front, looks the
 * code point up in a sorted table of pairs and encodes the result. A byte that starts no
 * well-formed sequence is copied alone and decoding resumes at the byte after it, so malformed
 * bytes come through unchanged. Decoding and encoding are separate steps, so a mapped character
 * may take a different number of bytes than it did in the input.
 */
#include "batch/lowercase.h"

#include <algorithm>
#include <optional>

namespace cellfont {
namespace {

// A code point decoded from the front of UTF-8 text, and how many bytes it took.
struct Decoded {
  char32_t codePoint;
  size_t length;
};

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Decodes one well-formed UTF-8 sequence at the front of `text`: no overlong
// form, no surrogate, nothing beyond U+10FFFF, nothing cut short.
std::optional<Decoded> DecodeUtf8(std::string_view text) {
  // Read without a size check, so `text` must not be empty; the loop in LowerCaseUtf8 ensures
  // that.
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return Decoded{lead, 1};
  size_t length;
  char32_t codePoint;
  // The least code point that needs this length. C0 80 decodes to 0, below 0x80, and is refused as
  // overlong.
  char32_t smallest;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, codePoint = lead & 0x1F, smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, codePoint = lead & 0x0F, smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, codePoint = lead & 0x07, smallest = 0x10000;
  } else {
    return std::nullopt;
  }
  if (text.size() < length) return std::nullopt;
  for (size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (!IsContinuation(byte)) return std::nullopt;
    // Each continuation byte adds six low bits: C3 89 starts as 3 and becomes 3 << 6 | 9 = 0xC9.
    codePoint = (codePoint << 6) | (byte & 0x3F);
  }
  const bool isSurrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
  if (codePoint < smallest || codePoint > 0x10FFFF || isSurrogate) return std::nullopt;
  return Decoded{codePoint, length};
}

void AppendUtf8(std::string& out, char32_t codePoint) {
  if (codePoint < 0x80) {
    out += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    out += static_cast<char>(0xC0 | (codePoint >> 6));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    out += static_cast<char>(0xE0 | (codePoint >> 12));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (codePoint >> 18));
    out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
}

}  // namespace

char32_t SimpleLowerCase(char32_t codePoint) {
  if (codePoint > 0xFFFF) return codePoint;
  const auto pairs = LowerCasePairs();
  // The search relies on pairs ascending by `upper`. It finds the first pair not below the code
  // point, which may belong to a larger one, hence the equality test before `lower` is used.
  const auto found =
      std::lower_bound(pairs.begin(), pairs.end(), codePoint,
                       [](const LowerCasePair& pair, char32_t code) { return pair.upper < code; });
  return found != pairs.end() && found->upper == codePoint ? found->lower : codePoint;
}

std::string LowerCaseUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const std::optional<Decoded> decoded = DecodeUtf8(text);
    if (decoded) {
      AppendUtf8(out, SimpleLowerCase(decoded->codePoint));
      text.remove_prefix(decoded->length);
    } else {
      out += text[0];  // not UTF-8: kept as it is
      text.remove_prefix(1);
    }
  }
  return out;
}

}  // namespace cellfont
