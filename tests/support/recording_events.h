#pragma once

#include <string>

#include "batch/run_events.h"

namespace cellfont::testing {

// Keeps what a run tells, as the console would print it: report lines in
// `out`, error lines and text in `err`, trace notes in `notes`, each line
// ending in CR LF.
class RecordingEvents : public RunEvents {
 public:
  void Progress(int, int, const std::string&) override {}
  void Measured(const FontResult&) override { ++measured; }
  void TraceNote(const std::string& line) override { notes += line + "\r\n"; }
  void ReportLine(const std::string& line) override { out += line + "\r\n"; }
  void ErrorLine(const std::string& line) override { err += line + "\r\n"; }

  std::string out;
  std::string err;
  std::string notes;
  int measured = 0;
};

}  // namespace cellfont::testing
