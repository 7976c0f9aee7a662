#pragma once

#include <cstdint>
#include <functional>

namespace cellfont {

// The millisecond clock and the sleep that pacing uses; tests inject their own.
struct Clock {
  std::function<uint32_t()> nowMs;
  std::function<void(int ms)> sleepMs;

  static Clock System();
};

// Software frame pacing for a windowed canvas: frames are due every 1000/rate
// ms on average, the division's remainder spread over the second; time lost
// is never made up by presenting in a burst.
class FramePacer {
 public:
  FramePacer(int rate, Clock clock);

  // Sleeps until the next frame is due, or resets the target when late.
  void WaitForFrame();

  uint32_t target() const { return target_; }

 private:
  int rate_;
  int period_;
  int remainder_;
  int accumulator_ = 0;
  uint32_t target_;
  Clock clock_;
};

}  // namespace cellfont
