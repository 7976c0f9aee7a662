#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace cellfont {

// Whether a folder entry is handed to ProcessFont: its last four characters,
// upper-cased, are ".TTF".
bool IsFontFileName(std::string_view name);

// Lists `folder` in the order the system enumerates it (nothing sorted or left
// out; "." and ".." included where listed) and calls processFont for every
// name that passes IsFontFileName, waiting for each. A missing folder, or a
// file in its place, lists nothing.
void WalkFontFolder(const std::string& folder,
                    const std::function<void(const std::string&)>& processFont);

}  // namespace cellfont
