#pragma once

#include <string>
#include <string_view>

#include "batch/geometry.h"

namespace cellfont {

// The words and constants of the C font files we write (GFX, LVGL).

// How the atlas pixels were made, in words: the font's hinting and the run's render.
std::string RenderingText(Hinting hinting, RenderMode render);

// `value` in `digits` upper-case hex digits.
std::string Hex(unsigned value, int digits);

// "U+0041", "U+01F600".
std::string CodeText(int code);

// The name as printable ASCII, every other byte as \xHH, for a comment.
std::string CommentText(std::string_view name);

// "0x20", "0x2500": a C constant of two or four digits.
std::string HexConstant(int value);

// "U+0041 'A'" for a line comment: the character shown only where it cannot
// end the comment's line or start a trigraph.
std::string GlyphComment(int code);

}  // namespace cellfont
