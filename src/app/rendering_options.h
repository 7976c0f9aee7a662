#pragma once

#include <optional>
#include <string>

#include "batch/geometry.h"

namespace cellfont {

// Reads --hinting (one of auto, native, light, none, or a comma list of them,
// each once) and --render (threshold, mono or gray) into the geometry; either
// may be missing. False with a one-line error naming the option for a
// malformed value, and for light hinting with a mono render, which has no
// light target.
[[nodiscard]] bool ReadRenderingOptions(const std::optional<std::string>& hinting,
                                        const std::optional<std::string>& render,
                                        Geometry& geometry, std::string& error);

}  // namespace cellfont
