#pragma once

// Names for the cases of parameterised tests, so that test lists and logs say
// which case ran ("3_say__hi__ttf") instead of the bytes of its value.

#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>

namespace cellfont::testing {

// The case's position, then the first characters of `text` with everything
// but ASCII letters and digits made '_': unique by the position, readable by
// the text.
inline std::string CaseName(std::size_t index, std::string_view text) {
  constexpr std::size_t kMaxTextLength = 40;
  std::string name = std::to_string(index) + "_";
  for (const char c : text.substr(0, kMaxTextLength)) {
    name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
  }
  return name;
}

}  // namespace cellfont::testing
