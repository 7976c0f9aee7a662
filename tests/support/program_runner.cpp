#include "support/program_runner.h"

#include <sys/wait.h>

#include <cstdlib>

#include "support/test_support.h"

namespace cellfont::testing {

namespace {

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

ProgramRun RunProgramIn(const std::filesystem::path& folder, const std::filesystem::path& startIn,
                        const std::string& shellPrefix) {
  const auto program = folder / "cellfont";
  std::filesystem::copy_file(ProgramPath(), program,
                             std::filesystem::copy_options::overwrite_existing);
  TempDir capture;
  const auto outPath = capture.path() / "out";
  const auto errPath = capture.path() / "err";
  const std::string command = "cd " + Quoted(startIn.string()) +
                              " && unset DISPLAY WAYLAND_DISPLAY && " + shellPrefix + " " +
                              Quoted(program.string()) + " >" + Quoted(outPath.string()) + " 2>" +
                              Quoted(errPath.string()) + " </dev/null";
  const int status = std::system(("bash -c " + Quoted(command)).c_str());
  ProgramRun run;
  if (WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
  run.out = ReadFile(outPath);
  run.err = ReadFile(errPath);
  return run;
}

}  // namespace cellfont::testing
