/*
 * Translates hinting modes to their names and back through the one table kHintingNames.
 */
#include "imagefont/glyph_rendering.h"

namespace cellfont {

std::string_view HintingName(Hinting hinting) { return NameOf(kHintingNames, hinting); }

bool HintingFromName(std::string_view name, Hinting& hinting) {
  return ValueNamed(kHintingNames, name, hinting);
}

}  // namespace cellfont
