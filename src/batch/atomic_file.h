#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace cellfont {

// A result file written whole or not at all. Its bytes go to an unnamed file
// in the target's folder (or, where the file system cannot make one, a
// temporary file whose name starts with a dot, which no result name does),
// which is linked in place of the target only once complete. So neither a
// failed write nor a killed process leaves a truncated file under a result
// name, and an earlier file of that name stays until the new one replaces it.
class AtomicFile {
 public:
  explicit AtomicFile(std::string path);
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  ~AtomicFile();

  // Creates the file with the permissions a plainly created file would get.
  bool Open(std::string& error);
  std::FILE* stream() const { return stream_; }
  bool Write(std::string_view bytes, std::string& error);
  // Flushes and closes the stream; false when buffered bytes could not be written.
  bool Close(std::string& error);
  // Puts the closed file in place of the target.
  bool Commit(std::string& error);

  // One line naming the target and the reason.
  std::string Failure(int reason) const;

 private:
  bool Fail(int reason, std::string& error) const;
  bool LinkUnnamed(std::string& error);

  std::string path_;
  std::string tempPath_;  // the named temporary file, when one had to be used
  int fd_ = -1;           // the unnamed file, kept open until it is linked
  std::FILE* stream_ = nullptr;
  bool named_ = false;
};

// Writes `bytes` as the whole content of `path` through an AtomicFile.
bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string& error);

// "cannot write <path>: <reason>".
std::string CannotWrite(const std::string& path, const std::string& reason);

}  // namespace cellfont
