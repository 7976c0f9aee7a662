#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "batch/font_result.h"
#include "batch/geometry.h"
#include "batch/result_files.h"
#include "batch/result_sink.h"
#include "batch/run_config.h"
#include "batch/run_events.h"

namespace cellfont {

// Says `text` as an error line (with the program's prefix), unless even that
// fails for want of memory.
void ErrorLineNoThrow(RunEvents& events, const std::string& text) noexcept;

// Passes on what the result files tell, but keeps their lines back until
// every file was attempted, and the report line behind the others: a font
// whose files could not be made for want of memory gets no report line, and
// one that may be written again later has said nothing yet.
class HeldLines final : public RunEvents {
 public:
  explicit HeldLines(RunEvents& events) : events_(events) {}

  void Progress(int done, int total, const std::string& name) override;
  void Measured(const FontResult& result) override;
  void TraceNote(const std::string& line) override;
  void ReportLine(const std::string& line) override;
  void ErrorLine(const std::string& line) override;

  // Says the lines kept back, the report line last and only when
  // `sayReportLine`; forgets them either way, even when saying one throws.
  void Release(bool sayReportLine);
  // Forgets the lines kept back.
  void Forget() noexcept;

 private:
  struct Line {
    bool trace = false;  // a trace note, not an error line
    std::string text;
  };

  RunEvents& events_;
  std::vector<Line> lines_;
  std::optional<std::string> reportLine_;
};

// Everything the user sees of a font, in listing order: its failure, its
// trace, its report line, its files and what the sinks make of it.
class Delivery {
 public:
  Delivery(const RunConfig& config, const Geometry& geometry, RunEvents& events,
           std::span<const std::unique_ptr<ResultSink>> sinks);

  enum class Delivered {
    kDone,      // the font was delivered, or failed with its lines: the run goes on
    kRunEnds,   // the run must end at once
    kWithheld,  // memory ran out before anything of the font was told
  };
  // Delivers one font. `mayWithhold`: memory that ran out before anything
  // of the font was told or taken (the atlas's compression, most likely)
  // leaves the font untold, to be delivered again once more memory is free;
  // otherwise the font is told that its results ran out of memory. `name` is
  // the font's name as listed, which a font that failed for want of memory
  // may lack.
  Delivered Deliver(const std::string& name, const FontResult& result, RunOutcome& outcome,
                    bool mayWithhold = false);
  // After the run, when it was not cut short: what the sinks write at the end.
  void Finish(RunOutcome& outcome);

 private:
  Delivered DeliverOrThrow(const std::string& name, const FontResult& result, RunOutcome& outcome);
  // Tells the trace of the font and the lines its files gave, the report
  // line only when `sayReportLine`.
  void TellFiles(const FontResult& result, bool sayReportLine);

  RunEvents& events_;
  HeldLines heldLines_;
  bool told_ = false;  // something of the font being delivered was told
  ResultFiles files_;
  std::span<const std::unique_ptr<ResultSink>> sinks_;
};

}  // namespace cellfont
