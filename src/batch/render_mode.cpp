#include "batch/render_mode.h"

#include <array>
#include <utility>

namespace cellfont {
namespace {

constexpr std::array<std::pair<RenderMode, std::string_view>, 3> kNames = {{
    {RenderMode::kThreshold, "threshold"},
    {RenderMode::kMono, "mono"},
    {RenderMode::kGray, "gray"},
}};

}  // namespace

std::string_view RenderModeName(RenderMode mode) {
  for (const auto& [value, name] : kNames) {
    if (value == mode) return name;
  }
  return "threshold";
}

bool RenderModeFromName(std::string_view name, RenderMode& mode) {
  for (const auto& [value, text] : kNames) {
    if (text == name) {
      mode = value;
      return true;
    }
  }
  return false;
}

}  // namespace cellfont
