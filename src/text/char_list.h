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
// each from 32 to 65535. Gives the codes ascending, each once; on a malformed
// list or a code out of range, nothing, with the reason in `error`.
std::vector<int> ParseCharList(std::string_view list, std::string& error);

// Every distinct character of UTF-8 text, ascending, controls (C0, DEL, C1)
// and line breaks left out, and only those from 32 to 65535; nothing, with
// the reason in `error`, when the text is not UTF-8.
std::vector<int> CharsOfText(std::string_view text, std::string& error);

// "U+0041": a code from 0 to 65535 in four hex digits.
std::string CodePointName(int code);

// "U+0041 'A'": a code as a user reads it, the character itself only when printable.
std::string CodeName(int code);

}  // namespace cellfont
