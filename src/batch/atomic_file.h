#pragma once

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

namespace cellfont {

// A result file written whole or not at all. Its bytes go to an unnamed file
// in the target's folder, which is linked in place of the target only once
// complete. So neither a failed write nor a killed process leaves a truncated
// file under a result name, and an earlier file of that name stays until the
// new one replaces it.
//
// A temporary name (IsTemporaryName) is used only where it cannot be helped:
// for the instant between linking the complete file beside an existing target
// and renaming it over the target, and for the whole write where the file
// system cannot make unnamed files. The file is locked while its writer lives,
// so RemoveStaleTemporaries can tell a killed run's leftover from a live file.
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
  bool OpenNamed(const std::string& folder, std::string& error);
  bool OpenStream(std::string& error);
  bool LinkUnnamed(std::string& error);
  bool LinkBesideAndRename(const std::string& self, std::string& error);

  std::string path_;
  std::string tempPath_;  // the file's temporary name, while it has one
  int fd_ = -1;           // the file itself, open and locked until the end
  std::FILE* stream_ = nullptr;
  bool unnamed_ = false;  // not yet linked anywhere
};

// Writes `bytes` as the whole content of `path` through an AtomicFile.
bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string& error);

// "cannot write <path>: <reason>".
std::string CannotWrite(const std::string& path, const std::string& reason);

// Whether a folder entry's name is one AtomicFile gives its temporary files:
// ".cellfont-partial-" followed by one to nine ASCII letters or digits.
bool IsTemporaryName(std::string_view name);

// Removes from `folder` what killed runs left there: regular files whose name
// IsTemporaryName, last changed before `runStart` and locked by no living
// writer. Everything else stays, whatever its name. Call it once per output
// folder, before the run's first result is written there.
void RemoveStaleTemporaries(const std::string& folder,
                            std::chrono::system_clock::time_point runStart);

}  // namespace cellfont
