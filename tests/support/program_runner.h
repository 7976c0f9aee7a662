#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace cellfont::testing {

// What a run of the program left behind.
struct ProgramRun {
  int exitStatus = -1;  // the exit status, or 128 + the signal that ended it
  std::string out;
  std::string err;
};

// Text quoted for bash.
std::string Quoted(const std::string& text);

// Runs `command` in bash from `startIn` with no display, standard output and
// error captured unless the command redirects them itself. Like every start of
// a program here, it begins with the default actions of SIGINT, SIGTERM and
// SIGHUP, as from a user's shell.
ProgramRun RunShell(const std::string& command, const std::filesystem::path& startIn = "/");

// The built program with `args`, run headless from `startIn`.
ProgramRun RunCellfont(const std::vector<std::string>& args,
                       const std::filesystem::path& startIn = "/");

// The built program with `args` started headless in the background from
// `startIn`, its standard output and error going to the given files. A
// `launcher` such as "nohup" runs it (and execs it, keeping the process id).
pid_t StartCellfont(const std::vector<std::string>& args, const std::filesystem::path& startIn,
                    const std::filesystem::path& out, const std::filesystem::path& err,
                    const std::string& launcher = "");
// Waits for a started program: its exit status, or 128 + the signal that ended it.
int WaitForExit(pid_t pid);

// Copies the built program into `folder` (the folder it then works in), and runs
// it headless from the working directory `startIn`. `shellPrefix` runs before
// it in the same shell (e.g. "ulimit -f 1;").
ProgramRun RunProgramIn(const std::filesystem::path& folder,
                        const std::filesystem::path& startIn = "/",
                        const std::string& shellPrefix = "");

}  // namespace cellfont::testing
