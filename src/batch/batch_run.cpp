#include "batch/batch_run.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "batch/atomic_file.h"
#include "batch/delivery.h"
#include "batch/font_folder.h"
#include "batch/font_queue.h"
#include "batch/job_thread.h"
#include "batch/no_font_note.h"
#include "batch/size_trial.h"
#include "canvas/display.h"
#include "imagefont/font.h"
#include "text/names.h"

namespace cellfont {
namespace {

// How many fonts the jobs may measure ahead of the font the writer waits for:
// enough that a font that takes long (a large face) holds back only its own
// job while the others go on, few enough that memory stays flat however long
// the folder (a font measured ahead holds at most its 147 kB atlas).
constexpr size_t kFontsAheadPerJob = 8;

// The trials of one job: the early stop only where nobody watches the cells
// and no trace needs every figure.
TrialOptions OptionsFor(const RunConfig& config, bool shown) {
  return TrialOptions{.stopEarly = !config.measureEveryCharacter && !shown,
                      .requiredCodes = config.requiredCodes,
                      .timeLimit = config.fontTimeLimit};
}

void NoteStop(const StopRequest& stop, RunOutcome& outcome) {
  if (stop.signal() == 0 || outcome.end != RunOutcome::End::kCompleted) return;
  outcome.end = RunOutcome::End::kInterrupted;
  outcome.signal = stop.signal();
}

// The run's window, or the headless display when the run is headless or the
// window cannot be opened (which one line then says).
std::unique_ptr<Display> OpenDisplay(const RunConfig& config, const Geometry& geometry,
                                     const DisplayFactory& openWindow, RunEvents& events) {
  if (config.headless || !openWindow) return OpenHeadlessDisplay();
  std::unique_ptr<Display> window;
  if (std::string whyNot;
      !openWindow(geometry.canvasWidth(), geometry.canvasHeight(), window, whyNot)) {
    events.ErrorLine(NoWindowLine(whyNot));
    return OpenHeadlessDisplay();
  }
  return window;
}

// A font that could not even get a workbench to be measured on.
MeasuredFont NoMemoryForAWorkbench() noexcept {
  MeasuredFont failed;
  failed.result.status = FontStatus::kFailed;
  failed.result.failure = "out of memory";  // short enough to need no allocation
  failed.outOfMemory = true;
  return failed;
}

// One job on this thread, the window's thread: each font measured, then written.
// A folder without fonts gets neither a canvas nor a window. Without memory
// for the canvas, each font fails for want of memory.
RunOutcome RunOneJob(const RunConfig& config, const std::vector<std::string>& files,
                     Delivery& delivery, RunEvents& events, const Geometry& geometry,
                     StopRequest& stop, const DisplayFactory& openWindow) {
  std::optional<Workbench> bench;
  try {
    if (!files.empty()) bench.emplace(geometry, OpenDisplay(config, geometry, openWindow, events));
  } catch (const std::bad_alloc&) {
  }
  RunOutcome outcome;
  const int total = static_cast<int>(files.size());
  for (int index = 0; index < total && !stop.Requested(); ++index) {
    events.Progress(index, total, files[index]);
    const MeasuredFont measured =
        bench ? MeasureFont(*bench, config.fontsFolder, files[index],
                            OptionsFor(config, bench->canvas().IsShown()), stop)
              : NoMemoryForAWorkbench();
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
// queue until none is left, or until a font fails for want of memory while
// other jobs remain. While a font is measured again alone, the job lets go of
// its workbench and makes a new one for its next font. Nothing leaves it by an
// exception: a job that cannot make its first workbench leaves the fonts to
// the others.
void RunQueuedJob(const RunConfig& config, const Geometry& geometry,
                  const std::vector<std::string>& files, FontQueue& queue,
                  const StopRequest& stop) noexcept {
  std::optional<Workbench> bench;
  const auto makeBench = [&]() noexcept {
    try {
      bench.emplace(geometry, OpenHeadlessDisplay());
      queue.Holds();
    } catch (...) {
    }
  };
  const auto letGo = [&]() noexcept {
    if (!bench) return;
    bench.reset();
    queue.LetGo();
  };
  makeBench();
  try {
    // Jobs are headless: the trials of every job stop alike.
    const TrialOptions options = OptionsFor(config, /*shown=*/false);
    for (bool taking = bench.has_value(); taking;) {
      const FontQueue::Turn turn = queue.Take(stop, bench.has_value());
      switch (turn.kind) {
        case FontQueue::Turn::Kind::kStop:
          taking = false;
          break;
        case FontQueue::Turn::Kind::kStandAside:
          letGo();
          break;
        case FontQueue::Turn::Kind::kMeasure: {
          if (!bench) makeBench();
          MeasuredFont measured =
              bench ? MeasureFont(*bench, config.fontsFolder, files[turn.index], options, stop)
                    : NoMemoryForAWorkbench();
          // Short of memory, the job lets go of its own before it may stop.
          if (measured.outOfMemory) letGo();
          if (!queue.Put(turn.index, std::move(measured))) return;
          break;
        }
      }
    }
  } catch (...) {
  }
  letGo();
  queue.JobEnded();
}

// Starts up to `wanted` job threads; fewer when the system refuses more
// (a thread or memory limit), which one line then says.
std::vector<std::unique_ptr<JobThread>> StartJobs(int wanted, const std::function<void()>& job,
                                                  FontQueue& queue, RunEvents& events) {
  std::vector<std::unique_ptr<JobThread>> jobs;
  jobs.reserve(static_cast<size_t>(wanted));
  for (int i = 0; i < wanted; ++i) {
    queue.JobStarted();
    std::string error;
    try {
      jobs.push_back(std::make_unique<JobThread>(job));
      if (jobs.back()->Start(error)) continue;
      jobs.pop_back();
    } catch (const std::bad_alloc&) {
      error = "out of memory";
    }
    queue.JobEnded();
    ErrorLineNoThrow(events, "started " + std::to_string(jobs.size()) + " of " +
                                 std::to_string(wanted) + " jobs: " + error);
    break;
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
  std::vector<std::unique_ptr<JobThread>> jobs = StartJobs(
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
      ErrorLineNoThrow(events, "cannot measure " + PrintableName(files[index]) +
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
                    const DisplayFactory& openWindow) {
  // The output folder is left out of the walk wherever it lies in the fonts folder.
  FontSelection selection = config.selection;
  selection.outputFolder = FolderIdentityOf(config.outputFolder);
  FontListing listing;
  if (std::string error; !ListFonts(config.fontsFolder.string(), selection, listing, error)) {
    events.ErrorLine(Message(error));
    // Nothing was measured, so nothing is written: no page says "no fonts".
    RunOutcome unlisted;
    unlisted.folderUnlisted = true;
    return unlisted;
  }
  for (const std::string& problem : listing.problems) events.ErrorLine(Message(problem));
  for (const std::string& note : listing.notes) events.TraceNote(note);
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
  // Made, and swept of what killed runs left, only now: a run that cannot
  // list its fonts or load FreeType leaves no trace.
  if (std::string error;
      !PrepareOutputFolder(config.outputFolder, config.makeOutputFolder, error)) {
    events.ErrorLine(Message(error));
    RunOutcome unwritable;
    unwritable.resultFileFailed = true;
    return unwritable;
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
    outcome = RunOneJob(jobs, files, delivery, events, geometry, stop, openWindow);
  }
  delivery.Finish(*outcome);
  return *outcome;
}

}  // namespace cellfont
