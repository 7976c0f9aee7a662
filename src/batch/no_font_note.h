#pragma once

#include <filesystem>
#include <string>

#include "batch/font_folder.h"

namespace cellfont {

// The line for a run whose fonts folder holds no file the selection takes:
// what it looked for, and the font files of other kinds it skipped, with the
// option that takes the most common kind. "no file matched *.ttf; 12 .otf
// files here: --include '*.otf'", or "no file matched *.ttf; no other font
// files here either". Without the program's prefix.
std::string NoFontLine(const std::filesystem::path& folder, const FontSelection& selection);

}  // namespace cellfont
