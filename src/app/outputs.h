#pragma once

#include "export/bmfont.h"

namespace cellfont {

// What a run writes beyond the result files, as the command line asks for it
// and the sinks take it.
struct Outputs {
  bool fnt = false;  // a BMFont descriptor beside each atlas
  BmFontForm fntForm = BmFontForm::kText;
  bool bdf = false;      // a BDF font beside each atlas
  bool gfx = false;      // a GFX font header beside each atlas
  bool preview = false;  // index.html to choose from, after the run
};

}  // namespace cellfont
