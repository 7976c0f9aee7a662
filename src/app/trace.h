#pragma once

#include <string>

#include "batch/font_result.h"
#include "batch/geometry.h"

namespace cellfont {

// The --verbose line of a font: "<name>: 12:<maxInkX>,<maxInkY>/<grayCount>[*]
// 13:... -> <verdict>", with * after each accepted size.
std::string TraceLine(const FontResult& result, const Geometry& geometry);

}  // namespace cellfont
