#include "batch/batch_run.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "batch/font_folder.h"
#include "batch/result_files.h"
#include "batch/size_trial.h"
#include "batch/verdict.h"
#include "canvas/display.h"
#include "text/names.h"

namespace cellfont {
namespace {

// How many fonts the jobs may measure ahead of the writer: enough to keep
// every job busy, few enough that memory stays flat however long the folder.
constexpr size_t kFontsAheadPerJob = 2;

// Everything the user sees of a font, in listing order: its failure, its
// trace, its report line, its files and what the sinks make of it.
class Delivery {
 public:
  Delivery(const RunConfig& config, const Geometry& geometry, RunEvents& events,
           std::span<const std::unique_ptr<ResultSink>> sinks)
      : events_(events), files_(config.outputFolder, geometry, events), sinks_(sinks) {}

  // After the run, when it was not cut short: what the sinks write at the end.
  void Finish(RunOutcome& outcome) {
    const bool cutShort = outcome.end == RunOutcome::End::kInterrupted ||
                          outcome.end == RunOutcome::End::kStreamFailed;
    if (cutShort) return;
    for (const auto& sink : sinks_) {
      if (!sink->Finish()) outcome.resultFileFailed = true;
    }
  }

  // False when the run must end at once.
  bool Deliver(const FontResult& result, RunOutcome& outcome) {
    if (result.status == FontStatus::kFailed) {
      events_.ErrorLine(
          Message("cannot measure " + PrintableName(result.file) + ": " + result.failure));
      outcome.fontFailed = true;
    }
    if (result.status == FontStatus::kUnreadable && !result.openedByFreeType) {
      events_.ErrorLine(Message(PrintableName(result.file) + ": " + std::string(kUnreadableNote)));
    }
    events_.Measured(result);
    WrittenResult written;
    switch (files_.Write(result, written)) {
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

 private:
  RunEvents& events_;
  ResultFiles files_;
  std::span<const std::unique_ptr<ResultSink>> sinks_;
};

// The trials of one job: the early stop only where nobody watches the cells
// and no trace needs every figure.
TrialOptions OptionsFor(const RunConfig& config, const Canvas& canvas) {
  return TrialOptions{.stopEarly = !config.everyFigure && !canvas.IsShown(),
                      .requiredCodes = config.requiredCodes};
}

void NoteStop(const StopRequest& stop, RunOutcome& outcome) {
  if (stop.signal() == 0 || outcome.end != RunOutcome::End::kWalked) return;
  outcome.end = RunOutcome::End::kInterrupted;
  outcome.signal = stop.signal();
}

// One job on this thread, the window's thread: each font measured, then written.
RunOutcome RunOneJob(const RunConfig& config, const std::vector<std::string>& files,
                     Delivery& delivery, RunEvents& events, const Geometry& geometry,
                     StopRequest& stop) {
  Workbench bench(geometry, config.headless ? OpenHeadlessDisplay()
                                            : OpenWindowOrHeadless(geometry.canvasWidth(),
                                                                   geometry.canvasHeight()));
  const TrialOptions options = OptionsFor(config, bench.canvas());
  RunOutcome outcome;
  const int total = static_cast<int>(files.size());
  for (int index = 0; index < total && !stop.Requested(); ++index) {
    events.Progress(index, total, files[index]);
    const MeasuredFont measured =
        MeasureFont(bench, config.fontsFolder, files[index], options, stop);
    if (measured.end == TrialEnd::kEscaped) {
      outcome.end = RunOutcome::End::kEscaped;
      break;
    }
    if (measured.end == TrialEnd::kInterrupted) break;
    if (!delivery.Deliver(measured.result, outcome)) break;
  }
  NoteStop(stop, outcome);
  return outcome;
}

// Hands the fonts out to the jobs in listing order and gives their results
// back to the writer in the same order, never more than `ahead` fonts beyond
// the one the writer waits for.
class FontQueue {
 public:
  FontQueue(size_t count, size_t ahead) : count_(count), ahead_(ahead) {}

  // The next font for a job; none when all are taken or the run stops.
  std::optional<size_t> Take(const StopRequest& stop) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return closed_ || next_ >= count_ || next_ < awaited_ + ahead_; });
    if (!closed_ && stop.Requested()) {
      // No font starts any more; the writer stops waiting for those not taken.
      closed_ = true;
      changed_.notify_all();
    }
    if (closed_ || next_ >= count_) return std::nullopt;
    return next_++;
  }

  void Put(size_t index, MeasuredFont measured) {
    std::lock_guard lock(mutex_);
    done_.emplace(index, std::move(measured));
    changed_.notify_all();
  }

  // The result of font `index`; none when it will never come (the queue was
  // closed before any job took it).
  std::optional<MeasuredFont> Await(size_t index) {
    std::unique_lock lock(mutex_);
    awaited_ = index;
    changed_.notify_all();
    changed_.wait(lock, [&] { return done_.count(index) != 0 || (closed_ && index >= next_); });
    const auto found = done_.find(index);
    if (found == done_.end()) return std::nullopt;
    MeasuredFont measured = std::move(found->second);
    done_.erase(found);
    return measured;
  }

  void Close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    changed_.notify_all();
  }

 private:
  const size_t count_;
  const size_t ahead_;
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t next_ = 0;
  size_t awaited_ = 0;
  bool closed_ = false;
  std::map<size_t, MeasuredFont> done_;
};

// Several headless jobs, each with a workbench of its own on a thread of its
// own; this thread writes every result in listing order.
RunOutcome RunParallelJobs(const RunConfig& config, const std::vector<std::string>& files,
                           Delivery& delivery, RunEvents& events, const Geometry& geometry,
                           StopRequest& stop) {
  FontQueue queue(files.size(), kFontsAheadPerJob * static_cast<size_t>(config.jobs));
  const auto job = [&] {
    Workbench bench(geometry, OpenHeadlessDisplay());
    const TrialOptions options = OptionsFor(config, bench.canvas());
    while (const std::optional<size_t> index = queue.Take(stop)) {
      queue.Put(*index, MeasureFont(bench, config.fontsFolder, files[*index], options, stop));
    }
  };
  std::vector<std::jthread> jobs;
  for (int i = 0; i < config.jobs; ++i) jobs.emplace_back(job);

  RunOutcome outcome;
  const int total = static_cast<int>(files.size());
  for (int index = 0; index < total; ++index) {
    events.Progress(index, total, files[index]);
    const std::optional<MeasuredFont> measured = queue.Await(static_cast<size_t>(index));
    if (!measured || measured->end != TrialEnd::kFinished) break;
    if (!delivery.Deliver(measured->result, outcome)) {
      stop.Abandon();  // the run ends at once: no job starts another font
      break;
    }
  }
  queue.Close();
  jobs.clear();  // joins
  NoteStop(stop, outcome);
  return outcome;
}

}  // namespace

RunOutcome RunBatch(const RunConfig& config, const Geometry& geometry, RunEvents& events,
                    std::span<const std::unique_ptr<ResultSink>> sinks, StopRequest& stop) {
  const FontListing listing = ListFonts(config.fontsFolder.string(), config.selection);
  for (const std::string& problem : listing.problems) events.ErrorLine(Message(problem));
  const std::vector<std::string>& files = listing.files;
  Delivery delivery(config, geometry, events, sinks);
  RunOutcome outcome = config.jobs > 1
                           ? RunParallelJobs(config, files, delivery, events, geometry, stop)
                           : RunOneJob(config, files, delivery, events, geometry, stop);
  delivery.Finish(outcome);
  return outcome;
}

}  // namespace cellfont
