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

FontQueue::Slot* FontQueue::FirstToMeasureAgain() {
  Slot* first = nullptr;
  for (Slot& slot : slots_) {
    if (slot.toMeasureAgain && (first == nullptr || slot.index < first->index)) first = &slot;
  }
  return first;
}

void FontQueue::Holds() {
  std::lock_guard lock(mutex_);
  ++holding_;
}

void FontQueue::LetGo() {
  std::lock_guard lock(mutex_);
  --holding_;
  changed_.notify_all();
}

FontQueue::Turn FontQueue::Take(const StopRequest& stop, bool holding) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] {
    if (closed_) return true;
    // No font starts before a second try or beside it; it waits until no
    // job measures or holds a workbench.
    if (SecondTryComing()) {
      return holding || (toMeasureAgain_ > 0 && measuring_ == 0 && holding_ == 0);
    }
    return next_ >= count_ || next_ < awaited_ + ahead_;
  });
  if (!closed_ && stop.Requested()) {
    // No font starts any more; the writer stops waiting for those not taken.
    closed_ = true;
    changed_.notify_all();
  }
  if (closed_) return {};
  if (SecondTryComing()) {
    if (holding) return {.kind = Turn::Kind::kStandAside};
    Slot& again = *FirstToMeasureAgain();
    again.toMeasureAgain = false;
    again.measuredAgain = true;
    again.measured.reset();  // the writer now waits for the second try
    --toMeasureAgain_;
    ++measuring_;
    measuringAgain_ = again.index;
    return {.kind = Turn::Kind::kMeasure, .index = again.index};
  }
  if (next_ >= count_) return {};
  ++measuring_;
  Slot& slot = SlotOf(next_);
  slot = Slot{};
  slot.index = next_;
  return {.kind = Turn::Kind::kMeasure, .index = next_++};
}

bool FontQueue::Put(size_t index, MeasuredFont&& measured) noexcept {
  std::lock_guard lock(mutex_);
  --measuring_;
  if (measuringAgain_ == index) measuringAgain_.reset();
  changed_.notify_all();
  // The fonts under way lie within `ahead` of the awaited one: one slot each.
  Slot& slot = SlotOf(index);
  const bool outOfMemory = measured.outOfMemory;
  slot.measured = std::move(measured);
  if (outOfMemory && !slot.measuredAgain) {
    slot.toMeasureAgain = true;
    ++toMeasureAgain_;
  }
  if (!outOfMemory || jobs_ == 1) return true;
  --jobs_;  // never the last: a job remains to measure the font again
  return false;
}

std::optional<MeasuredFont> FontQueue::Await(size_t index) {
  std::unique_lock lock(mutex_);
  awaited_ = index;
  changed_.notify_all();
  Slot& slot = SlotOf(index);
  // Once the queue is closed, a font never taken never comes, and one left
  // waiting for its second try comes with its first.
  changed_.wait(lock, [&] {
    const bool taken = index < next_ && slot.index == index;
    if (taken && slot.measured && !slot.toMeasureAgain) return true;
    return closed_ && (!taken || slot.toMeasureAgain);
  });
  if (index >= next_ || slot.index != index) return std::nullopt;
  std::optional<MeasuredFont> measured = std::move(slot.measured);
  slot.measured.reset();
  if (slot.toMeasureAgain) {
    slot.toMeasureAgain = false;
    --toMeasureAgain_;
  }
  return measured;
}

void FontQueue::Close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  changed_.notify_all();
}

}  // namespace cellfont
