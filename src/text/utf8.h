#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace cellfont {

// A code point decoded from the front of UTF-8 text, and how many bytes it took.
struct Utf8Char {
  char32_t codePoint;
  size_t length;
};

// Decodes one well-formed UTF-8 sequence at the front of `text`: no overlong
// form, no surrogate, nothing beyond U+10FFFF, nothing cut short. Nothing for
// empty text or a byte that starts no such sequence.
std::optional<Utf8Char> DecodeUtf8(std::string_view text);

// As DecodeUtf8, but a byte that starts no sequence stands for itself: a
// code point of its value, one byte long (0x80..0x9F are what 8-bit
// terminals take for C1 controls). `text` must not be empty.
Utf8Char DecodeUtf8OrByte(std::string_view text);

// Appends the UTF-8 form of a code point (at most U+10FFFF).
void AppendUtf8(std::string& out, char32_t codePoint);

}  // namespace cellfont
