#pragma once

#include <memory>
#include <string>

namespace cellfont {

// A shared library opened with dlopen when the program first needs it, with
// its symbols resolved at once. It stays mapped once loaded (RTLD_NODELETE):
// libraries may keep threads and exit-time hooks that must not outlive their
// code, and loading one again costs more than keeping it.
class SharedLibrary {
 public:
  // The library in `file` (a path, or a name the loader looks up as it does a
  // program's libraries) into `library`; false with the loader's one line on
  // why it cannot be loaded in `error`.
  [[nodiscard]] static bool Open(const char* file, SharedLibrary& library, std::string& error);
  SharedLibrary() = default;  // no library: finds nothing

  // The named function, or null when the library has none.
  template <typename Function>
  Function Find(const char* name) const {
    return reinterpret_cast<Function>(FindSymbol(name));
  }

 private:
  explicit SharedLibrary(std::shared_ptr<void> handle) : handle_(std::move(handle)) {}
  void* FindSymbol(const char* name) const;

  std::shared_ptr<void> handle_;  // the dlopen handle, shared by the copies
};

}  // namespace cellfont
