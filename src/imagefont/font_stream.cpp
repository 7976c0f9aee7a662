#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "imagefont/freetype_font.h"

namespace cellfont {

namespace {

constexpr std::string_view kFileProtocol = "file";

// A file descriptor, closed when the object goes.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Reads up to bytes.size() bytes; the count read, short when the file ended
// early (it shrank since it was measured), or −1 on an error.
ssize_t ReadFully(int fd, std::vector<FT_Byte>& bytes) {
  size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

}  // namespace

std::vector<FT_Byte> ReadFontFile(const std::string& path) {
  // The path's own bytes; a NUL inside would open another file.
  if (path.empty() || path.find('\0') != std::string::npos) return {};
  // Non-blocking: opening a FIFO for reading would otherwise wait for a writer.
  const FileDescriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) return {};
  struct stat status {};
  // Only a regular file has a size to trust and an end to reach; its size is
  // checked before anything is allocated or read.
  if (fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) return {};
  if (status.st_size <= 0 || status.st_size > kMaxFontBytes) return {};
  std::vector<FT_Byte> bytes(static_cast<size_t>(status.st_size));
  const ssize_t got = ReadFully(file.get(), bytes);
  if (got <= 0) return {};
  bytes.resize(static_cast<size_t>(got));
  return bytes;
}

std::vector<FT_Byte> ReadStream(const std::string& source) {
  const size_t separator = source.find("::");
  if (separator == std::string::npos || separator == 0) return {};
  if (std::string_view(source).substr(0, separator) != kFileProtocol) return {};
  return ReadFontFile(source.substr(separator + 2));
}

}  // namespace cellfont
