// cellfont: turns every TrueType font of a folder into a bitmap font atlas and
// a width table. See --help.

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "app/command_line.h"
#include "app/console.h"
#include "app/fault_report.h"
#include "app/malloc_tuning.h"
#include "app/program_folder.h"
#include "app/result_sinks.h"
#include "app/run_summary.h"
#include "app/signals.h"
#include "batch/batch_run.h"
#include "canvas/display.h"
#include "canvas/window_module.h"
#include "text/names.h"

namespace {

using namespace cellfont;

constexpr int kUsageError = 2;

// The one place where how a run ended becomes the exit status.
int ExitStatus(const RunOutcome& outcome, bool reportLinesLost) {
  switch (outcome.end) {
    case RunOutcome::End::kStreamFailed:
      return 255;
    case RunOutcome::End::kInterrupted:
      return 128 + outcome.signal;
    case RunOutcome::End::kCompleted:
    case RunOutcome::End::kEscaped:
      break;
  }
  const bool failed = outcome.resultFileFailed || outcome.fontFailed || outcome.folderUnlisted;
  return failed || reportLinesLost ? 1 : 0;
}

RunEnvironment FindEnvironment() {
  return RunEnvironment{.displayAvailable = DisplayServerAvailable(),
                        .stderrIsTerminal = isatty(STDERR_FILENO) == 1,
                        .processors = static_cast<int>(std::thread::hardware_concurrency())};
}

// Without arguments the run is quiet about a missing fonts folder but for
// this one line, so that a first try does not end in silence.
void SayWhenNoFontsFolder() {
  std::error_code error;
  if (std::filesystem::is_directory("fonts", error)) return;
  const std::filesystem::path here = std::filesystem::current_path(error);
  std::fprintf(stderr, "%s\r\n",
               Message("no fonts folder in " + PrintableName(here.string()) +
                       "; nothing to do (see cellfont --help)")
                   .c_str());
}

// The run's configuration, with the window module when the run shows a
// window. A run whose module cannot be loaded becomes one without a display
// (headless, with the jobs that gives), and a line says why.
struct RunSetUp {
  ProgramConfig program;
  std::optional<WindowModule> window;
  std::vector<std::string> notes;  // lines for standard error
};

RunSetUp SetUpRun(const CommandLine& commandLine, const std::filesystem::path& programFolder) {
  RunEnvironment environment = FindEnvironment();
  std::string note;
  RunSetUp setUp{ResolveProgramConfig(commandLine, environment, note), std::nullopt, {}};
  if (!setUp.program.run.headless) {
    if (std::string whyNot; !FindWindowModule(programFolder, setUp.window.emplace(), whyNot)) {
      setUp.window.reset();
      setUp.notes.push_back(NoWindowLine(whyNot));
      environment.displayAvailable = false;
      note.clear();
      setUp.program = ResolveProgramConfig(commandLine, environment, note);
    }
  }
  if (!note.empty()) setUp.notes.push_back(note);
  return setUp;
}

}  // namespace

int main(int argc, char** argv) {
  InstallFaultHandler();
  KeepFreedMemoryForReuse();
  FitMallocToAddressLimit();
  // A file that outgrows the size limit then fails to write instead of killing the run.
  std::signal(SIGXFSZ, SIG_IGN);

  const auto parsed = ParseCommandLine(argc, argv);
  if (const auto* early = std::get_if<EarlyExit>(&parsed)) {
    std::fputs(early->out.c_str(), stdout);
    if (!early->err.empty()) std::fprintf(stderr, "%s\n", early->err.c_str());
    return early->status;
  }
  CommandLine commandLine = std::get<CommandLine>(parsed);
  std::string error;
  if (!PrepareGivenFolders(commandLine, error)) {
    std::fprintf(stderr, "%s\n", Message(error).c_str());
    return kUsageError;
  }
  std::filesystem::path programFolder;
  const bool found = commandLine.inProgramFolder ? EnterProgramFolder(programFolder, error)
                                                 : FindProgramFolder(programFolder, error);
  if (!found) {
    std::fprintf(stderr, "%s\n", Message(error).c_str());
    return 1;
  }
  if (commandLine.inProgramFolder) SayWhenNoFontsFolder();

  const RunSetUp setUp = SetUpRun(commandLine, programFolder);
  const ProgramConfig& program = setUp.program;
  Console console(stdout, stderr,
                  {.progress = program.progress,
                   .trace = program.verbose,
                   .report = program.outputs.summary != kSummaryToStandardOutput},
                  program.geometry);
  for (const std::string& note : setUp.notes) console.ErrorLine(note);
  const std::vector<std::unique_ptr<ResultSink>> sinks = SinksFor(program, console);
  StopRequest stop;
  StopOnSignals(stop);
  const RunOutcome outcome = RunBatch(program.run, program.geometry, console, sinks, stop,
                                      setUp.window ? setUp.window->Factory() : DisplayFactory());
  console.EndProgress();
  return ExitStatus(outcome, console.reportLinesLost());
}
