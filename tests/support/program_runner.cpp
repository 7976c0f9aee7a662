/*
 * Runs shell commands and the program under test through bash and collects exit statuses and
 * output. The blocking route sends both streams to files in a temporary folder, waits for bash and
 * reads the files back. The other route returns a process id at once, and its caller must later
 * wait for that process. Paths and arguments are quoted, while commands and prefixes enter the
 * script as raw shell text.
 */
#include "support/program_runner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <stdexcept>

#include "support/test_support.h"

extern char** environ;

namespace cellfont::testing {

namespace {

// Follows the shell's convention for a process ended by a signal: SIGKILL, number 9, gives 137.
int StatusOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

std::string CommandLineOf(const std::filesystem::path& program,
                          const std::vector<std::string>& args) {
  std::string command = Quoted(program.string());
  // Appended piece by piece: in `" " + Quoted(arg)`, an insert at the front of
  // a temporary, GCC 12 at -O3 sees an overlap that cannot be (-Wrestrict).
  for (const std::string& arg : args) command.append(1, ' ').append(Quoted(arg));
  return command;
}

// Starts `script` in bash as a user's shell starts a command: the stop
// signals at their default actions and none blocked, whatever this test
// process inherited (a runner may start it with SIGINT ignored).
pid_t SpawnBash(const std::string& script) {
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, signal);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  // Without these flags posix_spawn ignores the two signal sets above.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  const char* const argv[] = {"bash", "-c", script.c_str(), nullptr};
  pid_t pid = 0;
  const int failed =
      posix_spawnp(&pid, "bash", nullptr, &attributes, const_cast<char* const*>(argv), environ);
  posix_spawnattr_destroy(&attributes);
  if (failed != 0) throw std::runtime_error("cannot start bash");
  return pid;
}

}  // namespace

// Inside single quotes only the quote itself is special, so it is closed, escaped and reopened:
// it's becomes 'it'\''s'. An empty text becomes '' and still counts as one argument.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

ProgramRun RunShell(const std::string& command, const std::filesystem::path& startIn) {
  TempDir capture;
  const auto outPath = capture.path() / "out";
  const auto errPath = capture.path() / "err";
  // The braces make the redirections cover a command of several parts. The command must not end in
  // a semicolon, as one is added here. If cd fails, the command does not run.
  const std::string script =
      "cd " + Quoted(startIn.string()) + " && unset DISPLAY WAYLAND_DISPLAY && { " + command +
      "; } >" + Quoted(outPath.string()) + " 2>" + Quoted(errPath.string()) + " </dev/null";
  int status = 0;
  const pid_t pid = SpawnBash(script);
  ProgramRun run;
  // bash reports a command ended by a signal as 128 + the signal.
  if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
  run.out = ReadFile(outPath);
  run.err = ReadFile(errPath);
  return run;
}

ProgramRun RunCellfont(const std::vector<std::string>& args, const std::filesystem::path& startIn) {
  return RunShell(CommandLineOf(ProgramPath(), args), startIn);
}

pid_t StartCellfont(const std::vector<std::string>& args, const std::filesystem::path& startIn,
                    const std::filesystem::path& out, const std::filesystem::path& err,
                    const std::string& shellPrefix) {
  // With exec the program replaces bash, so the returned id is the program's own and a signal sent
  // to it reaches the program directly. The prefix must be an assignment or end in a separator.
  const std::string script = "cd " + Quoted(startIn.string()) +
                             " && unset DISPLAY WAYLAND_DISPLAY && " + shellPrefix + " exec " +
                             CommandLineOf(ProgramPath(), args) + " >" + Quoted(out.string()) +
                             " 2>" + Quoted(err.string()) + " </dev/null";
  return SpawnBash(script);
}

int WaitForExit(pid_t pid) {
  int status = 0;
  // This also reaps the process, so its status can be fetched just once.
  if (waitpid(pid, &status, 0) != pid) return -1;
  return StatusOf(status);
}

ProgramRun RunProgramIn(const std::filesystem::path& folder, const std::filesystem::path& startIn,
                        const std::string& shellPrefix) {
  // The copy resolves a relative folder against the test's directory, but the run resolves it
  // against startIn, so pass an absolute one.
  const auto program = folder / "cellfont";
  std::filesystem::copy_file(ProgramPath(), program,
                             std::filesystem::copy_options::overwrite_existing);
  return RunShell(shellPrefix + " " + Quoted(program.string()), startIn);
}

// Gives a prefix for the scripts above, ending in its own semicolon. Exporting passes the settings
// on to the programs bash starts afterwards. Earlier sanitizer options are kept: a=1 becomes
// a=1:verify_asan_link_order=0, and an unset variable gets no leading colon.
std::string WithFaults(const std::string& switches) {
  return "export LD_PRELOAD=" + Quoted(CELLFONT_FAULT_INJECT) + " " + switches +
         " ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0\";";
}

}  // namespace cellfont::testing
