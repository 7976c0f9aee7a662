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
class FontQueue {
 public:
  FontQueue(size_t count, size_t ahead);

  // A job starts taking fonts; JobEnded() when it stops.
  void JobStarted();
  void JobEnded();

  // The next font for a job; none when all are taken or the run stops.
  std::optional<size_t> Take(const StopRequest& stop);
  // The result of a font taken.
  void Put(size_t index, MeasuredFont&& measured) noexcept;

  // The result of font `index`; none when it will never come (the queue was
  // closed before any job took it).
  std::optional<MeasuredFont> Await(size_t index);

  // No font is handed out any more.
  void Close();

 private:
  const size_t count_;
  const size_t ahead_;
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t next_ = 0;
  size_t awaited_ = 0;
  int jobs_ = 0;
  bool closed_ = false;
  std::vector<std::optional<MeasuredFont>> slots_;
};

}  // namespace cellfont
