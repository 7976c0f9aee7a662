#include "canvas/frame_pacer.h"

#include <chrono>
#include <thread>

namespace cellfont {

Clock Clock::System() {
  return Clock{[] {
                 using namespace std::chrono;
                 // The millisecond count wraps like a 32-bit tick counter; pacing copes with that.
                 return static_cast<uint32_t>(
                     duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
               },
               [](int ms) {
                 if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
               }};
}

FramePacer::FramePacer(int rate, Clock clock)
    : rate_(rate),
      period_(rate > 0 ? 1000 / rate : 0),
      remainder_(rate > 0 ? 1000 - period_ * rate : 0),
      target_(clock.nowMs()),
      clock_(std::move(clock)) {}

void FramePacer::WaitForFrame() {
  if (rate_ <= 0) return;  // no pacing asked for
  target_ += static_cast<uint32_t>(period_);
  accumulator_ += remainder_;
  if (accumulator_ >= rate_) {
    accumulator_ -= rate_;
    target_ += 1;
  }
  const uint32_t now = clock_.nowMs();
  // Signed difference of two wrapping counters: correct across the wrap.
  const int32_t ahead = static_cast<int32_t>(target_ - now);
  if (ahead > 0) {
    clock_.sleepMs(ahead);
  } else {
    target_ = now;  // late: never catch up with a burst of frames
  }
}

}  // namespace cellfont
