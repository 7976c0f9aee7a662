#pragma once

#include <array>
#include <cstdint>

namespace cellfont {

// The built-in 8 × 16 one-bit font for character codes 32 to 127.
inline constexpr int kDefaultFontFirstCode = 32;
inline constexpr int kDefaultFontGlyphCount = 96;
inline constexpr int kDefaultFontWidth = 8;
inline constexpr int kDefaultFontHeight = 16;
inline constexpr int kDefaultFontDataSize = kDefaultFontGlyphCount * kDefaultFontHeight;

// Row r of glyph g is byte r · 96 + g; its bit b (1 << b) is column b, bit 0
// the leftmost column.
const std::array<uint8_t, kDefaultFontDataSize>& DefaultFontData();

}  // namespace cellfont
