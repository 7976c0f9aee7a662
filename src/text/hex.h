#pragma once

#include <string>

namespace cellfont {

// `value` in `digits` upper-case hexadecimal digits, the higher ones cut off.
std::string Hex(unsigned value, int digits);

}  // namespace cellfont
