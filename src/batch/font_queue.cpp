#include "batch/font_queue.h"

#include <algorithm>
#include <utility>

namespace cellfont {

FontQueue::FontQueue(size_t first, size_t count, size_t ahead)
    : count_(count), ahead_(ahead), next_(first), awaited_(first), slots_(ahead) {}

void FontQueue::JobStarted() {
  std::lock_guard lock(mutex_);
  ++jobs_;
}

void FontQueue::WakeEveryone() {
  resultCame_.notify_all();
  roomMade_.notify_all();
}

void FontQueue::JobEnded() {
  std::lock_guard lock(mutex_);
  // With no job left, nobody will take the fonts not taken yet.
  if (--jobs_ == 0) closed_ = true;
  WakeEveryone();
}

std::optional<size_t> FontQueue::Take(const StopRequest& stop) {
  std::unique_lock lock(mutex_);
  roomMade_.wait(
      lock, [&] { return closed_ || handedBack_ || next_ >= count_ || next_ < awaited_ + ahead_; });
  if (!closed_ && stop.Requested()) {
    // No font starts any more; the writer stops waiting for those not taken.
    closed_ = true;
    WakeEveryone();
  }
  // Once a font is handed back, the fonts after it go to fewer jobs.
  if (closed_ || handedBack_ || next_ >= count_) return std::nullopt;
  Slot& slot = SlotOf(next_);
  slot = Slot{};
  slot.index = next_;
  return next_++;
}

void FontQueue::Put(size_t index, MeasuredFont&& measured) noexcept {
  std::lock_guard lock(mutex_);
  if (measured.outOfMemory) {
    handedBack_ = std::min(index, handedBack_.value_or(index));
    WakeEveryone();
    return;
  }
  // The fonts under way lie within `ahead` of the awaited one: one slot each.
  SlotOf(index).measured = std::move(measured);
  if (index == awaited_) resultCame_.notify_one();
}

std::optional<MeasuredFont> FontQueue::Await(size_t index) {
  std::unique_lock lock(mutex_);
  awaited_ = index;
  roomMade_.notify_all();
  Slot& slot = SlotOf(index);
  const auto taken = [&] { return index < next_ && slot.index == index; };
  // A font handed back is known once its job put it; a font before it may
  // still be measured and handed back too, so each font waits for its own.
  resultCame_.wait(lock, [&] {
    if (taken()) return slot.measured.has_value() || HandedBack(index);
    return closed_ || HandedBack(index);
  });
  if (!taken() || !slot.measured) return std::nullopt;
  std::optional<MeasuredFont> measured = std::move(slot.measured);
  slot.measured.reset();
  return measured;
}

void FontQueue::Close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  WakeEveryone();
}

}  // namespace cellfont
