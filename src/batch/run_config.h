#pragma once

#include <chrono>
#include <filesystem>
#include <vector>

#include "batch/font_folder.h"

namespace cellfont {

// How one run goes, decided once in main and passed down.
struct RunConfig {
  std::filesystem::path fontsFolder = "fonts";
  std::filesystem::path outputFolder = "output";
  // Make the output folder when it is missing, once the fonts are listed
  // (the command line named it); otherwise it must be there.
  bool makeOutputFolder = false;
  bool headless = false;               // never open a window, even where a display is there
  bool measureEveryCharacter = false;  // measure every character of every size (for the trace)
  int jobs = 1;                        // fonts measured at once
  FontSelection selection;             // which entries of the fonts folder are taken
  // The characters a font must map to give results, ascending; none: no such demand.
  std::vector<int> requiredCodes{};
  // Say in one line when the fonts folder holds no font the selection takes
  // (not in a run without arguments, which stays as it always was).
  bool sayWhenNoFont = false;
  // How long one font may be measured before it is stopped between two
  // characters and given up; zero: as long as it takes.
  std::chrono::seconds fontTimeLimit{10};
};

// How a run ended, for main to turn into the exit status.
struct RunOutcome {
  enum class End {
    kCompleted,     // every font was taken
    kEscaped,       // Escape in the window ended the run between two size trials
    kInterrupted,   // a signal stopped the run
    kStreamFailed,  // atlas bytes could not be written: the run ended at once
  };
  End end = End::kCompleted;
  int signal = 0;                 // the signal that stopped the run
  bool resultFileFailed = false;  // a result file could not be written
  bool fontFailed = false;        // a font could not be measured at all
  bool folderUnlisted = false;    // the fonts folder is there but could not be listed
};

}  // namespace cellfont
