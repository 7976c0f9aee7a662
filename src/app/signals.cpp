#include "app/signals.h"

#include <signal.h>

#include <array>

namespace cellfont {
namespace {

constexpr std::array kStopSignals = {SIGINT, SIGTERM, SIGHUP};

// A signal handler can reach the run only through a variable of its own.
StopRequest* stopOnSignal = nullptr;

void OnStopSignal(int number) {
  // The actions are back to their defaults (SA_RESETHAND) for every stop
  // signal, so a second one ends the process at once.
  for (const int other : kStopSignals) {
    if (other != number) signal(other, SIG_DFL);
  }
  if (stopOnSignal != nullptr) stopOnSignal->Signal(number);
}

}  // namespace

void StopOnSignals(StopRequest& stop) {
  static_assert(std::atomic<int>::is_always_lock_free);
  stopOnSignal = &stop;
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (const int number : kStopSignals) sigaddset(&action.sa_mask, number);
  for (const int number : kStopSignals) {
    // A signal ignored from the start (nohup, a background job) stays ignored.
    struct sigaction previous {};
    if (sigaction(number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    sigaction(number, &action, nullptr);
  }
}

}  // namespace cellfont
