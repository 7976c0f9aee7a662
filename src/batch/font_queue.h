#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <vector>

#include "batch/size_trial.h"
#include "batch/stop_request.h"

namespace cellfont {

// Hands the fonts out to the jobs in listing order and gives their results
// back to the writer in the same order, never more than `ahead` fonts beyond
// the one the writer waits for. Its slots are made up front, so that a job
// can hand in a font that failed for want of memory without allocating.
//
// A font that failed for want of memory is measured once more before it is
// given up, with the memory of all the jobs to itself: the job it failed in
// stops taking fonts, unless it is the last; the others stand aside (let go
// of their workbenches) as they come for their next font; once none is
// measuring and none holds a workbench, one of them measures it, alone.
class FontQueue {
 public:
  FontQueue(size_t count, size_t ahead);

  // What a job is to do next.
  struct Turn {
    enum class Kind {
      kMeasure,     // measure font `index`
      kStandAside,  // let go of the workbench (LetGo()) and ask again
      kStop,        // take no more fonts
    };
    Kind kind = Kind::kStop;
    size_t index = 0;
  };

  // A job starts taking fonts; JobEnded() when it stops (unless Put() said to stop).
  void JobStarted();
  void JobEnded();
  // A job made its workbench, or let go of it.
  void Holds();
  void LetGo();

  // The next turn of a job, which `holding` a workbench or not.
  Turn Take(const StopRequest& stop, bool holding);
  // The result of a font taken. False when the job is to stop taking fonts
  // (it failed for want of memory and other jobs remain): it is counted out.
  [[nodiscard]] bool Put(size_t index, MeasuredFont&& measured) noexcept;

  // The result of font `index`; none when it will never come (the queue was
  // closed before any job took it).
  std::optional<MeasuredFont> Await(size_t index);

  // No font is handed out any more.
  void Close();

 private:
  struct Slot {
    size_t index = 0;
    std::optional<MeasuredFont> measured;
    bool toMeasureAgain = false;  // `measured` failed for memory and waits for a second try
    bool measuredAgain = false;   // the font had its second try
  };

  Slot& SlotOf(size_t index) { return slots_[index % ahead_]; }
  Slot* FirstToMeasureAgain();
  bool SecondTryComing() const { return toMeasureAgain_ > 0 || measuringAgain_.has_value(); }

  const size_t count_;
  const size_t ahead_;
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t next_ = 0;
  size_t awaited_ = 0;
  int jobs_ = 0;
  int measuring_ = 0;                     // jobs between Take() and Put()
  int holding_ = 0;                       // jobs that hold a workbench
  int toMeasureAgain_ = 0;                // slots waiting for their second try
  std::optional<size_t> measuringAgain_;  // the font having its second try
  bool closed_ = false;
  std::vector<Slot> slots_;
};

}  // namespace cellfont
