#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/outputs.h"
#include "batch/geometry.h"
#include "batch/run_config.h"

namespace cellfont {

// The options as given on the command line, before any default is chosen.
struct CommandLine {
  // With no argument at all the program works in its own folder, as a program
  // without a command line; with any, in the current directory.
  bool inProgramFolder = true;
  std::optional<std::filesystem::path> fontsFolder;
  std::optional<std::filesystem::path> outputFolder;
  bool fontsGiven = false;                 // --fonts was typed, not taken by default
  bool outputGiven = false;                // --output was typed
  std::optional<int> jobs;                 // 0: one job per processor
  std::chrono::seconds fontTimeLimit{10};  // 0: none
  bool headless = false;
  bool verbose = false;
  bool noProgress = false;
  Outputs
      outputs;  // from --fnt, --fnt-format, --bdf, --gfx, --lvgl, --lvgl-bpp, --preview, --summary
  Geometry geometry = Geometry::Default();  // from --cell, --sizes, --chars, ...
  // Which fonts of a collection are taken, and which give results.
  bool recursive = false;
  std::vector<std::string> includePatterns{};  // none given: the default pattern
  std::vector<int> requiredCodes{};
};

// The run ends before it starts: --help, --version, or a usage error.
struct EarlyExit {
  int status = 0;
  std::string out;  // for standard output
  std::string err;  // for standard error, one line
};

// Reads the arguments: the command line to run, or how the program ends
// before the run (help and version are no failure, so this is an outcome
// rather than an error). Nothing is read or written here, but for the file
// that --chars @FILE names.
[[nodiscard]] std::variant<CommandLine, EarlyExit> ParseCommandLine(int argc,
                                                                    const char* const* argv);

// What the run's defaults depend on, found out by main.
struct RunEnvironment {
  bool displayAvailable = false;  // a display server may be reached
  bool stderrIsTerminal = false;
  int processors = 1;
};

// Everything main runs with: the run's configuration, the geometry, and what
// the program shows and writes beyond the result files.
struct ProgramConfig {
  RunConfig run;
  Geometry geometry = Geometry::Default();
  bool verbose = false;   // a line per font on standard error that explains its figures
  bool progress = false;  // a self-updating progress line on standard error
  Outputs outputs;
};

// The options with their defaults filled in. A window shows one font at a
// time, so several jobs run headless; `note` then says so.
ProgramConfig ResolveProgramConfig(const CommandLine& commandLine,
                                   const RunEnvironment& environment, std::string& note);

// Checks the folders given on the command line; a given output folder that
// does not exist yet must be one the run can make (in a folder it may write
// in), which the run does once the fonts are listed (RunConfig). Relative
// paths are taken from the current directory. False, with a one-line error
// naming the option and the folder, when they are not fit.
[[nodiscard]] bool PrepareGivenFolders(const CommandLine& commandLine, std::string& error);

}  // namespace cellfont
