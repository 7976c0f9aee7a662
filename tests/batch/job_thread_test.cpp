#include "batch/job_thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace cellfont {
namespace {

// A job runs on a thread of its own with the small stack, and is over once
// its JobThread is gone.
TEST(JobThread, RunsTheJobOnItsOwnSmallStackAndJoinsWhenItGoes) {
  std::atomic<bool> done{false};
  size_t stackBytes = 0;
  std::thread::id ranOn;
  {
    JobThread thread([&] {
      pthread_attr_t attributes;
      if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
        pthread_attr_getstacksize(&attributes, &stackBytes);
        pthread_attr_destroy(&attributes);
      }
      ranOn = std::this_thread::get_id();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      done = true;
    });
    std::string error;
    ASSERT_TRUE(thread.Start(error)) << error;
  }
  EXPECT_TRUE(done);
  EXPECT_NE(ranOn, std::this_thread::get_id());
  EXPECT_EQ(stackBytes, kJobStackBytes);
  EXPECT_LT(kJobStackBytes, size_t{8} << 20);  // far below the 8 MB threads get by default
}

// A JobThread never started joins nothing.
TEST(JobThread, ANeverStartedThreadGoesQuietly) {
  bool ran = false;
  {
    JobThread thread([&] { ran = true; });
  }
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace cellfont
