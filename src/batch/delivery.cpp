/*
 * Passes one font's results on to the events, the result files and the sinks, turning exceptions
 * into outcome flags and error lines. DeliverOrThrow has files_ write first, which speaks into
 * heldLines_; TellFiles then says the measurements and releases the held lines, and the sinks come
 * last. The flag told_, cleared at the start of each Deliver, records that something was said, and
 * so whether a font can still be withheld.
 */
#include "batch/delivery.h"

#include <exception>
#include <new>
#include <utility>

#include "batch/verdict.h"
#include "text/names.h"

namespace cellfont {

void ErrorLineNoThrow(RunEvents& events, const std::string& text) noexcept {
  try {
    // Message is called inside the try, so a failure to build the line is swallowed like a failure
    // to say it.
    events.ErrorLine(Message(text));
  } catch (...) {
  }
}

void HeldLines::Progress(int done, int total, const std::string& name) {
  events_.Progress(done, total, name);
}
void HeldLines::Measured(const FontResult& result) { events_.Measured(result); }

// Trace notes and error lines share one vector, so Release can say them in the order they came.
void HeldLines::TraceNote(const std::string& line) { lines_.push_back({true, line}); }
void HeldLines::ReportLine(const std::string& line) { reportLine_ = line; }
void HeldLines::ErrorLine(const std::string& line) { lines_.push_back({false, line}); }

void HeldLines::Release(bool sayReportLine) {
  // Both fields are emptied before anything is said, so an exception from events_ midway leaves no
  // line behind to be said twice.
  const std::vector<Line> lines = std::exchange(lines_, {});
  const std::optional<std::string> reportLine = std::exchange(reportLine_, std::nullopt);
  for (const Line& line : lines) {
    if (line.trace) {
      events_.TraceNote(line.text);
    } else {
      events_.ErrorLine(line.text);
    }
  }
  if (sayReportLine && reportLine) events_.ReportLine(*reportLine);
}

void HeldLines::Forget() noexcept {
  lines_.clear();
  reportLine_.reset();
}

Delivery::Delivery(const RunConfig& config, const Geometry& geometry, RunEvents& events,
                   std::span<const std::unique_ptr<ResultSink>> sinks)
    : events_(events),
      heldLines_(events),
      files_(config.outputFolder, geometry, heldLines_),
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

Delivery::Delivered Delivery::Deliver(const std::string& name, const FontResult& result,
                                      RunOutcome& outcome, bool mayWithhold) {
  told_ = false;
  try {
    return DeliverOrThrow(name, result, outcome);
  } catch (const std::exception& error) {
    const bool outOfMemory = dynamic_cast<const std::bad_alloc*>(&error) != nullptr;
    // No outcome flag needs undoing here, since DeliverOrThrow sets told_ before it touches
    // outcome.
    if (outOfMemory && mayWithhold && !told_) {
      heldLines_.Forget();
      return Delivered::kWithheld;
    }
    // Memory ran out while the font's lines or files were made: the font
    // gets no more, the run goes on.
    try {
      // With told_ still false the exception came from files_.Write, so the lines of the files
      // already attempted are said here, without the report line.
      if (!told_) TellFiles(result, /*sayReportLine=*/false);
    } catch (...) {
    }
    heldLines_.Forget();
    outcome.resultFileFailed = true;
    ErrorLineNoThrow(events_, "cannot write the results of " + PrintableName(name) + ": " +
                                  (outOfMemory ? "out of memory" : error.what()));
    return Delivered::kDone;
  }
}

void Delivery::TellFiles(const FontResult& result, bool sayReportLine) {
  // Set before the first event, so that a throw from events_ still counts as told and the font is
  // not withheld.
  told_ = true;
  events_.Measured(result);
  heldLines_.Release(sayReportLine);
}

Delivery::Delivered Delivery::DeliverOrThrow(const std::string& name, const FontResult& result,
                                             RunOutcome& outcome) {
  if (result.status == FontStatus::kFailed) {
    told_ = true;
    outcome.fontFailed = true;
    ErrorLineNoThrow(events_, "cannot measure " + PrintableName(name) + ": " + result.failure);
  }
  if (result.status == FontStatus::kUnreadable && !result.openedByFreeType) {
    told_ = true;
    // Goes straight to events_, ahead of the trace and the held lines that TellFiles passes on
    // further down.
    events_.ErrorLine(Message(PrintableName(name) + ": " + BuiltInNote(result)));
  }
  WrittenResult written;
  const ResultFiles::Written filesWritten = files_.Write(result, written);
  // Every file was attempted: the trace comes, then the lines of the files,
  // and the report line stands, even for a file the system refused (which its
  // own line names). Only running out of memory on the way (an exception,
  // above) takes the line with it.
  TellFiles(result, /*sayReportLine=*/true);
  switch (filesWritten) {
    case ResultFiles::Written::kDone:
      break;
    case ResultFiles::Written::kFileFailed:
      outcome.resultFileFailed = true;
      break;
    case ResultFiles::Written::kStreamFailed:
      // The sinks never see this font, and the end set here makes Finish skip them as well.
      outcome.end = RunOutcome::End::kStreamFailed;
      return Delivered::kRunEnds;
  }
  for (const auto& sink : sinks_) {
    if (!sink->Take(result, written)) outcome.resultFileFailed = true;
  }
  return Delivered::kDone;
}

}  // namespace cellfont
