#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imagefont/unfilled_allocator.h"

namespace cellfont {

// A font file's bytes: read over whole, so never zeroed.
using FontBytes = std::vector<uint8_t, UnfilledAllocator<uint8_t>>;

// The largest font file read, in bytes; a larger one is no font file.
inline constexpr int64_t kMaxFontBytes = int64_t{256} << 20;

// What reading a font file gave. A caller tells a file that holds no font to
// read (which the program measures with its built-in font) from a failure of
// the system, which says nothing about the file.
struct FontFileRead {
  enum class Status {
    kRead,          // the bytes are the file's (or what was read of a file that shrank)
    kNotAFontFile,  // no regular file (gone, a folder, FIFO, socket or device), empty, too large
    kSystemError,   // opening or reading failed for the system's reasons: see `error`
  };

  Status status = Status::kNotAFontFile;
  int error = 0;  // the errno of a system error (EMFILE, ENFILE, ENOMEM, EIO, EACCES, ...)

  bool IsRead() const { return status == Status::kRead; }
  static FontFileRead Read() { return {Status::kRead, 0}; }
  static FontFileRead NotAFontFile() { return {Status::kNotAFontFile, 0}; }
  static FontFileRead SystemError(int error) { return {Status::kSystemError, error}; }
};

// Reads the regular file at `path`, of at most kMaxFontBytes, whole into
// `bytes`, without blocking on anything else (a FIFO, socket or device). On
// anything but kRead, `bytes` is left empty. The caller keeps `bytes` from one
// file to the next: its storage is reused, so reading a file no larger than
// one read before allocates nothing, touches no fresh memory and zeroes nothing.
FontFileRead ReadFontFile(const std::string& path, FontBytes& bytes);

// Reads the stream named by "proto::rest" into `bytes` as above. The one
// protocol known is "file::path"; any other names no font file.
FontFileRead ReadFontStream(const std::string& source, FontBytes& bytes);

}  // namespace cellfont
