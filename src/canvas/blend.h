#pragma once

#include <cstdint>

namespace cellfont {

// source·α + destination·(255 − α), divided by 255 and rounded to nearest.
// At α = 255 this is the source and at α = 0 the destination, exactly.
inline uint32_t BlendChannel(uint32_t source, uint32_t destination, uint32_t alpha) {
  return (source * alpha + destination * (255 - alpha) + 127) / 255;
}

// BlendChannel on each of red, green and blue of two 0x00RRGGBB colours.
inline uint32_t BlendRgb(uint32_t source, uint32_t destination, uint32_t alpha) {
  uint32_t result = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    result |= BlendChannel((source >> shift) & 0xFF, (destination >> shift) & 0xFF, alpha) << shift;
  }
  return result;
}

// An alpha worked out in floating point, 0 to 255, to the nearest whole
// number with halves rounded up: what std::lround gives there, inline in the
// drawing loops. Not a number gives 0, as lround's out-of-range answer, cut to
// an int, does.
inline int RoundAlpha(double value) {
  if (!(value > 0.0)) return 0;
  if (value >= 255.0) return 255;
  const int whole = static_cast<int>(value);
  // Exact: the fraction of a double below 256 needs no more bits than it has.
  return value - whole >= 0.5 ? whole + 1 : whole;
}

}  // namespace cellfont
