#include "app/signals.h"

#include <signal.h>

#include <array>

namespace cellfont {
namespace {

constexpr std::array kStopSignals = {SIGINT, SIGTERM, SIGHUP};

// A signal handler can reach the run only through variables of its own:
// the request, and which stop signals were handed to it (set before any is).
StopRequest* stopOnSignal = nullptr;
std::array<bool, kStopSignals.size()> handled{};

void OnStopSignal(int number) {
  // The actions are back to their defaults (SA_RESETHAND) for every stop
  // signal this program handles, so a second one ends the process at once;
  // one ignored from the start stays ignored.
  for (size_t i = 0; i < kStopSignals.size(); ++i) {
    if (handled[i] && kStopSignals[i] != number) signal(kStopSignals[i], SIG_DFL);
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
  for (size_t i = 0; i < kStopSignals.size(); ++i) {
    // A signal ignored from the start (nohup, a background job) stays ignored.
    struct sigaction previous {};
    const bool ignored =
        sigaction(kStopSignals[i], nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN;
    handled[i] = !ignored;
  }
  for (size_t i = 0; i < kStopSignals.size(); ++i) {
    if (handled[i]) sigaction(kStopSignals[i], &action, nullptr);
  }
}

}  // namespace cellfont
