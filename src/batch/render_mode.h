#pragma once

#include <string_view>

namespace cellfont {

// What the atlas pixels are.
enum class RenderMode {
  kThreshold,  // the antialiased coverage cut at 128: opaque white ink, else transparent (default)
  kMono,       // FreeType's monochrome rasteriser: white where it sets a bit
  kGray,       // the antialiased coverage kept: white with alpha equal to the coverage
};

// "threshold", "mono", "gray".
std::string_view RenderModeName(RenderMode mode);
// The mode named `name`; false for any other text.
[[nodiscard]] bool RenderModeFromName(std::string_view name, RenderMode& mode);

}  // namespace cellfont
