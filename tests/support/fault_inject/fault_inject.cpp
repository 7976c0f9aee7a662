// Fault injection for tests. Preloaded into a program under test
// (LD_PRELOAD=libfault_inject.so), it makes chosen calls fail or stall the
// way a loaded or unusual system would. Each fault is off unless its
// environment variable is set:
//
//   FAULT_INJECT_THREADS=N          pthread_create succeeds N times, then fails with EAGAIN
//   FAULT_INJECT_RENAME_DELAY_MS=N  rename, renameat and renameat2 wait N ms before acting
//   FAULT_INJECT_RENAME_NOTE=FILE   ... and first append a line to FILE, so that a test
//                                   knows the process is inside the delay and may kill it
//   FAULT_INJECT_NO_TMPFILE=1       opening with O_TMPFILE fails with EOPNOTSUPP, as on a
//                                   file system without unnamed files
//   FAULT_INJECT_EMFILE=SUFFIX      opening a path that ends in SUFFIX fails with EMFILE,
//                                   as when the process has no file descriptor left
//   FAULT_INJECT_FREETYPE_INIT=N    FT_Init_FreeType fails with FreeType error N, as a
//                                   FreeType that loads but cannot start
//   FAULT_INJECT_VANISH=SUFFIX      opening a path that ends in SUFFIX for reading first
//                                   removes the file, as when another program deletes it
//                                   between the listing and the reading
//
// The real calls are found with dlsym(RTLD_NEXT). The library is built without
// the sanitizers; under AddressSanitizer, which wants its runtime loaded first,
// add verify_asan_link_order=0 to ASAN_OPTIONS.

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

struct Settings {
  long threadsAllowed = -1;  // -1: no limit
  long renameDelayMs = 0;
  const char* renameNote = nullptr;
  bool noTmpfile = false;
  const char* emfileSuffix = nullptr;
  long freeTypeInitError = 0;
  const char* vanishSuffix = nullptr;
};

long NumberFrom(const char* variable, long unset) {
  const char* const text = std::getenv(variable);
  return text != nullptr && *text != '\0' ? std::strtol(text, nullptr, 10) : unset;
}

// Read once, when the library is loaded, before the program's own code runs.
Settings settings;
std::atomic<long> threadsStarted{0};

__attribute__((constructor)) void ReadSettings() {
  settings.threadsAllowed = NumberFrom("FAULT_INJECT_THREADS", -1);
  settings.renameDelayMs = NumberFrom("FAULT_INJECT_RENAME_DELAY_MS", 0);
  settings.renameNote = std::getenv("FAULT_INJECT_RENAME_NOTE");
  settings.noTmpfile = NumberFrom("FAULT_INJECT_NO_TMPFILE", 0) != 0;
  settings.emfileSuffix = std::getenv("FAULT_INJECT_EMFILE");
  settings.freeTypeInitError = NumberFrom("FAULT_INJECT_FREETYPE_INIT", 0);
  settings.vanishSuffix = std::getenv("FAULT_INJECT_VANISH");
}

bool EndsWith(const char* path, const char* suffix) {
  if (suffix == nullptr || *suffix == '\0' || path == nullptr) return false;
  const size_t pathLength = std::strlen(path), suffixLength = std::strlen(suffix);
  return pathLength >= suffixLength && std::strcmp(path + pathLength - suffixLength, suffix) == 0;
}

// Whether opening `path` is to fail as if no descriptor were left.
bool OutOfDescriptorsFor(const char* path) { return EndsWith(path, settings.emfileSuffix); }

// Removes the file before it is opened for reading, when it is the one to vanish.
void VanishBeforeReading(int folder, const char* path, int flags) {
  if ((flags & O_ACCMODE) != O_RDONLY || !EndsWith(path, settings.vanishSuffix)) return;
  const int saved = errno;
  unlinkat(folder, path, 0);
  errno = saved;
}

// The signatures of the calls stood in for, without the attributes of their declarations.
using ThreadFunction = int(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
using RenameFunction = int(const char*, const char*);
using RenameAtFunction = int(int, const char*, int, const char*);
using RenameAt2Function = int(int, const char*, int, const char*, unsigned);
using OpenFunction = int(const char*, int, ...);
using OpenAtFunction = int(int, const char*, int, ...);
using FreeTypeInitFunction = int(void**);  // FT_Error FT_Init_FreeType(FT_Library*)

// The next definition of `name` after this library: the one it stands in for.
template <typename Function>
Function* Real(std::atomic<Function*>& cache, const char* name) {
  Function* found = cache.load(std::memory_order_relaxed);
  if (found == nullptr) {
    found = reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
    cache.store(found, std::memory_order_relaxed);
  }
  return found;
}

int FailWith(int error) {
  errno = error;
  return -1;
}

bool IsUnnamedFileOpen(int flags) { return (flags & O_TMPFILE) == O_TMPFILE; }
bool TakesMode(int flags) { return (flags & O_CREAT) != 0 || IsUnnamedFileOpen(flags); }
bool RefusesOpen(int flags) { return settings.noTmpfile && IsUnnamedFileOpen(flags); }

// The error an open of `path` with `flags` is to fail with, or 0 to let it through.
int OpenFault(const char* path, int flags) {
  if (RefusesOpen(flags)) return EOPNOTSUPP;
  if (OutOfDescriptorsFor(path)) return EMFILE;
  return 0;
}

// The open family once the mode is taken from the arguments: the fault, or the real call.
int Open(std::atomic<OpenFunction*>& real, const char* name, const char* path, int flags,
         mode_t mode) {
  VanishBeforeReading(AT_FDCWD, path, flags);
  if (const int fault = OpenFault(path, flags)) return FailWith(fault);
  return Real(real, name)(path, flags, mode);
}
int OpenAt(std::atomic<OpenAtFunction*>& real, const char* name, int folder, const char* path,
           int flags, mode_t mode) {
  VanishBeforeReading(folder, path, flags);
  if (const int fault = OpenFault(path, flags)) return FailWith(fault);
  return Real(real, name)(folder, path, flags, mode);
}

// Appends a line to the note file through the real open, leaving errno as it was.
void NoteRename() {
  const int saved = errno;
  static std::atomic<OpenFunction*> realOpen{nullptr};
  const int note =
      Real(realOpen, "open")(settings.renameNote, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (note >= 0) {
    (void)!write(note, "rename\n", 7);
    close(note);
  }
  errno = saved;
}

void StallBeforeRename() {
  if (settings.renameDelayMs <= 0) return;
  if (settings.renameNote != nullptr) NoteRename();
  const int saved = errno;
  timespec left{settings.renameDelayMs / 1000, (settings.renameDelayMs % 1000) * 1000000};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
  errno = saved;
}

}  // namespace

extern "C" {

int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                   void* argument) noexcept {
  if (settings.threadsAllowed >= 0 && threadsStarted.fetch_add(1) >= settings.threadsAllowed) {
    return EAGAIN;
  }
  static std::atomic<ThreadFunction*> real{nullptr};
  return Real(real, "pthread_create")(thread, attributes, start, argument);
}

int rename(const char* from, const char* to) noexcept {
  StallBeforeRename();
  static std::atomic<RenameFunction*> real{nullptr};
  return Real(real, "rename")(from, to);
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to) noexcept {
  StallBeforeRename();
  static std::atomic<RenameAtFunction*> real{nullptr};
  return Real(real, "renameat")(fromFolder, from, toFolder, to);
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to,
              unsigned flags) noexcept {
  StallBeforeRename();
  static std::atomic<RenameAt2Function*> real{nullptr};
  return Real(real, "renameat2")(fromFolder, from, toFolder, to, flags);
}

int FT_Init_FreeType(void** library) {
  if (settings.freeTypeInitError != 0) return static_cast<int>(settings.freeTypeInitError);
  static std::atomic<FreeTypeInitFunction*> real{nullptr};
  return Real(real, "FT_Init_FreeType")(library);
}

// The open family: the mode argument is there only when the flags call for it.

int open(const char* path, int flags, ...) {
  std::va_list rest;
  va_start(rest, flags);
  const mode_t mode = TakesMode(flags) ? va_arg(rest, mode_t) : 0;
  va_end(rest);
  static std::atomic<OpenFunction*> real{nullptr};
  return Open(real, "open", path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  std::va_list rest;
  va_start(rest, flags);
  const mode_t mode = TakesMode(flags) ? va_arg(rest, mode_t) : 0;
  va_end(rest);
  static std::atomic<OpenFunction*> real{nullptr};
  return Open(real, "open64", path, flags, mode);
}

int openat(int folder, const char* path, int flags, ...) {
  std::va_list rest;
  va_start(rest, flags);
  const mode_t mode = TakesMode(flags) ? va_arg(rest, mode_t) : 0;
  va_end(rest);
  static std::atomic<OpenAtFunction*> real{nullptr};
  return OpenAt(real, "openat", folder, path, flags, mode);
}

int openat64(int folder, const char* path, int flags, ...) {
  std::va_list rest;
  va_start(rest, flags);
  const mode_t mode = TakesMode(flags) ? va_arg(rest, mode_t) : 0;
  va_end(rest);
  static std::atomic<OpenAtFunction*> real{nullptr};
  return OpenAt(real, "openat64", folder, path, flags, mode);
}

}  // extern "C"
