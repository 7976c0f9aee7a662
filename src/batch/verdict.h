#pragma once

#include <string>

#include "batch/font_result.h"
#include "batch/geometry.h"

namespace cellfont {

// Why a font gave what it gave, in words: "Best 14", "no result: best size 12
// has 2031 fringe pixels (499 allowed)", "no result: no size fits the 16x16
// cell", ...
std::string Verdict(const FontResult& result, const Geometry& geometry);

}  // namespace cellfont
