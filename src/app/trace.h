#pragma once

#include <string>

#include "batch/font_result.h"
#include "batch/geometry.h"

namespace cellfont {

// The --verbose line of a font: "<name>: 12:<maxInkX>,<maxInkY>/<grayCount>[*]
// 13:... -> <verdict>; maps <mapped>/<measured>", with * after each accepted
// size, and how many of the measured characters the font maps.
std::string TraceLine(const FontResult& result, const Geometry& geometry);

}  // namespace cellfont
