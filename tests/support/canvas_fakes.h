#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "canvas/canvas.h"
#include "canvas/display.h"
#include "canvas/frame_pacer.h"
#include "canvas/keyboard.h"

namespace cellfont::testing {

// A millisecond clock that moves only when told to, or when slept on.
struct FakeTime {
  uint32_t now = 0;
  std::vector<int> sleeps;  // every sleep asked for, in order
};

inline Clock FakeClock(const std::shared_ptr<FakeTime>& time) {
  return Clock{[time] { return time->now; },
               [time](int ms) {
                 time->sleeps.push_back(ms);
                 time->now += static_cast<uint32_t>(ms);
               }};
}

// A display whose window events are scripted by the test; they reach the
// keyboard state only when the canvas pumps events.
class ScriptedDisplay final : public Display {
 public:
  struct Log {
    int shows = 0;
    int pumps = 0;
    std::deque<std::function<void(KeyboardState&)>> pending;
  };

  explicit ScriptedDisplay(std::shared_ptr<Log> log) : log_(std::move(log)) {}

  bool IsShown() const override { return true; }
  void Show(const Raster&) override { ++log_->shows; }
  void PumpEvents(KeyboardState& keyboard) override {
    ++log_->pumps;
    while (!log_->pending.empty()) {
      log_->pending.front()(keyboard);
      log_->pending.pop_front();
    }
  }

 private:
  std::shared_ptr<Log> log_;
};

// Checks every canvas pixel against the expectation; reports the first few misses.
inline void ExpectRaster(const Canvas& canvas, const std::function<uint32_t(int, int)>& expected) {
  int misses = 0;
  for (int y = 0; y < canvas.height() && misses < 5; ++y) {
    for (int x = 0; x < canvas.width() && misses < 5; ++x) {
      if (canvas.raster().Get(x, y) != expected(x, y)) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex
                      << canvas.raster().Get(x, y) << ", expected " << expected(x, y);
        ++misses;
      }
    }
  }
}

}  // namespace cellfont::testing
