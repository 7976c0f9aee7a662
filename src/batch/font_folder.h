#pragma once

#include <string>
#include <vector>

namespace cellfont {

// The names in `folder` that end in ".ttf" in any letter case, in the order the system
// enumerates them (nothing sorted; sub-folders and other odd entries included,
// for the font reader to refuse). A missing folder, or a file in its place,
// lists nothing.
std::vector<std::string> ListFontFiles(const std::string& folder);

}  // namespace cellfont
