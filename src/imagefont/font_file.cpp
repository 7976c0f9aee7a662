#include "imagefont/font_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string_view>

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

// Whether a failed open says that the entry is no regular file to read: it is
// gone, a dangling or looping link, or a socket or device that cannot be
// opened. Any other failure is the system's.
bool MeansNoRegularFile(int error) {
  return error == ENOENT || error == ELOOP || error == ENOTDIR || error == ENXIO || error == ENODEV;
}

// Asks the kernel to back the buffer's whole pages now, in one call, rather
// than on a page fault for each page the read then writes: in a virtual
// machine, and with several jobs faulting at once, each fault is dear. A
// kernel without the request (before Linux 5.14) refuses it, and the read
// faults the pages in as before.
void BackPagesBeforeTheRead(FontBytes& bytes) {
#if defined(MADV_POPULATE_WRITE)
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<uintptr_t>(bytes.data());
  const uintptr_t first = (start + page - 1) / page * page;
  const uintptr_t end = (start + bytes.size()) / page * page;
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#else
  (void)bytes;
#endif
}

// Makes `bytes` hold `size` bytes, to be read over. A buffer too small is
// replaced rather than grown, since its old contents need no copy, and its
// pages are backed at once; one large enough is only resized, which neither
// allocates nor zeroes, and its pages were backed when it was made.
void SizeBuffer(FontBytes& bytes, size_t size) {
  if (size <= bytes.capacity()) {
    bytes.resize(size);
    return;
  }
  FontBytes().swap(bytes);
  bytes.resize(size);
  BackPagesBeforeTheRead(bytes);
}

// Reads up to bytes.size() bytes; the count read, short when the file ended
// early (it shrank since it was measured), or −1 with errno set.
ssize_t ReadFully(int fd, FontBytes& bytes) {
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

FontFileRead ReadOpenFile(int fd, FontBytes& bytes) {
  struct stat status {};
  if (fstat(fd, &status) != 0) return FontFileRead::SystemError(errno);
  // Only a regular file has a size to trust and an end to reach; its size is
  // checked before anything is allocated or read.
  if (!S_ISREG(status.st_mode)) return FontFileRead::NotAFontFile();
  if (status.st_size <= 0 || status.st_size > kMaxFontBytes) return FontFileRead::NotAFontFile();
  SizeBuffer(bytes, static_cast<size_t>(status.st_size));
  const ssize_t got = ReadFully(fd, bytes);
  if (got < 0) return FontFileRead::SystemError(errno);
  if (got == 0) return FontFileRead::NotAFontFile();  // emptied meanwhile
  bytes.resize(static_cast<size_t>(got));
  return FontFileRead::Read();
}

}  // namespace

FontFileRead ReadFontFile(const std::string& path, FontBytes& bytes) {
  // The path's own bytes; a NUL inside would open another file.
  if (path.empty() || path.find('\0') != std::string::npos) {
    bytes.clear();
    return FontFileRead::NotAFontFile();
  }
  // Non-blocking: opening a FIFO for reading would otherwise wait for a writer.
  const FileDescriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) {
    const int error = errno;
    bytes.clear();
    return MeansNoRegularFile(error) ? FontFileRead::NotAFontFile()
                                     : FontFileRead::SystemError(error);
  }
  const FontFileRead read = ReadOpenFile(file.get(), bytes);
  if (!read.IsRead()) bytes.clear();
  return read;
}

FontFileRead ReadFontStream(const std::string& source, FontBytes& bytes) {
  const size_t separator = source.find("::");
  const bool isFileStream = separator != std::string::npos && separator > 0 &&
                            std::string_view(source).substr(0, separator) == kFileProtocol;
  if (!isFileStream) {
    bytes.clear();
    return FontFileRead::NotAFontFile();
  }
  return ReadFontFile(source.substr(separator + 2), bytes);
}

}  // namespace cellfont
