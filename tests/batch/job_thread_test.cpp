#include "batch/job_thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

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

// The process's address space in kB, as the kernel counts it against ulimit -v.
long AddressSpaceKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmSize:")) return std::stol(line.substr(7));
  }
  return -1;
}

// Jobs that ended leave none of their stacks' address space behind: a run
// that goes on with fewer jobs under an address-space limit has it again.
TEST(JobThread, AJoinedJobGivesItsStackBack) {
#if defined(CELLFONT_UNDER_SANITIZERS)
  GTEST_SKIP() << "AddressSanitizer maps memory of its own for each thread";
#endif
  constexpr int kJobs = 8;
  const long before = AddressSpaceKb();
  ASSERT_GT(before, 0);
  {
    std::vector<std::unique_ptr<JobThread>> jobs;
    for (int i = 0; i < kJobs; ++i) {
      jobs.push_back(std::make_unique<JobThread>([] {}));
      std::string error;
      ASSERT_TRUE(jobs.back()->Start(error)) << error;
    }
  }
  const long stackKb = static_cast<long>(kJobStackBytes >> 10);
  EXPECT_LT(AddressSpaceKb() - before, stackKb) << "before: " << before << " kB";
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
