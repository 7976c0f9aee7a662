// cellfont: turns every TrueType font of a folder into a bitmap font atlas and
// a width table. See --help.

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <variant>

#include "batch/batch_run.h"
#include "batch/command_line.h"
#include "batch/console.h"
#include "batch/startup.h"
#include "batch/stop_request.h"
#include "canvas/display.h"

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

}  // namespace

int main(int argc, char** argv) {
  InstallFaultHandler();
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
  if (!EnterProgramFolder(error)) {
    std::fprintf(stderr, "cellfont: %s\n", error.c_str());
    return 1;
  }

  std::string note;
  const RunConfig config = ResolveRunConfig(commandLine, FindEnvironment(), note);
  Console console(stdout, stderr, config.progress);
  if (!note.empty()) console.ErrorLine(note);
  StopRequest stop;
  StopOnSignals(stop);
  return ExitStatus(RunBatch(config, console, stop));
}
