#include "imagefont/glyph_rendering.h"

#include "text/value_names.h"

namespace cellfont {
namespace {

constexpr ValueNames<Hinting, 4> kNames = {{
    {Hinting::kAuto, "auto"},
    {Hinting::kNative, "native"},
    {Hinting::kLight, "light"},
    {Hinting::kNone, "none"},
}};

}  // namespace

std::string_view HintingName(Hinting hinting) { return NameOf(kNames, hinting); }

bool HintingFromName(std::string_view name, Hinting& hinting) {
  return ValueNamed(kNames, name, hinting);
}

}  // namespace cellfont
