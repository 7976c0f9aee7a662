#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <vector>

#include "batch/size_trial.h"
#include "batch/stop_request.h"

namespace cellfont {

// Hands the fonts from `first` on out to several jobs in listing order and
// gives their results back to the writer in the same order, never more than
// `ahead` fonts beyond the one the writer waits for. Its slots are made up
// front, so that a job can hand in a font that failed for want of memory
// without allocating.
//
// A font that fails for want of memory is not given up here: the memory its
// measuring lacked was held by the other jobs and by the results waiting for
// the writer. It is handed back instead: no job takes another font, the
// writer gets every font before it, and the run goes on from it with fewer
// jobs (down to one, which owns all the memory a run of one job owns).
class FontQueue {
 public:
  FontQueue(size_t first, size_t count, size_t ahead);

  // A job starts taking fonts; JobEnded() when it stops.
  void JobStarted();
  void JobEnded();

  // The next font a job is to measure; none when it is to take no more.
  std::optional<size_t> Take(const StopRequest& stop);
  // The result of a font taken.
  void Put(size_t index, MeasuredFont&& measured) noexcept;

  // The result of font `index`; none when it will not come from these jobs:
  // the queue was closed (a stop, the writer) before any job took it, every
  // job ended without taking it, or it (or a font before it) was handed back.
  std::optional<MeasuredFont> Await(size_t index);

  // No font is handed out any more.
  void Close();

 private:
  struct Slot {
    size_t index = 0;
    std::optional<MeasuredFont> measured;
  };

  Slot& SlotOf(size_t index) { return slots_[index % slots_.size()]; }
  bool HandedBack(size_t index) const { return handedBack_ && *handedBack_ <= index; }

  const size_t count_;
  const size_t ahead_;
  // Closing, a stop, a font handed back and a job's end concern both sides;
  // otherwise a result concerns only the writer, when it is the font it
  // awaits, and the writer's progress only jobs waiting for room: each side
  // is woken for what it waits for, not for every font of the others.
  void WakeEveryone();
  std::mutex mutex_;
  std::condition_variable resultCame_;  // the writer waits on it
  std::condition_variable roomMade_;    // jobs wait on it
  size_t next_;
  size_t awaited_;
  int jobs_ = 0;
  bool closed_ = false;
  // The first font handed back for want of memory.
  std::optional<size_t> handedBack_;
  std::vector<Slot> slots_;
};

}  // namespace cellfont
