#include "batch/delivery.h"

#include <exception>
#include <new>
#include <utility>

#include "batch/verdict.h"
#include "text/names.h"

namespace cellfont {

void ErrorLineNoThrow(RunEvents& events, const std::string& text) noexcept {
  try {
    events.ErrorLine(Message(text));
  } catch (...) {
  }
}

void HeldReportLine::Progress(int done, int total, const std::string& name) {
  events_.Progress(done, total, name);
}
void HeldReportLine::Measured(const FontResult& result) { events_.Measured(result); }

void HeldReportLine::TraceNote(const std::string& line) { events_.TraceNote(line); }
void HeldReportLine::ReportLine(const std::string& line) { line_ = line; }
void HeldReportLine::ErrorLine(const std::string& line) { events_.ErrorLine(line); }

void HeldReportLine::Release(bool say) {
  std::optional<std::string> line = std::move(line_);
  line_.reset();
  if (say && line) events_.ReportLine(*line);
}

Delivery::Delivery(const RunConfig& config, const Geometry& geometry, RunEvents& events,
                   std::span<const std::unique_ptr<ResultSink>> sinks)
    : events_(events),
      heldLine_(events),
      files_(config.outputFolder, geometry, heldLine_),
      sinks_(sinks) {}

void Delivery::Finish(RunOutcome& outcome) {
  const bool cutShort =
      outcome.end == RunOutcome::End::kInterrupted || outcome.end == RunOutcome::End::kStreamFailed;
  if (cutShort) return;
  std::vector<std::string> filesWritten;
  for (const auto& sink : sinks_) {
    if (!sink->Finish(filesWritten)) outcome.resultFileFailed = true;
  }
}

bool Delivery::Deliver(const std::string& name, const FontResult& result, RunOutcome& outcome) {
  try {
    return DeliverOrThrow(name, result, outcome);
  } catch (const std::exception& error) {
    // Memory ran out while the font's lines or files were made: the font
    // gets no more, the run goes on.
    heldLine_.Release(false);
    outcome.resultFileFailed = true;
    ErrorLineNoThrow(events_,
                     "cannot write the results of " + PrintableName(name) + ": " +
                         (dynamic_cast<const std::bad_alloc*>(&error) != nullptr ? "out of memory"
                                                                                 : error.what()));
    return true;
  }
}

bool Delivery::DeliverOrThrow(const std::string& name, const FontResult& result,
                              RunOutcome& outcome) {
  if (result.status == FontStatus::kFailed) {
    outcome.fontFailed = true;
    ErrorLineNoThrow(events_, "cannot measure " + PrintableName(name) + ": " + result.failure);
  }
  if (result.status == FontStatus::kUnreadable && !result.openedByFreeType) {
    events_.ErrorLine(Message(PrintableName(name) + ": " + BuiltInNote(result)));
  }
  events_.Measured(result);
  WrittenResult written;
  const ResultFiles::Written filesWritten = files_.Write(result, written);
  // Every file was attempted: the line stands, even for a file the system
  // refused (which its own line names). Only running out of memory on the
  // way (an exception, above) takes the line with it.
  heldLine_.Release(true);
  switch (filesWritten) {
    case ResultFiles::Written::kDone:
      break;
    case ResultFiles::Written::kFileFailed:
      outcome.resultFileFailed = true;
      break;
    case ResultFiles::Written::kStreamFailed:
      outcome.end = RunOutcome::End::kStreamFailed;
      return false;
  }
  for (const auto& sink : sinks_) {
    if (!sink->Take(result, written)) outcome.resultFileFailed = true;
  }
  return true;
}

}  // namespace cellfont
