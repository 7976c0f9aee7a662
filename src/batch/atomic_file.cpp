#include "batch/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>
#include <utility>

#include "text/names.h"

namespace cellfont {
namespace {

constexpr const char* kTempPrefix = "/.cellfont-partial-";
constexpr int kNameAttempts = 100;

mode_t CurrentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// A name beside the target for linking or renaming through; "" when none is free.
std::string FreshTempName(const std::string& folder) {
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string name = folder + kTempPrefix + std::to_string(random() % 1000000000);
    struct stat existing {};
    if (lstat(name.c_str(), &existing) != 0 && errno == ENOENT) return name;
  }
  return {};
}

}  // namespace

std::string CannotWrite(const std::string& path, const std::string& reason) {
  return "cannot write " + path + ": " + reason;
}

AtomicFile::AtomicFile(std::string path) : path_(std::move(path)) {}

AtomicFile::~AtomicFile() {
  if (stream_ != nullptr) std::fclose(stream_);
  if (fd_ >= 0) close(fd_);
  if (named_) unlink(tempPath_.c_str());
}

std::string AtomicFile::Failure(int reason) const {
  return CannotWrite(path_, std::strerror(reason));
}

bool AtomicFile::Fail(int reason, std::string& error) const {
  error = Failure(reason);
  return false;
}

bool AtomicFile::Open(std::string& error) {
  const std::string folder = FolderOf(path_);
  // The unnamed file gets 0666 less the umask, as a plainly created file does.
  const int unnamed = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  int fd = unnamed;
  if (unnamed < 0) {
    const int reason = errno;
    // Only a file system without unnamed files falls back to a named one.
    if (reason != EOPNOTSUPP && reason != EISDIR && reason != EINVAL) return Fail(reason, error);
    tempPath_ = folder + kTempPrefix + "XXXXXX";
    fd = mkstemp(tempPath_.data());
    if (fd < 0) return Fail(errno, error);
    named_ = true;
    if (fchmod(fd, 0666 & ~CurrentUmask()) != 0) return Fail(errno, error);
  }
  // The stream gets its own descriptor: the unnamed file's stays open to link it.
  const int streamFd = named_ ? fd : dup(fd);
  if (!named_) fd_ = fd;
  if (streamFd < 0) return Fail(errno, error);
  stream_ = fdopen(streamFd, "wb");
  if (stream_ == nullptr) {
    const int reason = errno;
    close(streamFd);
    return Fail(reason, error);
  }
  return true;
}

bool AtomicFile::Write(std::string_view bytes, std::string& error) {
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), stream_) == bytes.size()) return true;
  return Fail(errno != 0 ? errno : EIO, error);
}

bool AtomicFile::Close(std::string& error) {
  std::FILE* const stream = std::exchange(stream_, nullptr);
  errno = 0;
  const bool flushed = std::fflush(stream) == 0;
  const int flushError = errno != 0 ? errno : EIO;
  errno = 0;
  const bool closed = std::fclose(stream) == 0;
  if (!flushed) return Fail(flushError, error);
  if (!closed) return Fail(errno != 0 ? errno : EIO, error);
  return true;
}

bool AtomicFile::Commit(std::string& error) {
  if (!named_) return LinkUnnamed(error);
  if (std::rename(tempPath_.c_str(), path_.c_str()) != 0) return Fail(errno, error);
  named_ = false;
  return true;
}

// Links the unnamed file at the target. An existing target is replaced by
// linking beside it and renaming over it, so it is never missing meanwhile.
bool AtomicFile::LinkUnnamed(std::string& error) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd_);
  if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path_.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno != EEXIST) return Fail(errno, error);
  tempPath_ = FreshTempName(FolderOf(path_));
  if (tempPath_.empty()) return Fail(EEXIST, error);
  if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, tempPath_.c_str(), AT_SYMLINK_FOLLOW) != 0) {
    return Fail(errno, error);
  }
  named_ = true;
  if (std::rename(tempPath_.c_str(), path_.c_str()) != 0) return Fail(errno, error);
  named_ = false;
  return true;
}

bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string& error) {
  AtomicFile file(path);
  return file.Open(error) && file.Write(bytes, error) && file.Close(error) && file.Commit(error);
}

}  // namespace cellfont
