#pragma once

#include <string>
#include <string_view>

namespace cellfont {

// JSON text for machine readers. File names are untrusted bytes, while a JSON
// string holds Unicode text only: a name that is not UTF-8 is written as text
// with U+FFFD for each byte that starts no UTF-8 character, and its exact
// bytes go beside it in hexadecimal (JsonHexBytes), under a key of its own.

// Whether `text` is well-formed UTF-8 throughout (DecodeUtf8's rules).
bool IsUtf8(std::string_view text);

// A JSON string literal of the text: '"' and '\' escaped, every control
// character (C0, DEL, C1) as a \u escape (\n, \r and \t as such), each byte
// that starts no UTF-8 character as U+FFFD, everything else as it is.
std::string JsonString(std::string_view text);

// A JSON string literal of the bytes in lower-case hexadecimal, two digits a
// byte: "666f" for "fo".
std::string JsonHexBytes(std::string_view bytes);

// "\u" and four lower-case hexadecimal digits of `value` (at most 0xFFFF).
std::string JsonUnicodeEscape(unsigned value);

}  // namespace cellfont
