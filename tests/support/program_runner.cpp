#include "support/program_runner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "support/test_support.h"

extern char** environ;

namespace cellfont::testing {

namespace {

int StatusOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

std::string CommandLineOf(const std::filesystem::path& program,
                          const std::vector<std::string>& args) {
  std::string command = Quoted(program.string());
  for (const std::string& arg : args) command += " " + Quoted(arg);
  return command;
}

}  // namespace

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

ProgramRun RunShell(const std::string& command, const std::filesystem::path& startIn) {
  TempDir capture;
  const auto outPath = capture.path() / "out";
  const auto errPath = capture.path() / "err";
  const std::string script =
      "cd " + Quoted(startIn.string()) + " && unset DISPLAY WAYLAND_DISPLAY && { " + command +
      "; } >" + Quoted(outPath.string()) + " 2>" + Quoted(errPath.string()) + " </dev/null";
  const int status = std::system(("bash -c " + Quoted(script)).c_str());
  ProgramRun run;
  // bash reports a command ended by a signal as 128 + the signal.
  if (WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
  run.out = ReadFile(outPath);
  run.err = ReadFile(errPath);
  return run;
}

ProgramRun RunCellfont(const std::vector<std::string>& args, const std::filesystem::path& startIn) {
  return RunShell(CommandLineOf(ProgramPath(), args), startIn);
}

pid_t StartCellfont(const std::vector<std::string>& args, const std::filesystem::path& startIn,
                    const std::filesystem::path& out, const std::filesystem::path& err) {
  const std::string script = "cd " + Quoted(startIn.string()) +
                             " && unset DISPLAY WAYLAND_DISPLAY && exec " +
                             CommandLineOf(ProgramPath(), args) + " >" + Quoted(out.string()) +
                             " 2>" + Quoted(err.string()) + " </dev/null";
  const char* const argv[] = {"bash", "-c", script.c_str(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "bash", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) {
    throw std::runtime_error("cannot start the program");
  }
  return pid;
}

int WaitForExit(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return StatusOf(status);
}

ProgramRun RunProgramIn(const std::filesystem::path& folder, const std::filesystem::path& startIn,
                        const std::string& shellPrefix) {
  const auto program = folder / "cellfont";
  std::filesystem::copy_file(ProgramPath(), program,
                             std::filesystem::copy_options::overwrite_existing);
  return RunShell(shellPrefix + " " + Quoted(program.string()), startIn);
}

}  // namespace cellfont::testing
