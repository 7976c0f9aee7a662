#pragma once

#include <string>

#include "batch/font_result.h"
#include "batch/geometry.h"

namespace cellfont {

// The --verbose line of a font: "<name>: 12:<maxInkX>,<maxInkY>/<grayCount>[*]
// 13:... -> <verdict>; maps <mapped>/<measured>", with * after each accepted
// size, and how many of the measured characters the font maps. With several
// hintings tried, each one's sizes after its name, "; " between them, and
// "(chosen)" after the one that gave the results: "<name>: auto: 12:...;
// native (chosen): 12:... -> <verdict>; maps ...".
std::string TraceLine(const FontResult& result, const Geometry& geometry);

}  // namespace cellfont
