// cellfont: turns every TrueType font of a folder into a bitmap font atlas and
// a width table. See --help.

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "app/command_line.h"
#include "app/console.h"
#include "app/signals.h"
#include "app/startup.h"
#include "batch/batch_run.h"
#include "canvas/display.h"
#include "export/bdf.h"
#include "export/bmfont.h"
#include "export/preview_page.h"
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
    case RunOutcome::End::kWalked:
    case RunOutcome::End::kEscaped:
      break;
  }
  return outcome.resultFileFailed || outcome.fontFailed || reportLinesLost ? 1 : 0;
}

// The writers of what the options ask for beyond the result files, in the
// order they write each font.
std::vector<std::unique_ptr<ResultSink>> SinksFor(const ProgramConfig& program, RunEvents& events) {
  std::vector<std::unique_ptr<ResultSink>> sinks;
  if (program.fnt) {
    sinks.push_back(std::make_unique<BmFontSink>(program.geometry, program.fntForm, events));
  }
  if (program.bdf) sinks.push_back(std::make_unique<BdfSink>(program.geometry, events));
  if (program.preview) {
    sinks.push_back(
        std::make_unique<PreviewSink>(program.run.outputFolder, program.geometry, events));
  }
  return sinks;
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
    std::fprintf(stderr, "%s\n", Message(error).c_str());
    return 1;
  }

  std::string note;
  const ProgramConfig program = ResolveProgramConfig(commandLine, FindEnvironment(), note);
  Console console(stdout, stderr, {.progress = program.progress, .trace = program.verbose},
                  program.geometry);
  if (!note.empty()) console.ErrorLine(note);
  const std::vector<std::unique_ptr<ResultSink>> sinks = SinksFor(program, console);
  StopRequest stop;
  StopOnSignals(stop);
  const RunOutcome outcome = RunBatch(program.run, program.geometry, console, sinks, stop);
  console.EndProgress();
  return ExitStatus(outcome, console.reportLinesLost());
}
