#pragma once

#include <string>

#include "batch/font_result.h"

namespace cellfont {

// What a run tells as it goes. The run calls these from the thread that
// writes, in listing order; app/ shows them on the console.
class RunEvents {
 public:
  virtual ~RunEvents() = default;
  // `done` of `total` fonts are done and `name` comes next.
  virtual void Progress(int done, int total, const std::string& name) = 0;
  // A font's trials are over; called before its files are written.
  virtual void Measured(const FontResult& result) = 0;
  // A line of the trace that is about the run rather than a font (a folder
  // the walk left out), without the program's prefix; shown with the trace only.
  virtual void TraceNote(const std::string& line) = 0;
  // A report line, for standard output.
  virtual void ReportLine(const std::string& line) = 0;
  // A whole line for standard error, its "cellfont: " prefix included.
  virtual void ErrorLine(const std::string& line) = 0;
};

}  // namespace cellfont
