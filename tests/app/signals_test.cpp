#include "app/signals.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <csignal>
#include <cstdlib>

namespace cellfont {
namespace {

// In a child process of its own: the first stop signal asks the run to stop;
// the next one ends the process by its default action, and one ignored from
// the start (as under nohup) stays ignored. Any other outcome exits with 1.
void StopThenDie() {
  // From a known start, whatever the tests before left in this process.
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGHUP, SIG_DFL);
  std::signal(SIGTERM, SIG_IGN);
  StopRequest stop;
  StopOnSignals(stop);
  raise(SIGHUP);
  if (stop.signal() != SIGHUP) std::_Exit(1);
  raise(SIGTERM);
  if (stop.signal() != SIGHUP) std::_Exit(1);
  raise(SIGINT);
  std::_Exit(1);
}

TEST(StopOnSignals, TheFirstSignalStopsTheRunTheSecondEndsTheProcess) {
  EXPECT_EXIT(StopThenDie(), ::testing::KilledBySignal(SIGINT), "");
}

}  // namespace
}  // namespace cellfont
