#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace cellfont {

// The simple one-to-one lower-case mapping of Unicode 5.1 for a code point of
// the Basic Multilingual Plane; every other code point maps to itself.
char32_t SimpleLowerCase(char32_t codePoint);

// Lower-cases UTF-8 text code point by code point. Bytes that are not valid
// UTF-8 pass through unchanged.
std::string LowerCaseUtf8(std::string_view text);

// One simple lower-case mapping.
struct LowerCasePair {
  char16_t upper;
  char16_t lower;
};

// Every mapping that SimpleLowerCase applies, sorted by `upper`
// (generated: lowercase_table.cpp).
std::span<const LowerCasePair> LowerCasePairs();

}  // namespace cellfont
