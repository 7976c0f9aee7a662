/*
 * Lower-cases text by binary search in a table that must stay sorted by `upper`. LowerCaseUtf8
 * encodes each mapped character anew, since its lower-case form may take a different number of
 * bytes.
 */
#include "text/lowercase.h"

#include <algorithm>

#include "text/utf8.h"

namespace cellfont {

char32_t SimpleLowerCase(char32_t codePoint) {
  // The table's entries are 16 bits wide and cannot hold such a code.
  if (codePoint > 0xFFFF) return codePoint;
  const auto pairs = LowerCasePairs();
  const auto found =
      std::lower_bound(pairs.begin(), pairs.end(), codePoint,
                       [](const LowerCasePair& pair, char32_t code) { return pair.upper < code; });
  // lower_bound gives the first entry not below the code, which may belong to another character.
  return found != pairs.end() && found->upper == codePoint ? found->lower : codePoint;
}

std::string LowerCaseUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const std::optional<Utf8Char> decoded = DecodeUtf8(text);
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
