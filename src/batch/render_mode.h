#pragma once

#include <string_view>

#include "text/value_names.h"

namespace cellfont {

// What the atlas pixels are.
enum class RenderMode {
  kThreshold,  // the antialiased coverage cut at 128: opaque white ink, else transparent (default)
  kMono,       // FreeType's monochrome rasteriser: white where it sets a bit
  kGray,       // the antialiased coverage kept: white with alpha equal to the coverage
};

// The names --render gives the modes, the default first.
inline constexpr ValueNames<RenderMode, 3> kRenderModeNames = {{
    {RenderMode::kThreshold, "threshold"},
    {RenderMode::kMono, "mono"},
    {RenderMode::kGray, "gray"},
}};

// "threshold", "mono", "gray".
std::string_view RenderModeName(RenderMode mode);
// The mode named `name`; false for any other text.
[[nodiscard]] bool RenderModeFromName(std::string_view name, RenderMode& mode);

}  // namespace cellfont
