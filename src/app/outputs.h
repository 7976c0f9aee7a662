#pragma once

#include <string>

#include "export/advance_rule.h"
#include "export/bmfont.h"

namespace cellfont {

// What a run writes beyond the result files, and how its font files set the
// measured cells as text, as the command line asks for it and the sinks take it.
struct Outputs {
  AdvanceRule advance = AdvanceRule::kInk;  // --advance: how far each exported glyph moves the pen
  bool fnt = false;                         // a BMFont descriptor beside each atlas
  BmFontForm fntForm = BmFontForm::kText;
  bool bdf = false;   // a BDF font beside each atlas
  bool gfx = false;   // a GFX font header beside each atlas
  bool lvgl = false;  // an LVGL font beside each atlas
  int lvglBpp = 1;    // its bits per pixel: from --lvgl-bpp with --render gray (default 4), else 1
  bool preview = false;  // index.html to choose from, after the run
  // The JSON account of the run, after it: its file, "-" for standard output
  // (which then carries no report line); empty for none.
  std::string summary{};
};

}  // namespace cellfont
