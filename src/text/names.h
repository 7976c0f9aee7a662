#pragma once

#include <string>
#include <string_view>

namespace cellfont {

// Font file names are untrusted bytes. These are the rules for showing them
// and for telling a font file by its name.

// Whether a code point is a control character: C0 (U+0000..U+001F), DEL
// (U+007F) or C1 (U+0080..U+009F).
bool IsControlCharacter(char32_t codePoint);

// A name as it may be printed on a terminal: the bytes of every control
// character, whether a UTF-8 sequence or a lone byte of 0x00..0x1F or
// 0x7F..0x9F, are written as \xHH, so a name can neither forge a line nor
// steer the terminal. Every other byte stays as it is.
std::string PrintableName(std::string_view name);

// Whether a folder entry's name marks a font file: it ends in ".ttf" in any
// letter case.
bool HasTtfExtension(std::string_view name);

// The name without a final ".ttf" in any letter case; other names unchanged.
std::string_view WithoutTtfExtension(std::string_view name);

// The folder part of a path: cut before its last slash; a path at the root
// keeps the slash, a path without any slash gives ".".
std::string FolderOf(std::string_view path);

// A line the program says about itself on standard error: "cellfont: <text>".
std::string Message(std::string_view text);

}  // namespace cellfont
