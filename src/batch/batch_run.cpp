#include "batch/batch_run.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "batch/atomic_file.h"
#include "batch/font_folder.h"
#include "batch/font_queue.h"
#include "batch/no_font_note.h"
#include "batch/result_files.h"
#include "batch/size_trial.h"
#include "batch/verdict.h"
#include "canvas/display.h"
#include "imagefont/freetype_library.h"
#include "text/names.h"

namespace cellfont {
namespace {

// How many fonts the jobs may measure ahead of the font the writer waits for:
// enough that a font that takes long (a large face) holds back only its own
// job while the others go on, few enough that memory stays flat however long
// the folder (a font measured ahead holds at most its 147 kB atlas).
constexpr size_t kFontsAheadPerJob = 8;

void SayQuietly(RunEvents& events, const std::string& text) noexcept;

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

  // False when the run must end at once. `name` is the font's name as
  // listed, which a font that failed for want of memory may lack.
  bool Deliver(const std::string& name, const FontResult& result, RunOutcome& outcome) {
    try {
      return DeliverOrThrow(name, result, outcome);
    } catch (const std::exception& error) {
      // Memory ran out while the font's lines or files were made: the font
      // gets no more, the run goes on.
      outcome.resultFileFailed = true;
      SayQuietly(events_,
                 "cannot write the results of " + PrintableName(name) + ": " +
                     (dynamic_cast<const std::bad_alloc*>(&error) != nullptr ? "out of memory"
                                                                             : error.what()));
      return true;
    }
  }

 private:
  bool DeliverOrThrow(const std::string& name, const FontResult& result, RunOutcome& outcome) {
    if (result.status == FontStatus::kFailed) {
      outcome.fontFailed = true;
      SayQuietly(events_, "cannot measure " + PrintableName(name) + ": " + result.failure);
    }
    if (result.status == FontStatus::kUnreadable && !result.openedByFreeType) {
      events_.ErrorLine(Message(PrintableName(name) + ": " + std::string(kUnreadableNote)));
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

  RunEvents& events_;
  ResultFiles files_;
  std::span<const std::unique_ptr<ResultSink>> sinks_;
};

// Says a line on standard error, unless even that fails for want of memory.
void SayQuietly(RunEvents& events, const std::string& text) noexcept {
  try {
    events.ErrorLine(Message(text));
  } catch (...) {
  }
}

// The trials of one job: the early stop only where nobody watches the cells
// and no trace needs every figure.
TrialOptions OptionsFor(const RunConfig& config, const Canvas& canvas) {
  return TrialOptions{.stopEarly = !config.measureEveryCharacter && !canvas.IsShown(),
                      .requiredCodes = config.requiredCodes};
}

void NoteStop(const StopRequest& stop, RunOutcome& outcome) {
  if (stop.signal() == 0 || outcome.end != RunOutcome::End::kCompleted) return;
  outcome.end = RunOutcome::End::kInterrupted;
  outcome.signal = stop.signal();
}

// The run's window, or the headless display when the run is headless or the
// window cannot be opened (which one line then says).
std::unique_ptr<Display> OpenDisplay(const RunConfig& config, const Geometry& geometry,
                                     const WindowModule* window, RunEvents& events) {
  if (config.headless || window == nullptr) return OpenHeadlessDisplay();
  WindowOpening opening = window->Open(geometry.canvasWidth(), geometry.canvasHeight());
  if (opening.display) return std::move(opening.display);
  events.ErrorLine(NoWindowLine(opening.whyNot));
  return OpenHeadlessDisplay();
}

// One job on this thread, the window's thread: each font measured, then written.
// A folder without fonts gets neither a canvas nor a window.
RunOutcome RunOneJob(const RunConfig& config, const std::vector<std::string>& files,
                     Delivery& delivery, RunEvents& events, const Geometry& geometry,
                     StopRequest& stop, const WindowModule* window) {
  std::optional<Workbench> bench;
  if (!files.empty()) bench.emplace(geometry, OpenDisplay(config, geometry, window, events));
  RunOutcome outcome;
  const int total = static_cast<int>(files.size());
  for (int index = 0; index < total && !stop.Requested(); ++index) {
    events.Progress(index, total, files[index]);
    const MeasuredFont measured = MeasureFont(*bench, config.fontsFolder, files[index],
                                              OptionsFor(config, bench->canvas()), stop);
    if (measured.end == TrialEnd::kEscaped) {
      outcome.end = RunOutcome::End::kEscaped;
      break;
    }
    if (measured.end == TrialEnd::kInterrupted) break;
    if (!delivery.Deliver(files[index], measured.result, outcome)) break;
  }
  NoteStop(stop, outcome);
  return outcome;
}

// One headless job on a thread of its own: a workbench, then fonts from the
// queue until none is left. Nothing leaves it by an exception: a job that
// cannot make its workbench leaves the fonts to the others.
void RunQueuedJob(const RunConfig& config, const Geometry& geometry,
                  const std::vector<std::string>& files, FontQueue& queue,
                  const StopRequest& stop) noexcept {
  try {
    Workbench bench(geometry, OpenHeadlessDisplay());
    const TrialOptions options = OptionsFor(config, bench.canvas());
    while (const std::optional<size_t> index = queue.Take(stop)) {
      queue.Put(*index, MeasureFont(bench, config.fontsFolder, files[*index], options, stop));
    }
  } catch (...) {
  }
  queue.JobEnded();
}

// Starts up to `wanted` job threads; fewer when the system refuses more
// (a thread or memory limit), which one line then says.
std::vector<std::jthread> StartJobs(int wanted, const std::function<void()>& job, FontQueue& queue,
                                    RunEvents& events) {
  std::vector<std::jthread> jobs;
  jobs.reserve(static_cast<size_t>(wanted));
  for (int i = 0; i < wanted; ++i) {
    queue.JobStarted();
    try {
      jobs.emplace_back(job);
    } catch (const std::system_error& error) {
      queue.JobEnded();
      SayQuietly(events, "started " + std::to_string(jobs.size()) + " of " +
                             std::to_string(wanted) + " jobs: " + error.what());
      break;
    }
  }
  return jobs;
}

// Several headless jobs, each with a workbench of its own on a thread of its
// own; this thread writes every result in listing order. Returns nothing
// when no job could start at all.
std::optional<RunOutcome> RunParallelJobs(const RunConfig& config,
                                          const std::vector<std::string>& files, Delivery& delivery,
                                          RunEvents& events, const Geometry& geometry,
                                          StopRequest& stop) {
  FontQueue queue(files.size(), kFontsAheadPerJob * static_cast<size_t>(config.jobs));
  std::vector<std::jthread> jobs = StartJobs(
      config.jobs, [&] { RunQueuedJob(config, geometry, files, queue, stop); }, queue, events);
  if (jobs.empty()) return std::nullopt;

  RunOutcome outcome;
  const int total = static_cast<int>(files.size());
  for (int index = 0; index < total; ++index) {
    events.Progress(index, total, files[index]);
    const std::optional<MeasuredFont> measured = queue.Await(static_cast<size_t>(index));
    if (!measured && !stop.Requested()) {
      // Every job ended without taking this font: none could make its workbench.
      outcome.fontFailed = true;
      SayQuietly(events, "cannot measure " + PrintableName(files[index]) +
                             " and the fonts after it: no job could start measuring");
      break;
    }
    if (!measured || measured->end != TrialEnd::kCompleted) break;
    if (!delivery.Deliver(files[index], measured->result, outcome)) {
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

std::string NoWindowLine(std::string_view why) {
  // The reason may name the program's folder, whose name may hold a line break.
  return Message("no window: " + PrintableName(why) + "; running headless");
}

RunOutcome RunBatch(const RunConfig& config, const Geometry& geometry, RunEvents& events,
                    std::span<const std::unique_ptr<ResultSink>> sinks, StopRequest& stop,
                    const WindowModule* window) {
  // What a run killed while replacing a result left under a temporary name
  // goes before this run writes anything there.
  RemoveStaleTemporaries(config.outputFolder.string(), std::chrono::system_clock::now());
  const FontListing listing = ListFonts(config.fontsFolder.string(), config.selection);
  for (const std::string& problem : listing.problems) events.ErrorLine(Message(problem));
  if (listing.folderUnlisted) {
    // Nothing was measured, so nothing is written: no page says "no fonts".
    RunOutcome unlisted;
    unlisted.folderUnlisted = true;
    return unlisted;
  }
  const std::vector<std::string>& files = listing.files;
  if (files.empty() && listing.problems.empty() && config.sayWhenNoFont) {
    events.ErrorLine(Message(NoFontLine(config.fontsFolder, config.selection)));
  }
  // FreeType is started only for a run with fonts; without it none could be
  // measured, so nothing is.
  if (std::string whyNot; !files.empty() && !FreeTypeStarts(whyNot)) {
    events.ErrorLine(Message("cannot start FreeType: " + whyNot));
    RunOutcome noFreeType;
    noFreeType.fontFailed = true;
    return noFreeType;
  }
  Delivery delivery(config, geometry, events, sinks);
  // A job that would get no font is never started.
  RunConfig jobs = config;
  jobs.jobs = std::min(config.jobs, static_cast<int>(files.size()));
  std::optional<RunOutcome> outcome;
  if (jobs.jobs > 1) outcome = RunParallelJobs(jobs, files, delivery, events, geometry, stop);
  // One job, or no thread could start: the fonts are measured on this thread.
  if (!outcome) {
    if (config.jobs > 1) jobs.headless = true;
    outcome = RunOneJob(jobs, files, delivery, events, geometry, stop, window);
  }
  delivery.Finish(*outcome);
  return *outcome;
}

}  // namespace cellfont
