/*
 * Looks modes up in kRenderModeNames in both directions, so a name and its mode cannot disagree.
 */
#include "batch/render_mode.h"

namespace cellfont {

std::string_view RenderModeName(RenderMode mode) { return NameOf(kRenderModeNames, mode); }

bool RenderModeFromName(std::string_view name, RenderMode& mode) {
  return ValueNamed(kRenderModeNames, name, mode);
}

}  // namespace cellfont
