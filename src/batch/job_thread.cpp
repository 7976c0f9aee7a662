#include "batch/job_thread.h"

#include <cstring>

namespace cellfont {

JobThread::~JobThread() {
  if (started_) pthread_join(thread_, nullptr);
}

bool JobThread::Start(std::string& error) {
  pthread_attr_t attributes;
  int failure = pthread_attr_init(&attributes);
  if (failure == 0) {
    failure = pthread_attr_setstacksize(&attributes, kJobStackBytes);
    if (failure == 0) failure = pthread_create(&thread_, &attributes, &JobThread::Run, this);
    pthread_attr_destroy(&attributes);
  }
  if (failure != 0) {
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
