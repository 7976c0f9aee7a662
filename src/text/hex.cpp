/*
 * Writes a number in fixed-width hexadecimal, filled from the last digit backwards: 0xB0 in four
 * digits gives "00B0".
 */
#include "text/hex.h"

namespace cellfont {

std::string Hex(unsigned value, int digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex(static_cast<size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, value >>= 4) {
    hex[static_cast<size_t>(i)] = kDigits[value & 0xF];
  }
  return hex;
}

}  // namespace cellfont
