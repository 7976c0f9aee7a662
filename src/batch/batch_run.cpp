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
#include "batch/png_writer.h"
#include "batch/result_files.h"
#include "batch/size_trial.h"
#include "canvas/display.h"
#include "imagefont/font.h"
#include "text/names.h"

namespace cellfont {
namespace {

// How many fonts the jobs may measure ahead of the first font not delivered:
// enough that a font that takes long (a large face) holds back only its own
// job while the others go on, few enough that memory stays flat however long
// the folder (a font measured ahead holds at most its 147 kB atlas and that
// atlas's PNG, a few kB).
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

// One job on this thread, the window's thread: each font from `first` on
// measured, then written. A folder without fonts gets neither a canvas nor a
// window. Without memory for the canvas, each font fails for want of memory.
void RunOneJob(const RunConfig& config, const std::vector<std::string>& files, size_t first,
               Delivery& delivery, RunEvents& events, const Geometry& geometry, StopRequest& stop,
               const DisplayFactory& openWindow, RunOutcome& outcome) {
  std::optional<Workbench> bench;
  try {
    if (first < files.size()) {
      bench.emplace(geometry, OpenDisplay(config, geometry, openWindow, events));
    }
  } catch (const std::bad_alloc&) {
  }
  const int total = static_cast<int>(files.size());
  for (int index = static_cast<int>(first); index < total && !stop.Requested(); ++index) {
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
    if (delivery.Deliver(files[index], measured.result, outcome) == Delivery::Delivered::kRunEnds) {
      break;
    }
  }
}

// Delivers the fonts of several jobs in listing order: whichever job puts the
// font next in order delivers it and those after it that are ready, one job
// at a time (the queue's claim), so that nothing here is touched by two
// threads at once. Up to the first font the jobs hand back, whose files ran
// out of memory before anything of it was told, or that was interrupted.
class OrderedDelivery {
 public:
  OrderedDelivery(FontQueue& queue, const std::vector<std::string>& files, Delivery& delivery,
                  RunEvents& events, StopRequest& stop, RunOutcome& outcome)
      : queue_(queue),
        files_(files),
        delivery_(delivery),
        events_(events),
        stop_(stop),
        outcome_(outcome) {}

  // Says that font `index` is awaited: what a run of one job says before it
  // measures the font.
  void SayAwaited(size_t index) noexcept {
    try {
      events_.Progress(static_cast<int>(index), static_cast<int>(files_.size()), files_[index]);
    } catch (const std::bad_alloc&) {  // the progress line is not worth a font
    }
  }

  // Delivers the fonts that are ready in order, unless another job does.
  void DeliverReady() noexcept {
    while (std::optional<FontQueue::Deliverable> next = queue_.ClaimDelivery()) {
      queue_.DeliveryDone(Deliver(next->index, next->measured.end, next->measured.result));
    }
  }

  // Once every job ended: the font from which the run goes on with fewer
  // jobs, none when the run is over.
  std::optional<size_t> Rest() {
    if (withheld_) return withheld_;
    const size_t undelivered = queue_.FirstUndelivered();
    if (ended_ || stop_.Requested() || undelivered >= files_.size()) return std::nullopt;
    return undelivered;
  }

 private:
  // Whether delivery goes on after font `index`.
  bool Deliver(size_t index, TrialEnd end, const FontResult& result) noexcept {
    if (end != TrialEnd::kCompleted) {
      ended_ = true;
      return false;
    }
    // The writing job's memory is the others' too: a font whose files ran
    // short of it before anything was told is written again with fewer jobs.
    const Delivery::Delivered delivered =
        delivery_.Deliver(files_[index], result, outcome_, /*mayWithhold=*/true);
    if (delivered == Delivery::Delivered::kWithheld) {
      withheld_ = index;
      return false;
    }
    if (delivered == Delivery::Delivered::kRunEnds) {
      ended_ = true;
      stop_.Abandon();  // the run ends at once: no job starts another font
      return false;
    }
    if (index + 1 < files_.size()) SayAwaited(index + 1);
    return true;
  }

  FontQueue& queue_;
  const std::vector<std::string>& files_;
  Delivery& delivery_;
  RunEvents& events_;
  StopRequest& stop_;
  RunOutcome& outcome_;
  bool ended_ = false;
  std::optional<size_t> withheld_;
};

// One headless job on a thread of its own: a workbench, then fonts from the
// queue until none is left or until one fails for want of memory, which the
// job hands back after it let go of its workbench. Each font's atlas is
// encoded here, and the fonts ready in order are delivered here, beside the
// other jobs. Nothing leaves it by an exception: a job that cannot make its
// workbench leaves the fonts to the others.
void RunQueuedJob(const RunConfig& config, const Geometry& geometry,
                  const std::vector<std::string>& files, FontQueue& queue,
                  PngEncoderPool& atlasEncoders, OrderedDelivery& ordered,
                  const StopRequest& stop) noexcept {
  try {
    std::optional<Workbench> bench;
    bench.emplace(geometry, OpenHeadlessDisplay());
    // Jobs are headless: the trials of every job stop alike.
    const TrialOptions options = OptionsFor(config, /*shown=*/false);
    while (bench) {
      const std::optional<size_t> index = queue.Take(stop);
      if (!index) break;
      MeasuredFont measured = MeasureFont(*bench, config.fontsFolder, files[*index], options, stop);
      if (measured.outOfMemory) {
        bench.reset();
      } else {
        EncodeAtlasAhead(atlasEncoders, geometry, measured.result);
      }
      queue.Put(*index, std::move(measured));
      ordered.DeliverReady();
    }
  } catch (...) {
  }
  queue.JobEnded();
}

// Starts up to `wanted` job threads; fewer when the system refuses more
// (a thread or memory limit), which one line then says when `sayRefused`.
std::vector<std::unique_ptr<JobThread>> StartJobs(int wanted, const std::function<void()>& job,
                                                  FontQueue& queue, bool sayRefused,
                                                  RunEvents& events) {
  std::vector<std::unique_ptr<JobThread>> jobs;
  jobs.reserve(static_cast<size_t>(wanted));
  // The queue stays open while the jobs start, even when the first ones end
  // at once (they could make no workbench): the later ones may.
  queue.JobStarted();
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
    if (sayRefused) {
      try {
        ErrorLineNoThrow(events, "started " + std::to_string(jobs.size()) + " of " +
                                     std::to_string(wanted) + " jobs: " + error);
      } catch (const std::bad_alloc&) {
      }
    }
    break;
  }
  queue.JobEnded();
  return jobs;
}

// How a turn of several jobs ended.
struct SeveralJobsEnd {
  int started = 0;  // how many jobs started
  // The font from which the run goes on with fewer jobs: the first that the
  // jobs handed back or could not take. None when the run is over.
  std::optional<size_t> rest;
};

// Several headless jobs, each with a workbench of its own on a thread of its
// own, measure the fonts from `first` on and deliver them in listing order, up
// to the first font they hand back or whose files ran out of memory before
// anything of it was told; this thread waits for them.
SeveralJobsEnd RunSeveralJobs(const RunConfig& config, int wanted,
                              const std::vector<std::string>& files, size_t first,
                              Delivery& delivery, RunEvents& events, const Geometry& geometry,
                              StopRequest& stop, RunOutcome& outcome) {
  SeveralJobsEnd end;
  FontQueue queue(first, files.size(), kFontsAheadPerJob * static_cast<size_t>(wanted));
  PngEncoderPool atlasEncoders(kAtlasCompressionLevel);
  OrderedDelivery ordered(queue, files, delivery, events, stop, outcome);
  std::vector<std::unique_ptr<JobThread>> jobs = StartJobs(
      wanted, [&] { RunQueuedJob(config, geometry, files, queue, atlasEncoders, ordered, stop); },
      queue,
      /*sayRefused=*/wanted == config.jobs, events);
  // However this thread leaves, the queue is closed before the jobs are
  // joined: none is left waiting for room.
  const struct CloseFirst {
    FontQueue& queue;
    ~CloseFirst() { queue.Close(); }
  } closeFirst{queue};
  end.started = static_cast<int>(jobs.size());
  if (jobs.empty()) {
    end.rest = first;
    return end;
  }
  ordered.SayAwaited(first);
  queue.OpenDelivery();
  ordered.DeliverReady();
  jobs.clear();  // joins: every workbench and job stack is given back
  end.rest = ordered.Rest();
  return end;
}

// Measures and writes every font with the configured jobs. Several jobs go
// on until a font fails for want of memory beside the others, or no job can
// start or make its workbench; from that font on, the run goes on with half
// as many jobs as started, down to one on this thread, where a font that
// still fails for want of memory is given up, as in a run of one job.
RunOutcome RunJobs(const RunConfig& config, const std::vector<std::string>& files,
                   Delivery& delivery, RunEvents& events, const Geometry& geometry,
                   StopRequest& stop, const DisplayFactory& openWindow) {
  RunOutcome outcome;
  size_t first = 0;
  // A job that would get no font is never started.
  RunConfig jobs = config;
  jobs.jobs = static_cast<int>(std::min(static_cast<size_t>(config.jobs), files.size()));
  for (int wanted = jobs.jobs; wanted > 1;) {
    const SeveralJobsEnd end =
        RunSeveralJobs(jobs, wanted, files, first, delivery, events, geometry, stop, outcome);
    if (!end.rest) {
      NoteStop(stop, outcome);
      return outcome;
    }
    first = *end.rest;
    wanted = static_cast<int>(std::min(static_cast<size_t>(end.started / 2), files.size() - first));
  }
  if (config.jobs > 1) jobs.headless = true;
  RunOneJob(jobs, files, first, delivery, events, geometry, stop, openWindow, outcome);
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
  RunOutcome outcome = RunJobs(config, files, delivery, events, geometry, stop, openWindow);
  delivery.Finish(outcome);
  return outcome;
}

}  // namespace cellfont
