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
// gives their results back for delivery in the same order, never more than
// `ahead` fonts beyond the first one not delivered. Its slots are made up
// front, so that a job can hand in a font that failed for want of memory
// without allocating.
//
// There is no writer of its own: whichever job puts the font next in order
// delivers it, and the fonts after it that are ready, one job at a time. A
// job thus never waits for a writer, nor wakes one, for each font.
//
// A font that fails for want of memory is not given up here: the memory its
// measuring lacked was held by the other jobs and by the results waiting to
// be delivered. It is handed back instead: no job takes another font, every
// font before it is delivered, and the run goes on from it with fewer jobs
// (down to one, which owns all the memory a run of one job owns).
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

  // Lets fonts be claimed for delivery; none is before. The caller then
  // delivers those that are ready: a job that put one before found no claim.
  void OpenDelivery() noexcept;
  // The font next in order, to be delivered by the caller: none when it is
  // not ready, when another caller delivers one now, or when delivery is not
  // open, was ended, or the font was handed back. Once delivered,
  // DeliveryDone().
  struct Deliverable {
    size_t index = 0;
    MeasuredFont measured;
  };
  std::optional<Deliverable> ClaimDelivery() noexcept;
  // After the font claimed: `goOn` moves on to the next font; otherwise no
  // font is delivered or handed out any more.
  void DeliveryDone(bool goOn) noexcept;
  // The first font not delivered: where the run goes on, if it does.
  size_t FirstUndelivered() noexcept;

  // No font is handed out any more.
  void Close();

 private:
  struct Slot {
    size_t index = 0;
    std::optional<MeasuredFont> measured;
  };

  Slot& SlotOf(size_t index) { return slots_[index % slots_.size()]; }
  bool HandedBack(size_t index) const { return handedBack_ && *handedBack_ <= index; }
  bool HasRoom() const { return next_ < undelivered_ + ahead_; }

  const size_t count_;
  const size_t ahead_;
  std::mutex mutex_;
  std::condition_variable roomMade_;  // jobs wait on it
  size_t next_;
  size_t undelivered_;
  bool deliveryOpen_ = false;
  bool deliveryEnded_ = false;
  int jobs_ = 0;
  bool closed_ = false;
  // The first font handed back for want of memory.
  std::optional<size_t> handedBack_;
  std::vector<Slot> slots_;
};

}  // namespace cellfont
