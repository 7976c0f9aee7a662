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

}  // namespace cellfont
