// cellfont: turns every TrueType font of a folder into a bitmap font atlas and
// a width table. See --help.

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "batch/batch_run.h"
#include "batch/command_line.h"
#include "batch/console.h"
#include "batch/startup.h"
#include "batch/stop_request.h"
#include "canvas/display.h"
#include "canvas/window_module.h"

namespace {

using namespace cellfont;

constexpr int kUsageError = 2;

// The one place where how a run ended becomes the exit status.
int ExitStatus(const RunOutcome& outcome) {
  switch (outcome.end) {
    case RunOutcome::End::kStreamFailed:
      return 255;
    case RunOutcome::End::kInterrupted:
      return 128 + outcome.signal;
    case RunOutcome::End::kWalked:
    case RunOutcome::End::kEscaped:
      break;
  }
  return outcome.resultFileFailed || outcome.fontFailed || outcome.reportLinesLost ? 1 : 0;
}

RunEnvironment FindEnvironment() {
  return RunEnvironment{.displayAvailable = DisplayServerAvailable(),
                        .stderrIsTerminal = isatty(STDERR_FILENO) == 1,
                        .processors = static_cast<int>(std::thread::hardware_concurrency())};
}

// Folders given on the command line are taken from the current directory;
// the program then works in its own folder, where the default ones are.
void AnchorGivenFolders(CommandLine& commandLine) {
  for (auto* folder : {&commandLine.fontsFolder, &commandLine.outputFolder}) {
    if (*folder) **folder = std::filesystem::absolute(**folder);
  }
}

// The run's configuration, with the window module when the run shows a
// window. A run whose module cannot be loaded becomes one without a display
// (headless, with the jobs that gives), and a line says why.
struct RunSetUp {
  RunConfig config;
  std::optional<WindowModule> window;
  std::vector<std::string> notes;  // lines for standard error
};

RunSetUp SetUpRun(const CommandLine& commandLine, const std::filesystem::path& programFolder) {
  RunEnvironment environment = FindEnvironment();
  std::string note;
  RunSetUp setUp{ResolveRunConfig(commandLine, environment, note), std::nullopt, {}};
  if (!setUp.config.headless) {
    auto found = FindWindowModule(programFolder);
    if (auto* module = std::get_if<WindowModule>(&found)) {
      setUp.window = std::move(*module);
    } else {
      setUp.notes.push_back(NoWindowLine(std::get<std::string>(found)));
      environment.displayAvailable = false;
      note.clear();
      setUp.config = ResolveRunConfig(commandLine, environment, note);
    }
  }
  if (!note.empty()) setUp.notes.push_back(note);
  return setUp;
}

}  // namespace

int main(int argc, char** argv) {
  InstallFaultHandler();
  KeepFreedMemoryForReuse();
  // A file that outgrows the size limit then fails to write instead of killing the run.
  std::signal(SIGXFSZ, SIG_IGN);

  const auto parsed = ParseCommandLine(argc, argv);
  if (const auto* early = std::get_if<EarlyExit>(&parsed)) {
    std::fputs(early->out.c_str(), stdout);
    if (!early->err.empty()) std::fprintf(stderr, "%s\n", early->err.c_str());
    return early->status;
  }
  CommandLine commandLine = std::get<CommandLine>(parsed);
  if (const std::string error = PrepareGivenFolders(commandLine); !error.empty()) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return kUsageError;
  }
  AnchorGivenFolders(commandLine);
  std::string error;
  std::filesystem::path programFolder;
  if (!EnterProgramFolder(programFolder, error)) {
    std::fprintf(stderr, "cellfont: %s\n", error.c_str());
    return 1;
  }

  const RunSetUp setUp = SetUpRun(commandLine, programFolder);
  Console console(stdout, stderr, setUp.config.progress);
  for (const std::string& note : setUp.notes) console.ErrorLine(note);
  StopRequest stop;
  StopOnSignals(stop);
  return ExitStatus(RunBatch(setUp.config, console, stop, setUp.window ? &*setUp.window : nullptr));
}
