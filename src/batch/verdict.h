#pragma once

#include <string>
#include <string_view>

#include "batch/font_result.h"
#include "batch/geometry.h"

namespace cellfont {

// What is said of a file FreeType cannot read, in every run and in its verdict.
inline constexpr std::string_view kUnreadableNote =
    "not a font FreeType can read; measured with the built-in font";

// Why a font gave what it gave, in words: "Best 14", "no result: best size 12
// has 2031 fringe pixels (499 allowed)", "no result: no size fits the 16x16
// cell", "no result: does not map U+0041 'A' (and 40 more)", ...
std::string Verdict(const FontResult& result, const Geometry& geometry);

}  // namespace cellfont
