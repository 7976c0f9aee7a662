#include "batch/batch_run.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "batch/font_folder.h"
#include "batch/result_writer.h"
#include "batch/size_trial.h"
#include "batch/verdict.h"
#include "canvas/display.h"

namespace cellfont {
namespace {

// How many fonts the jobs may measure ahead of the font the writer waits for:
// enough that a font that takes long (a large face) holds back only its own
// job while the others go on, few enough that memory stays flat however long
// the folder (a font measured ahead holds at most its 147 kB atlas).
constexpr size_t kFontsAheadPerJob = 8;

// Everything the user sees of a font, in listing order: its failure, its
// trace, its report line and its files.
class Delivery {
 public:
  Delivery(const RunConfig& config, Console& console)
      : verbose_(config.verbose), console_(console), writer_(config, console) {}

  // After the run: the preview page, when asked for and the run was not cut short.
  void Finish(const RunConfig& config, RunOutcome& outcome) {
    const bool cutShort = outcome.end == RunOutcome::End::kInterrupted ||
                          outcome.end == RunOutcome::End::kStreamFailed;
    if (!config.preview || cutShort) return;
    if (writer_.WritePreview() != ResultWriter::Written::kDone) outcome.resultFileFailed = true;
  }

  // False when the run must end at once.
  bool Deliver(const FontResult& result, RunOutcome& outcome) {
    if (result.status == FontStatus::kFailed) {
      console_.ErrorLine("cellfont: cannot measure " + PrintableName(result.file) + ": " +
                         result.failure);
      outcome.fontFailed = true;
    }
    if (verbose_) console_.ErrorLine(TraceLine(result));
    switch (writer_.Write(result)) {
      case ResultWriter::Written::kDone:
        return true;
      case ResultWriter::Written::kFileFailed:
        outcome.resultFileFailed = true;
        return true;
      case ResultWriter::Written::kStreamFailed:
        outcome.end = RunOutcome::End::kStreamFailed;
        return false;
    }
    return true;
  }

 private:
  bool verbose_;
  Console& console_;
  ResultWriter writer_;
};

// The trials of one job: the early stop only where nobody watches the cells
// and no trace needs every figure.
TrialOptions OptionsFor(const RunConfig& config, const Canvas& canvas) {
  return TrialOptions{.stopEarly = !config.verbose && !canvas.IsShown()};
}

void NoteStop(const StopRequest& stop, RunOutcome& outcome) {
  if (stop.signal() == 0 || outcome.end != RunOutcome::End::kWalked) return;
  outcome.end = RunOutcome::End::kInterrupted;
  outcome.signal = stop.signal();
}

// The run's window, or the headless display when the run is headless or the
// window cannot be opened (which one line then says).
std::unique_ptr<Display> OpenDisplay(const RunConfig& config, const WindowModule* window,
                                     Console& console) {
  if (config.headless || window == nullptr) return OpenHeadlessDisplay();
  WindowOpening opening = window->Open(kCanvasSize, kCanvasSize);
  if (opening.display) return std::move(opening.display);
  console.ErrorLine(NoWindowLine(opening.whyNot));
  return OpenHeadlessDisplay();
}

// One job on this thread, the window's thread: each font measured, then written.
// A folder without fonts gets neither a canvas nor a window.
RunOutcome RunOneJob(const RunConfig& config, const std::vector<std::string>& files,
                     Console& console, StopRequest& stop, const WindowModule* window) {
  std::optional<Workbench> bench;
  if (!files.empty()) bench.emplace(OpenDisplay(config, window, console));
  Delivery delivery(config, console);
  RunOutcome outcome;
  const int total = static_cast<int>(files.size());
  for (int index = 0; index < total && !stop.Requested(); ++index) {
    console.Progress(index, total, files[index]);
    const MeasuredFont measured = MeasureFont(*bench, config.fontsFolder, files[index],
                                              OptionsFor(config, bench->canvas()), stop);
    if (measured.end == TrialEnd::kEscaped) {
      outcome.end = RunOutcome::End::kEscaped;
      break;
    }
    if (measured.end == TrialEnd::kInterrupted) break;
    if (!delivery.Deliver(measured.result, outcome)) break;
  }
  NoteStop(stop, outcome);
  delivery.Finish(config, outcome);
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

// `jobs` headless jobs, each with a workbench of its own on a thread of its
// own; this thread writes every result in listing order.
RunOutcome RunParallelJobs(const RunConfig& config, int jobCount,
                           const std::vector<std::string>& files, Console& console,
                           StopRequest& stop) {
  FontQueue queue(files.size(), kFontsAheadPerJob * static_cast<size_t>(jobCount));
  const auto job = [&] {
    Workbench bench(OpenHeadlessDisplay());
    const TrialOptions options = OptionsFor(config, bench.canvas());
    while (const std::optional<size_t> index = queue.Take(stop)) {
      queue.Put(*index, MeasureFont(bench, config.fontsFolder, files[*index], options, stop));
    }
  };
  std::vector<std::jthread> jobs;
  for (int i = 0; i < jobCount; ++i) jobs.emplace_back(job);

  Delivery delivery(config, console);
  RunOutcome outcome;
  const int total = static_cast<int>(files.size());
  for (int index = 0; index < total; ++index) {
    console.Progress(index, total, files[index]);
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
  delivery.Finish(config, outcome);
  return outcome;
}

}  // namespace

std::string NoWindowLine(std::string_view why) {
  // The reason may name the program's folder, whose name may hold a line break.
  return "cellfont: no window: " + PrintableName(why) + "; running headless";
}

RunOutcome RunBatch(const RunConfig& config, Console& console, StopRequest& stop,
                    const WindowModule* window) {
  const std::vector<std::string> files = ListFontFiles(config.fontsFolder.string());
  // A job that would get no font is never started.
  const int jobs = std::min(config.jobs, static_cast<int>(files.size()));
  RunOutcome outcome = jobs > 1 ? RunParallelJobs(config, jobs, files, console, stop)
                                : RunOneJob(config, files, console, stop, window);
  console.EndProgress();
  outcome.reportLinesLost = console.reportLinesLost();
  return outcome;
}

}  // namespace cellfont
