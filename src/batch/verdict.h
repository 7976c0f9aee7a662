#pragma once

#include <string>
#include <string_view>

#include "batch/font_result.h"
#include "batch/geometry.h"

namespace cellfont {

// What is said of a file FreeType cannot read, in every run and in its verdict.
inline constexpr std::string_view kUnreadableNote =
    "not a font FreeType can read; measured with the built-in font";

// What is said of a font measured with the built-in font at some sizes: the
// note above for a file FreeType cannot read; for a font it reads that will
// not load at a size (a bitmap font without a strike small enough), its
// strikes and those sizes: "strikes at 16 px only; measured with the built-in
// font at 12-15 px".
std::string BuiltInNote(const FontResult& result);

// Why a font gave what it gave, in words, naming what decided it: "best size
// 14", "no result: best size 15 has 2538 fringe pixels (499 allowed; most in
// U+0080–U+009F)", "no result: no size fits the 8x16 cell: U+00AD '­' is 9 px
// wide at 12 px (and 3 more)", "no result: does not map U+0041 'A' (and 40
// more)", "no result: no size fits the 16x16 cell: U+006A 'j' reaches 1 px
// left of the cell at 12 px", ...
// Fringe gathers "most in" a block of 32 codes (U+0080–U+009F, U+00A0–U+00BF,
// ...: starting at a multiple of 32) when that block holds more than half of
// the best size's fringe pixels. The character named for "no size fits" is the
// first, in code order, whose ink overflows the cell at the first size
// measured; "(and N more)" counts the others when that size was measured
// whole (the early stop of a run without --verbose measures no further).
std::string Verdict(const FontResult& result, const Geometry& geometry);

// Of a font without results, why: Verdict's words after "no result: ".
std::string WhyNoResult(const FontResult& result, const Geometry& geometry);

}  // namespace cellfont
