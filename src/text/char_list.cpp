/*
 * Turns a written list or a sample text into sorted, distinct character codes, and codes back into
 * readable names. Both parsers gather codes in a std::set, which sorts them and drops duplicates,
 * and assign the result only after the whole input has passed, so a refused input leaves `codes`
 * as it was. ParseCharList cuts at commas, AddItem at the dash, and ParseCode reads each number.
 */
#include "text/char_list.h"

#include <algorithm>
#include <charconv>
#include <new>
#include <optional>
#include <set>
#include <utility>

#include "text/hex.h"
#include "text/names.h"
#include "text/utf8.h"

namespace cellfont {
namespace {

// One code: decimal digits, or "U+" (either case) and hex digits.
[[nodiscard]] bool ParseCode(std::string_view text, int& code, std::string& error) {
  int base = 10;
  std::string_view digits = text;
  // A bare "U+" is too short for this branch, stays decimal and is refused below as no code.
  if (digits.size() > 2 && (digits[0] == 'U' || digits[0] == 'u') && digits[1] == '+') {
    base = 16;
    digits.remove_prefix(2);
  }
  long value = 0;
  const auto [end, failure] =
      std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  // from_chars stops at the first character that is no digit, so "65x" is caught by `end`. A
  // number too big for long still has all its digits consumed and goes on to the range error.
  if (digits.empty() || failure == std::errc::invalid_argument ||
      end != digits.data() + digits.size()) {
    // Made piece by piece: GCC 12 at -O3 flags `"'" + std::string&&`, and a
    // short literal assigned to `error`, with a false -Wrestrict.
    std::string message(1, '\'');
    message += text;
    message += "' is not a code (a decimal number or U+ and hex digits)";
    error = std::move(message);
    return false;
  }
  if (failure == std::errc::result_out_of_range || value < kFirstListCode ||
      value > kLastListCode) {
    error = "code " + std::string(text) + " is out of range (" + std::to_string(kFirstListCode) +
            " to " + std::to_string(kLastListCode) + ")";
    return false;
  }
  code = static_cast<int>(value);
  return true;
}

// Adds one item of the list, a code or a range "A-B", to `codes`.
[[nodiscard]] bool AddItem(std::string_view item, std::set<int>& codes, std::string& error) {
  const size_t dash = item.find('-');
  int first = 0;
  // Without a dash, substr(0, npos) is the whole item. The first dash splits, so "32--5" reads its
  // end as -5, which is out of range.
  if (!ParseCode(item.substr(0, dash), first, error)) return false;
  if (dash == std::string_view::npos) {
    codes.insert(first);
    return true;
  }
  int last = 0;
  if (!ParseCode(item.substr(dash + 1), last, error)) return false;
  if (last < first) {
    error = "range " + std::string(item) + " runs backwards";
    return false;
  }
  // ParseCode has bounded both ends, so a range adds at most 65504 codes.
  for (int code = first; code <= last; ++code) codes.insert(code);
  return true;
}

}  // namespace

bool ParseCharList(std::string_view list, std::vector<int>& codes, std::string& error) {
  std::set<int> distinct;
  while (true) {
    const size_t comma = list.find(',');
    const std::string_view item = list.substr(0, comma);
    // Catches an empty list, doubled commas and a trailing one: "65," leaves nothing after its
    // comma.
    if (item.empty()) {
      error = "an empty item in the list";
      return false;
    }
    if (!AddItem(item, distinct, error)) return false;
    // Must come before remove_prefix: npos + 1 wraps to 0, and the last item would be read
    // forever.
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  codes.assign(distinct.begin(), distinct.end());
  return true;
}

// The handler covers the whole body, so a failed set insertion and a failed assign both end as an
// error message.
bool CharsOfText(std::string_view text, std::vector<int>& codes, std::string& error) try {
  std::set<int> distinct;
  while (!text.empty()) {
    const std::optional<Utf8Char> decoded = DecodeUtf8(text);
    if (!decoded) {
      error = "not UTF-8 text";
      return false;
    }
    const char32_t code = decoded->codePoint;
    // These two separators lie outside the ranges of IsControlCharacter, which already takes out
    // \n and \r.
    const bool lineBreak = code == 0x2028 || code == 0x2029;
    if (!IsControlCharacter(code) && !lineBreak && code >= static_cast<char32_t>(kFirstListCode) &&
        code <= static_cast<char32_t>(kLastListCode)) {
      distinct.insert(static_cast<int>(code));
    }
    text.remove_prefix(decoded->length);
  }
  codes.assign(distinct.begin(), distinct.end());
  return true;
} catch (const std::bad_alloc&) {
  error = "not enough memory to take its characters";
  return false;
}

std::string CodePointName(int code) {
  return "U+" + Hex(static_cast<unsigned>(code), code > 0xFFFF ? 6 : 4);
}

std::string CodeName(int code) {
  std::string name = CodePointName(code);
  const auto codePoint = static_cast<char32_t>(code);
  // Surrogates, from 0xD800, have no UTF-8 form to append; the bound leaves every higher code
  // without its character as well.
  if (!IsControlCharacter(codePoint) && code != ' ' && code < 0xD800) {
    name += " '";
    AppendUtf8(name, codePoint);
    name += "'";
  }
  return name;
}

}  // namespace cellfont
