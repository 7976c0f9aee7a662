#include "batch/font_queue.h"

#include <algorithm>
#include <utility>

namespace cellfont {

FontQueue::FontQueue(size_t first, size_t count, size_t ahead)
    : count_(count), ahead_(ahead), next_(first), undelivered_(first), slots_(ahead) {}

void FontQueue::JobStarted() {
  std::lock_guard lock(mutex_);
  ++jobs_;
}

void FontQueue::JobEnded() {
  std::lock_guard lock(mutex_);
  // With no job left, nobody will take the fonts not taken yet.
  if (--jobs_ == 0) closed_ = true;
  roomMade_.notify_all();
}

std::optional<size_t> FontQueue::Take(const StopRequest& stop) {
  std::unique_lock lock(mutex_);
  roomMade_.wait(lock, [&] { return closed_ || handedBack_ || next_ >= count_ || HasRoom(); });
  if (!closed_ && stop.Requested()) {
    // No font starts any more.
    closed_ = true;
    roomMade_.notify_all();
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
    roomMade_.notify_all();
    return;
  }
  // The fonts under way lie within `ahead` of the first undelivered one: one
  // slot each.
  SlotOf(index).measured = std::move(measured);
}

void FontQueue::OpenDelivery() noexcept {
  std::lock_guard lock(mutex_);
  deliveryOpen_ = true;
}

std::optional<FontQueue::Deliverable> FontQueue::ClaimDelivery() noexcept {
  std::lock_guard lock(mutex_);
  const size_t index = undelivered_;
  if (!deliveryOpen_ || deliveryEnded_ || index >= next_ || HandedBack(index)) return std::nullopt;
  // The font claimed leaves its slot: no other caller claims one before
  // DeliveryDone() moves on.
  Slot& slot = SlotOf(index);
  if (slot.index != index || !slot.measured) return std::nullopt;
  std::optional<Deliverable> claimed{Deliverable{index, std::move(*slot.measured)}};
  slot.measured.reset();
  return claimed;
}

void FontQueue::DeliveryDone(bool goOn) noexcept {
  std::lock_guard lock(mutex_);
  if (goOn) {
    ++undelivered_;
  } else {
    // Nothing more is delivered: no job starts another font, and none
    // delivers the fonts it finishes.
    closed_ = true;
    deliveryEnded_ = true;
  }
  roomMade_.notify_all();
}

size_t FontQueue::FirstUndelivered() noexcept {
  std::lock_guard lock(mutex_);
  return undelivered_;
}

void FontQueue::Close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  roomMade_.notify_all();
}

}  // namespace cellfont
