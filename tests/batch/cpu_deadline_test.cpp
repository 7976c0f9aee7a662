#include "batch/cpu_deadline.h"

#include <gtest/gtest.h>

namespace cellfont {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// Called between two pieces of work, a deadline answers as a reading of the
// thread's processor time at that call would: never passed while that time
// is short of it, passed at the first call after. The thread spins here, so
// its processor time keeps up with the clock on the wall; the deadline's own
// shortcut is what is under test.
TEST(CpuDeadline, PassesAtTheFirstCallAfterTheThreadsProcessorTimeDoes) {
  for (const milliseconds limit : {milliseconds(0), milliseconds(1), milliseconds(20)}) {
    const nanoseconds start = ThreadProcessorTime();
    const CpuDeadline deadline = CpuDeadline::After(limit);
    const nanoseconds at = start + limit;
    long calls = 0;
    for (;;) {
      const nanoseconds before = ThreadProcessorTime();
      const bool passed = deadline.Passed();
      const nanoseconds after = ThreadProcessorTime();
      ++calls;
      if (passed) {
        EXPECT_GT(after, at) << limit.count() << " ms, passed too soon";
        break;
      }
      ASSERT_LE(before, at) << limit.count() << " ms, passed unnoticed";
      ASSERT_LT(after - start, limit + milliseconds(500)) << limit.count() << " ms, never passed";
    }
    EXPECT_GE(calls, 1);
  }
}

TEST(CpuDeadline, WithoutALimitNeverPasses) {
  const CpuDeadline never;
  for (int i = 0; i < 1000; ++i) ASSERT_FALSE(never.Passed());
}

}  // namespace
}  // namespace cellfont
