#include "imagefont/glyph_rendering.h"

#include <array>
#include <utility>

namespace cellfont {
namespace {

constexpr std::array<std::pair<Hinting, std::string_view>, 4> kNames = {{
    {Hinting::kAuto, "auto"},
    {Hinting::kNative, "native"},
    {Hinting::kLight, "light"},
    {Hinting::kNone, "none"},
}};

}  // namespace

std::string_view HintingName(Hinting hinting) {
  for (const auto& [value, name] : kNames) {
    if (value == hinting) return name;
  }
  return "auto";
}

bool HintingFromName(std::string_view name, Hinting& hinting) {
  for (const auto& [value, text] : kNames) {
    if (text == name) {
      hinting = value;
      return true;
    }
  }
  return false;
}

}  // namespace cellfont
