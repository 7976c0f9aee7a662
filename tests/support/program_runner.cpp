#include "support/program_runner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>

#include "support/test_support.h"

extern char** environ;

namespace cellfont::testing {

namespace {

// Spawn attributes that start a child as a user's shell does: SIGINT, SIGTERM
// and SIGHUP at their default actions and no signal blocked, whatever this test
// program inherited (under nohup SIGHUP is ignored, and an ignored signal stays
// ignored across exec, where even bash cannot undo it).
class DefaultSignals {
 public:
  DefaultSignals() {
    posix_spawnattr_init(&attributes_);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, signal);
    posix_spawnattr_setsigdefault(&attributes_, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes_, &none);
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  ~DefaultSignals() { posix_spawnattr_destroy(&attributes_); }
  DefaultSignals(const DefaultSignals&) = delete;
  DefaultSignals& operator=(const DefaultSignals&) = delete;

  const posix_spawnattr_t* get() const { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

// Starts `bash -c script` with default signal actions.
pid_t StartShell(const std::string& script) {
  const char* const argv[] = {"bash", "-c", script.c_str(), nullptr};
  const DefaultSignals attributes;
  pid_t pid = 0;
  if (posix_spawnp(&pid, "bash", nullptr, attributes.get(), const_cast<char* const*>(argv),
                   environ) != 0) {
    throw std::runtime_error("cannot start bash");
  }
  return pid;
}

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
  ProgramRun run;
  // bash reports a command ended by a signal as 128 + the signal.
  run.exitStatus = WaitForExit(StartShell(script));
  run.out = ReadFile(outPath);
  run.err = ReadFile(errPath);
  return run;
}

ProgramRun RunCellfont(const std::vector<std::string>& args, const std::filesystem::path& startIn) {
  return RunShell(CommandLineOf(ProgramPath(), args), startIn);
}

pid_t StartCellfont(const std::vector<std::string>& args, const std::filesystem::path& startIn,
                    const std::filesystem::path& out, const std::filesystem::path& err,
                    const std::string& launcher) {
  return StartShell("cd " + Quoted(startIn.string()) +
                    " && unset DISPLAY WAYLAND_DISPLAY && exec " + launcher + " " +
                    CommandLineOf(ProgramPath(), args) + " >" + Quoted(out.string()) + " 2>" +
                    Quoted(err.string()) + " </dev/null");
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
