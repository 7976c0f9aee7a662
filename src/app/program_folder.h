#pragma once

#include <filesystem>
#include <string>

namespace cellfont {

// The folder holding the running program file, where its window module lies.
[[nodiscard]] bool FindProgramFolder(std::filesystem::path& folder, std::string& error);

// Makes the folder holding the running program file the working directory, so
// that "fonts" and "output" are found beside the program wherever it was
// started from, and gives that folder. Returns false with a reason when that
// is not possible.
[[nodiscard]] bool EnterProgramFolder(std::filesystem::path& folder, std::string& error);

}  // namespace cellfont
