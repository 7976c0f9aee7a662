#include "batch/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <utility>

#include "text/names.h"

namespace cellfont {
namespace {

constexpr std::string_view kTempPrefix = ".cellfont-partial-";
constexpr std::string_view kTempLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t kTempSuffixLength = 6;  // as mkstemp makes it
constexpr int kNameAttempts = 100;
constexpr int kCreateFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;

// Seeded without std::random_device, which throws where no descriptor is left;
// a name taken meanwhile only costs another attempt.
std::mt19937_64 NameRandom() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  return std::mt19937_64(static_cast<uint64_t>(now) ^ (static_cast<uint64_t>(getpid()) << 40));
}

std::string TempName(std::mt19937_64& random) {
  std::string name(kTempPrefix);
  for (size_t i = 0; i < kTempSuffixLength; ++i)
    name += kTempLetters[random() % kTempLetters.size()];
  return name;
}

bool IsTempLetter(char c) { return kTempLetters.find(c) != std::string_view::npos; }

class OwnedFd {
 public:
  explicit OwnedFd(int fd) : fd_(fd) {}
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  ~OwnedFd() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

struct FolderCloser {
  void operator()(DIR* folder) const { closedir(folder); }
};

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The status change time: a link, a rename or a write sets it, and unlike the
// modification time no user tool sets it back.
bool ChangedBefore(const struct stat& status, std::chrono::system_clock::time_point moment) {
  using namespace std::chrono;
  const auto changed = seconds(status.st_ctim.tv_sec) + nanoseconds(status.st_ctim.tv_nsec);
  return changed < moment.time_since_epoch();
}

// Whether the entry `name` of `folder` is a regular file changed before `runStart`.
bool IsOldRegularFile(int folder, const char* name, std::chrono::system_clock::time_point runStart,
                      struct stat& status) {
  return fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode) &&
         ChangedBefore(status, runStart);
}

void RemoveIfStale(int folder, const char* name, std::chrono::system_clock::time_point runStart) {
  struct stat listed {};
  if (!IsOldRegularFile(folder, name, runStart, listed)) return;
  // Opened only to try its lock; non-blocking in case a FIFO took its place meanwhile.
  const OwnedFd file(
      openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat opened {};
  if (file.get() < 0 || fstat(file.get(), &opened) != 0 || !SameFile(listed, opened)) return;
  if (flock(file.get(), LOCK_EX | LOCK_NB) != 0) return;  // its writer is alive
  // Its writer may have renamed it over the result just before dying.
  struct stat now {};
  if (fstatat(folder, name, &now, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(now, opened)) return;
  unlinkat(folder, name, 0);
}

bool WriteWhole(AtomicFile& file, std::string_view bytes, std::string& error) {
  return file.Open(error) && file.Write(bytes, error) && file.Close(error) && file.Commit(error);
}

}  // namespace

std::string CannotWrite(const std::string& path, const std::string& reason) {
  return "cannot write " + path + ": " + reason;
}

bool IsTemporaryName(std::string_view name) {
  if (!name.starts_with(kTempPrefix)) return false;
  const std::string_view suffix = name.substr(kTempPrefix.size());
  return suffix.size() == kTempSuffixLength &&
         std::all_of(suffix.begin(), suffix.end(), IsTempLetter);
}

void RemoveStaleTemporaries(const ResultFolder& folder,
                            std::chrono::system_clock::time_point runStart) {
  // A listing of its own: the folder's descriptor keeps no read position for others.
  const int listed = openat(folder.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listed < 0) return;  // the run's own writes will say what is wrong with the folder
  const std::unique_ptr<DIR, FolderCloser> listing(fdopendir(listed));
  if (!listing) {
    close(listed);
    return;
  }
  while (const dirent* entry = readdir(listing.get())) {
    if (IsTemporaryName(entry->d_name)) RemoveIfStale(folder.fd(), entry->d_name, runStart);
  }
}

void RemoveStaleTemporaries(const std::string& path,
                            std::chrono::system_clock::time_point runStart) {
  std::shared_ptr<const ResultFolder> folder;
  if (std::string reason; ResultFolder::Open(path, folder, reason)) {
    RemoveStaleTemporaries(*folder, runStart);
  }
}

AtomicFile::AtomicFile(std::shared_ptr<const ResultFolder> folder, std::string name)
    : folder_(std::move(folder)), name_(std::move(name)), path_(folder_->PathOf(name_)) {}

AtomicFile::AtomicFile(std::string path) : path_(std::move(path)) {
  const size_t slash = path_.rfind('/');
  name_ = slash == std::string::npos ? path_ : path_.substr(slash + 1);
}

AtomicFile::~AtomicFile() {
  if (stream_ != nullptr) std::fclose(stream_);
  // Unlinked before the descriptor closes, so the name never outlives the lock.
  if (!tempName_.empty()) unlinkat(folderFd(), tempName_.c_str(), 0);
  if (fd_ >= 0) close(fd_);
}

std::string AtomicFile::Failure(std::string_view reason) const {
  return CannotWrite(path_, std::string(reason));
}

bool AtomicFile::Fail(int reason, std::string& error) const {
  error = Failure(std::strerror(reason));
  return false;
}

bool AtomicFile::Open(std::string& error) {
  if (!folder_) {
    std::string reason;
    if (!ResultFolder::Open(FolderOf(path_), folder_, reason)) {
      error = Failure(reason);
      return false;
    }
  }
  // The unnamed file gets 0666 less the umask, as a plainly created file does.
  fd_ = openat(folderFd(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  unnamed_ = fd_ >= 0;
  if (!unnamed_) {
    const int reason = errno;
    // Only a file system without unnamed files falls back to a named one.
    if (reason != EOPNOTSUPP && reason != EISDIR && reason != EINVAL) return Fail(reason, error);
    if (!OpenNamed(error)) return false;
  }
  // Marks the file as in use for RemoveStaleTemporaries. A file system without
  // locks only loses that mark; the file is written all the same.
  (void)flock(fd_, LOCK_EX | LOCK_NB);
  return OpenStream(error);
}

// A named file of 0666 less the umask, under a temporary name nobody else took.
bool AtomicFile::OpenNamed(std::string& error) {
  std::mt19937_64 random = NameRandom();
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string temp = TempName(random);
    fd_ = openat(folderFd(), temp.c_str(), kCreateFlags, 0666);
    if (fd_ >= 0) {
      tempName_ = std::move(temp);
      return true;
    }
    if (errno != EEXIST) return Fail(errno, error);
  }
  return Fail(EEXIST, error);
}

// The stream gets a descriptor of its own: the file's own stays open, and
// locked, until the file is in place.
bool AtomicFile::OpenStream(std::string& error) {
  const int streamFd = fcntl(fd_, F_DUPFD_CLOEXEC, 0);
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
  if (unnamed_) return LinkUnnamed(error);
  if (renameat(folderFd(), tempName_.c_str(), folderFd(), name_.c_str()) != 0) {
    return Fail(errno, error);
  }
  tempName_.clear();
  return true;
}

// Links the unnamed file at the target: a new target gets no other name at all.
bool AtomicFile::LinkUnnamed(std::string& error) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd_);
  if (linkat(AT_FDCWD, self.c_str(), folderFd(), name_.c_str(), AT_SYMLINK_FOLLOW) == 0) {
    unnamed_ = false;
    return true;
  }
  if (errno != EEXIST) return Fail(errno, error);
  return LinkBesideAndRename(self, error);
}

// Linux cannot link a file over an existing name, and renaming over it keeps
// the target whole throughout, so the complete file gets a temporary name for
// the instant between these two calls. A run killed right there leaves it,
// locked by nobody, to the next run's RemoveStaleTemporaries.
bool AtomicFile::LinkBesideAndRename(const std::string& self, std::string& error) {
  std::mt19937_64 random = NameRandom();
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string temp = TempName(random);
    if (linkat(AT_FDCWD, self.c_str(), folderFd(), temp.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      if (errno == EEXIST) continue;
      return Fail(errno, error);
    }
    tempName_ = std::move(temp);
    unnamed_ = false;
    return Commit(error);
  }
  return Fail(EEXIST, error);
}

bool WriteWholeFile(std::shared_ptr<const ResultFolder> folder, const std::string& name,
                    std::string_view bytes, std::string& error) {
  AtomicFile file(std::move(folder), name);
  return WriteWhole(file, bytes, error);
}

bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string& error) {
  AtomicFile file(path);
  return WriteWhole(file, bytes, error);
}

}  // namespace cellfont
