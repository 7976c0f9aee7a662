#pragma once

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

#include "batch/geometry.h"
#include "batch/run_events.h"

namespace cellfont {

// "[ 37/212]  17% NotoSans-Bold.ttf", then " ETA m:ss" once `eta` is known.
std::string ProgressText(int done, int total, std::string_view name,
                         std::chrono::seconds eta = std::chrono::seconds(-1));

// What the run prints: report lines on standard output, messages and, when
// asked, a trace line per font on standard error, and the progress line. Lines
// end in CR LF, like every line the program writes. The progress line is
// erased before any other line and at the end.
class Console : public RunEvents {
 public:
  struct Options {
    bool progress = false;  // the self-updating progress line
    bool trace = false;     // a line per font that explains its figures
    bool report = true;     // the report lines (off where standard output carries the summary)
  };
  Console(std::FILE* out, std::FILE* err, Options options, const Geometry& geometry);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;
  ~Console() { EndProgress(); }

  // A report line on standard output, flushed at once, unless the report is
  // off. When standard output cannot take it, says so once on standard error.
  void ReportLine(const std::string& line) override;
  void ErrorLine(const std::string& line) override;
  // Shows that `done` of `total` fonts are done and `name` comes next.
  void Progress(int done, int total, const std::string& name) override;
  // The trace line of the font, when asked for.
  void Measured(const FontResult& result) override;
  void TraceNote(const std::string& line) override;
  void EndProgress();

  bool reportLinesLost() const { return reportLinesLost_; }

 private:
  void EraseProgress();
  // Text on standard error, flushed.
  void WriteError(std::string_view text);
  // Shows the last progress text again after another line took its place.
  void RedrawProgress();

  std::FILE* out_;
  std::FILE* err_;
  bool progress_;
  bool trace_;
  bool report_;
  const Geometry& geometry_;
  bool progressShown_ = false;
  bool progressEnded_ = false;
  std::string progressText_;
  bool reportLinesLost_ = false;
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point lastDrawn_{};
};

}  // namespace cellfont
