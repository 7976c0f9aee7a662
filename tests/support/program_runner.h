#pragma once

#include <filesystem>
#include <string>

namespace cellfont::testing {

// What a run of the program left behind.
struct ProgramRun {
  int exitStatus = -1;  // the exit status, or 128 + the signal that ended it
  std::string out;
  std::string err;
};

// Copies the built program into `folder` (the folder it then works in), and runs
// it headless from the working directory `startIn`. `shellPrefix` runs before
// it in the same shell (e.g. "ulimit -f 1;").
ProgramRun RunProgramIn(const std::filesystem::path& folder,
                        const std::filesystem::path& startIn = "/",
                        const std::string& shellPrefix = "");

}  // namespace cellfont::testing
