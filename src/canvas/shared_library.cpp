/*
 * Wraps dlopen and dlsym; the handle is closed with the last SharedLibrary copy, which still
 * leaves the code mapped.
 */
#include "canvas/shared_library.h"

#include <dlfcn.h>

namespace cellfont {

namespace {

void CloseLibrary(void* handle) { dlclose(handle); }

std::string LoaderError() {
  // dlerror clears the message as it returns it, so it is called once and its result kept.
  const char* const error = dlerror();
  return error != nullptr ? error : "unknown error";
}

}  // namespace

bool SharedLibrary::Open(const char* file, SharedLibrary& library, std::string& error) {
  void* const raw = dlopen(file, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (raw == nullptr) {
    error = LoaderError();
    return false;
  }
  library = SharedLibrary(std::shared_ptr<void>(raw, &CloseLibrary));
  return true;
}

void* SharedLibrary::FindSymbol(const char* name) const {
  return handle_ ? dlsym(handle_.get(), name) : nullptr;
}

}  // namespace cellfont
