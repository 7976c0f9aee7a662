#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>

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

// Passes on what the result files tell, but keeps their report line back
// until every file was attempted: a font whose files could not be made for
// want of memory gets no report line.
class HeldReportLine final : public RunEvents {
 public:
  explicit HeldReportLine(RunEvents& events) : events_(events) {}

  void Progress(int done, int total, const std::string& name) override;
  void Measured(const FontResult& result) override;
  void TraceNote(const std::string& line) override;
  void ReportLine(const std::string& line) override;
  void ErrorLine(const std::string& line) override;

  // Says the line kept back when `say`; forgets it either way.
  void Release(bool say);

 private:
  RunEvents& events_;
  std::optional<std::string> line_;
};

// Everything the user sees of a font, in listing order: its failure, its
// trace, its report line, its files and what the sinks make of it.
class Delivery {
 public:
  Delivery(const RunConfig& config, const Geometry& geometry, RunEvents& events,
           std::span<const std::unique_ptr<ResultSink>> sinks);

  // False when the run must end at once. `name` is the font's name as
  // listed, which a font that failed for want of memory may lack.
  bool Deliver(const std::string& name, const FontResult& result, RunOutcome& outcome);
  // After the run, when it was not cut short: what the sinks write at the end.
  void Finish(RunOutcome& outcome);

 private:
  bool DeliverOrThrow(const std::string& name, const FontResult& result, RunOutcome& outcome);

  RunEvents& events_;
  HeldReportLine heldLine_;
  ResultFiles files_;
  std::span<const std::unique_ptr<ResultSink>> sinks_;
};

}  // namespace cellfont
