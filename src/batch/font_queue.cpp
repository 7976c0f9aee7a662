#include "batch/font_queue.h"

#include <utility>

namespace cellfont {

FontQueue::FontQueue(size_t count, size_t ahead) : count_(count), ahead_(ahead), slots_(ahead) {}

void FontQueue::JobStarted() {
  std::lock_guard lock(mutex_);
  ++jobs_;
}

void FontQueue::JobEnded() {
  std::lock_guard lock(mutex_);
  // With no job left, nobody will take the fonts not taken yet.
  if (--jobs_ == 0) closed_ = true;
  changed_.notify_all();
}

std::optional<size_t> FontQueue::Take(const StopRequest& stop) {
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

void FontQueue::Put(size_t index, MeasuredFont&& measured) noexcept {
  std::lock_guard lock(mutex_);
  // The fonts under way lie within `ahead` of the awaited one: one slot each.
  slots_[index % ahead_] = std::move(measured);
  changed_.notify_all();
}

std::optional<MeasuredFont> FontQueue::Await(size_t index) {
  std::unique_lock lock(mutex_);
  awaited_ = index;
  changed_.notify_all();
  std::optional<MeasuredFont>& slot = slots_[index % ahead_];
  changed_.wait(lock, [&] { return slot.has_value() || (closed_ && index >= next_); });
  std::optional<MeasuredFont> measured = std::move(slot);
  slot.reset();
  return measured;
}

void FontQueue::Close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  changed_.notify_all();
}

}  // namespace cellfont
