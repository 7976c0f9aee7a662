#pragma once

#include <pthread.h>

#include <cstddef>
#include <functional>
#include <string>

namespace cellfont {

// The stack a job thread gets. A job needs far less than the 8 MB a thread
// gets by default, and under an address-space limit (ulimit -v) every job's
// stack counts in full: with the default, a few jobs took all of it.
inline constexpr size_t kJobStackBytes = size_t{1} << 20;

// A thread that runs one job with a stack of kJobStackBytes; joined when it
// goes. The thread's stack is its own mapping, unmapped once the thread is
// joined: the C library would keep the stacks of ended threads for threads to
// come, and under an address-space limit a run that goes on with fewer jobs
// needs that space back.
class JobThread {
 public:
  explicit JobThread(std::function<void()> job) : job_(std::move(job)) {}
  JobThread(const JobThread&) = delete;
  JobThread& operator=(const JobThread&) = delete;
  ~JobThread();

  // Starts the job; false with the system's reason when it refuses a thread.
  [[nodiscard]] bool Start(std::string& error);

 private:
  static void* Run(void* self) noexcept;

  std::function<void()> job_;
  pthread_t thread_{};
  bool started_ = false;
  void* stack_ = nullptr;  // the mapping: a guard page, then the stack
};

}  // namespace cellfont
