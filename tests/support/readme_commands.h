#pragma once

#include <filesystem>
#include <string>

#include "support/program_runner.h"

namespace cellfont::testing {

// The command line in the README that starts with `tool`, its continued lines
// joined; empty when the README has none. Tests run the commands users copy.
std::string ReadmeCommand(const std::string& tool);

// Runs the README's command for `tool` in `folder`, with the shell variable
// `font` set to `stem` as the README's example sets it.
ProgramRun RunReadmeCommand(const std::string& tool, const std::string& stem,
                            const std::filesystem::path& folder);

}  // namespace cellfont::testing
