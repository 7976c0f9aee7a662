#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cellfont {

// The smallest and largest character code a list may name.
constexpr int kFirstListCode = 32;
constexpr int kLastListCode = 65535;

// Reads a list of character codes and ranges separated by commas, each a
// decimal number or "U+" and hex digits ("32-126,160-255", "U+20-U+7E,U+B0"),
// each from 32 to 65535, into `codes`: ascending, each once. False, with the
// reason in `error`, on a malformed list or a code out of range.
[[nodiscard]] bool ParseCharList(std::string_view list, std::vector<int>& codes,
                                 std::string& error);

// Every distinct character of UTF-8 text into `codes`, ascending, controls
// (C0, DEL, C1) and line breaks left out, and only those from 32 to 65535
// (text without any gives none). False, with the reason in `error`, when the
// text is not UTF-8 or memory runs out.
[[nodiscard]] bool CharsOfText(std::string_view text, std::vector<int>& codes, std::string& error);

// "U+0041": a code in four hex digits, six above 65535.
std::string CodePointName(int code);

// "U+0041 'A'": a code as a user reads it, the character itself only when printable.
std::string CodeName(int code);

}  // namespace cellfont
