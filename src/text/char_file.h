#pragma once

#include <cstddef>
#include <string>

namespace cellfont {

// The most bytes a character file (--chars @FILE) may hold: every code a
// list may name fits many times over.
inline constexpr size_t kMaxCharFileBytes = size_t{4} << 20;

// Reads the whole of a character file into `text`. It is opened without
// blocking, and only a regular file of at most kMaxCharFileBytes is read, so
// that neither a FIFO, a device nor a huge file can stall or swamp the
// program. False, with the one-line reason in `error` ("larger than 4 MB
// ...", "not a regular file", the system's reason), for anything else or
// when memory runs out.
[[nodiscard]] bool ReadCharFile(const std::string& path, std::string& text, std::string& error);

}  // namespace cellfont
