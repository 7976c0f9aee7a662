#include "batch/render_mode.h"

#include "text/value_names.h"

namespace cellfont {
namespace {

constexpr ValueNames<RenderMode, 3> kNames = {{
    {RenderMode::kThreshold, "threshold"},
    {RenderMode::kMono, "mono"},
    {RenderMode::kGray, "gray"},
}};

}  // namespace

std::string_view RenderModeName(RenderMode mode) { return NameOf(kNames, mode); }

bool RenderModeFromName(std::string_view name, RenderMode& mode) {
  return ValueNamed(kNames, name, mode);
}

}  // namespace cellfont
