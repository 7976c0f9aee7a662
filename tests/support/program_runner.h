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

// A shell prefix that preloads the fault injector (tests/support/fault_inject)
// with its switches, e.g. "FAULT_INJECT_THREADS=1".
std::string WithFaults(const std::string& switches);

// Text quoted for bash.
std::string Quoted(const std::string& text);

// Runs `command` in bash from `startIn` with no display, standard output and
// error captured unless the command redirects them itself. Every program here
// starts as from a user's shell: SIGINT, SIGTERM and SIGHUP at their defaults.
ProgramRun RunShell(const std::string& command, const std::filesystem::path& startIn = "/");

// The built program with `args`, run headless from `startIn`.
ProgramRun RunCellfont(const std::vector<std::string>& args,
                       const std::filesystem::path& startIn = "/");

// The built program with `args` started headless in the background from
// `startIn`, its standard output and error going to the given files.
// `shellPrefix` runs before it in the same shell (e.g. "export X=1;").
pid_t StartCellfont(const std::vector<std::string>& args, const std::filesystem::path& startIn,
                    const std::filesystem::path& out, const std::filesystem::path& err,
                    const std::string& shellPrefix = "");
// Waits for a started program: its exit status, or 128 + the signal that ended it.
int WaitForExit(pid_t pid);

// Copies the built program into `folder` (the folder it then works in), and runs
// it headless from the working directory `startIn`. `shellPrefix` runs before
// it in the same shell (e.g. "ulimit -f 1;").
ProgramRun RunProgramIn(const std::filesystem::path& folder,
                        const std::filesystem::path& startIn = "/",
                        const std::string& shellPrefix = "");

}  // namespace cellfont::testing
