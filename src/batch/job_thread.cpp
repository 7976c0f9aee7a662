#include "batch/job_thread.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace cellfont {
namespace {

size_t GuardBytes() { return static_cast<size_t>(sysconf(_SC_PAGESIZE)); }

// A stack of kJobStackBytes above a guard page that no access passes: a
// stack that overflows faults there rather than writing into other memory.
// Null, with errno set, when the system refuses the mapping.
void* MapStack() {
  void* mapping = mmap(nullptr, GuardBytes() + kJobStackBytes, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (mapping == MAP_FAILED) return nullptr;
  if (mprotect(mapping, GuardBytes(), PROT_NONE) != 0) {
    const int failure = errno;
    munmap(mapping, GuardBytes() + kJobStackBytes);
    errno = failure;
    return nullptr;
  }
  return mapping;
}

void UnmapStack(void* mapping) {
  if (mapping != nullptr) munmap(mapping, GuardBytes() + kJobStackBytes);
}

}  // namespace

JobThread::~JobThread() {
  if (started_) pthread_join(thread_, nullptr);
  UnmapStack(stack_);
}

bool JobThread::Start(std::string& error) {
  stack_ = MapStack();
  if (stack_ == nullptr) {
    error = std::strerror(errno);
    return false;
  }
  pthread_attr_t attributes;
  int failure = pthread_attr_init(&attributes);
  if (failure == 0) {
    failure = pthread_attr_setstack(&attributes, static_cast<char*>(stack_) + GuardBytes(),
                                    kJobStackBytes);
    if (failure == 0) failure = pthread_create(&thread_, &attributes, &JobThread::Run, this);
    pthread_attr_destroy(&attributes);
  }
  if (failure != 0) {
    UnmapStack(stack_);
    stack_ = nullptr;
    error = std::strerror(failure);
    return false;
  }
  started_ = true;
  return true;
}

void* JobThread::Run(void* self) noexcept {
  static_cast<JobThread*>(self)->job_();
  return nullptr;
}

}  // namespace cellfont
