/*
 * Loads a size-limited file into a string and turns each failure into one line of text.
 * ReadCharFile opens the path first and then checks the descriptor with fstat, so the checks and
 * the reading concern the same file even if the path is replaced meanwhile. ReadBounded does the
 * reading in chunks, and OpenFile closes the descriptor on every way out.
 */
#include "text/char_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace cellfont {
namespace {

constexpr size_t kChunk = size_t{64} << 10;

// Closes the file when it goes.
class OpenFile {
 public:
  explicit OpenFile(const std::string& path)
      : fd_(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)) {}
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile() {
    if (fd_ >= 0) close(fd_);
  }
  int fd() const { return fd_; }

 private:
  int fd_;
};

[[nodiscard]] bool Fail(std::string& error, const std::string& why) {
  error = why;
  return false;
}

std::string TooLarge() {
  return "larger than " + std::to_string(kMaxCharFileBytes >> 20) + " MB (" +
         std::to_string(kMaxCharFileBytes) + " bytes), the most a character file may hold";
}

// Reads to the end, or until one byte more than the limit came.
[[nodiscard]] bool ReadBounded(int fd, off_t size, std::string& text, std::string& error) {
  text.clear();
  // The reported size only sets the buffer's first capacity; the loop goes by what read returns,
  // so a file that grows or shrinks meanwhile is still read to its end.
  text.reserve(std::min(static_cast<size_t>(std::max<off_t>(size, 0)), kMaxCharFileBytes) + 1);
  while (text.size() <= kMaxCharFileBytes) {
    const size_t start = text.size();
    // With exactly 4194304 bytes held, this asks for one more: none coming means the file fits,
    // one coming ends the loop in failure.
    text.resize(start + std::min(kChunk, kMaxCharFileBytes + 1 - start));
    const ssize_t got = read(fd, text.data() + start, text.size() - start);
    if (got < 0 && errno == EINTR) {
      // Drops the unfilled tail, or the next round would start after bytes never read.
      text.resize(start);
      continue;
    }
    if (got < 0) return Fail(error, std::strerror(errno));
    text.resize(start + static_cast<size_t>(got));
    if (got == 0) return true;
  }
  return Fail(error, TooLarge());
}

}  // namespace

bool ReadCharFile(const std::string& path, std::string& text, std::string& error) {
  const OpenFile file(path);
  if (file.fd() < 0) return Fail(error, std::strerror(errno));
  struct stat status {};
  if (fstat(file.fd(), &status) != 0) return Fail(error, std::strerror(errno));
  if (S_ISDIR(status.st_mode)) return Fail(error, std::strerror(EISDIR));
  if (!S_ISREG(status.st_mode)) return Fail(error, "not a regular file");
  if (status.st_size > static_cast<off_t>(kMaxCharFileBytes)) return Fail(error, TooLarge());
  try {
    return ReadBounded(file.fd(), status.st_size, text, error);
  } catch (const std::bad_alloc&) {
    text.clear();
    // clear alone keeps the capacity; this asks for its release before the message is built.
    text.shrink_to_fit();
    return Fail(error, "not enough memory to read it");
  }
}

}  // namespace cellfont
