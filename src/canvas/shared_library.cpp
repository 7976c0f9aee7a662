#include "canvas/shared_library.h"

#include <dlfcn.h>

namespace cellfont {

namespace {

void CloseLibrary(void* handle) { dlclose(handle); }

std::string LoaderError() {
  const char* const error = dlerror();
  return error != nullptr ? error : "unknown error";
}

}  // namespace

std::variant<SharedLibrary, std::string> SharedLibrary::Open(const char* file) {
  void* const raw = dlopen(file, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (raw == nullptr) return LoaderError();
  return SharedLibrary(std::shared_ptr<void>(raw, &CloseLibrary));
}

void* SharedLibrary::FindSymbol(const char* name) const { return dlsym(handle_.get(), name); }

}  // namespace cellfont
