#pragma once

#include <string>

#include "batch/font_result.h"

namespace cellfont {

// Why a font gave what it gave, in words: "Best 14", "no result: best size 12
// has 2031 fringe pixels (499 allowed)", "no result: no size fits the 16x16
// cell", ...
std::string Verdict(const FontResult& result);

// The --verbose line of a font: "<name>: 12:<maxInkX>,<maxInkY>/<grayCount>[*]
// 13:... -> <verdict>", with * after each accepted size.
std::string TraceLine(const FontResult& result);

}  // namespace cellfont
