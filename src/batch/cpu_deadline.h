#pragma once

#include <chrono>

namespace cellfont {

// The processor time the calling thread has taken.
std::chrono::nanoseconds ThreadProcessorTime();

// A moment in the processor time of the thread that measures a font, past
// which the font is given up. Reading a thread's processor time is a system
// call, too dear to make between every two characters; but a thread's
// processor time grows no faster than the time that passes, which the
// monotonic clock tells without one. So the processor clock is read again only
// once half of what was left at the last reading has passed: Passed() answers
// as a reading at every call would, at a few readings a font.
class CpuDeadline {
 public:
  // Never passed.
  CpuDeadline() = default;
  // `limit` from now, in the calling thread's processor time.
  static CpuDeadline After(std::chrono::nanoseconds limit);

  // Whether the calling thread's processor time is past the deadline.
  bool Passed() const;

 private:
  explicit CpuDeadline(std::chrono::nanoseconds at) : at_(at) {}

  std::chrono::nanoseconds at_ = std::chrono::nanoseconds::max();
  // Until then the deadline cannot have been passed; a cache of readings.
  mutable std::chrono::steady_clock::time_point unreadUntil_{};
};

}  // namespace cellfont
