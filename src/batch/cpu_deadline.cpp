#include "batch/cpu_deadline.h"

#include <time.h>

namespace cellfont {

std::chrono::nanoseconds ThreadProcessorTime() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

CpuDeadline CpuDeadline::After(std::chrono::nanoseconds limit) {
  return CpuDeadline(ThreadProcessorTime() + limit);
}

bool CpuDeadline::Passed() const {
  if (at_ == std::chrono::nanoseconds::max()) return false;
  const auto now = std::chrono::steady_clock::now();
  if (now < unreadUntil_) return false;
  const std::chrono::nanoseconds left = at_ - ThreadProcessorTime();
  if (left < std::chrono::nanoseconds::zero()) return true;
  // Half of what is left: room enough for a monotonic clock slewed by the
  // system's time keeping, which runs at most a fraction of a percent slow.
  unreadUntil_ = now + left / 2;
  return false;
}

}  // namespace cellfont
