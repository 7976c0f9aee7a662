#pragma once

#include <string_view>

#include "text/value_names.h"

namespace cellfont {

// Which hinter moves a glyph's outline onto the pixel grid before it is rendered.
enum class Hinting {
  kAuto,    // FreeType's auto-hinter, for every font alike (the default)
  kNative,  // the font's own hinting where FreeType's driver has it, else FreeType's fallback
  kLight,   // the light, vertical-only hinting of the antialiased target
  kNone,    // the outline as it is, scaled
};

// How glyphs of a font are loaded and rendered: the hinting, and whether the
// monochrome rasteriser (one bit a pixel, the hinting aimed at it) makes the
// pixels instead of the antialiased one.
struct GlyphRendering {
  Hinting hinting = Hinting::kAuto;
  bool mono = false;

  bool operator==(const GlyphRendering&) const = default;
};

// The names --hinting gives the hintings, the default first.
inline constexpr ValueNames<Hinting, 4> kHintingNames = {{
    {Hinting::kAuto, "auto"},
    {Hinting::kNative, "native"},
    {Hinting::kLight, "light"},
    {Hinting::kNone, "none"},
}};

// "auto", "native", "light", "none".
std::string_view HintingName(Hinting hinting);
// The hinting named `name`; false for any other text.
[[nodiscard]] bool HintingFromName(std::string_view name, Hinting& hinting);

}  // namespace cellfont
