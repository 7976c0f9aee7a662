#pragma once

#include <atomic>

namespace cellfont {

// Asks a run to stop: set by a signal handler or by the run itself, read by
// every job between two size trials. Lock-free, so a signal handler may set it.
class StopRequest {
 public:
  void Signal(int number) { signal_.store(number, std::memory_order_relaxed); }
  void Abandon() { abandoned_.store(true, std::memory_order_relaxed); }

  bool Requested() const { return signal() != 0 || abandoned_.load(std::memory_order_relaxed); }
  // The signal that asked for the stop, or 0.
  int signal() const { return signal_.load(std::memory_order_relaxed); }

 private:
  std::atomic<int> signal_{0};
  std::atomic<bool> abandoned_{false};
};

}  // namespace cellfont
