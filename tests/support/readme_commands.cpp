/*
 * Finds a tool's command line in the README text and hands it to bash. A tool without a command
 * there yields a ProgramRun with status -1 and a message, and no shell is started.
 */
#include "support/readme_commands.h"

#include <sstream>

#include "support/test_support.h"

namespace cellfont::testing {

std::string ReadmeCommand(const std::string& tool) {
  std::istringstream readme(ReadFile(CELLFONT_README));
  std::string command;
  for (std::string line; std::getline(readme, line);) {
    // Once the first line is taken `command` is no longer empty, so continuation lines are joined
    // whatever they start with.
    if (command.empty() && line.rfind(tool + " ", 0) != 0) continue;
    const bool continued = !line.empty() && line.back() == '\\';
    if (continued) line.pop_back();
    // Joined with nothing in between: "a \" followed by "b" gives "a b".
    command += line;
    if (!continued) break;
  }
  return command;
}

ProgramRun RunReadmeCommand(const std::string& tool, const std::string& stem,
                            const std::filesystem::path& folder) {
  const std::string command = ReadmeCommand(tool);
  if (command.empty())
    return ProgramRun{.exitStatus = -1, .out = {}, .err = "no " + tool + " command in the README"};
  return RunShell("font=" + Quoted(stem) + "; " + command, folder);
}

}  // namespace cellfont::testing
