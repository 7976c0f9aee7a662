#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cellfont {

// Whether a folder entry is a font to measure: its last four characters,
// upper-cased, are ".TTF".
bool IsFontFileName(std::string_view name);

// The names in `folder` that pass IsFontFileName, in the order the system
// enumerates them (nothing sorted; sub-folders and other odd entries included,
// for the font reader to refuse). A missing folder, or a file in its place,
// lists nothing.
std::vector<std::string> ListFontFiles(const std::string& folder);

}  // namespace cellfont
