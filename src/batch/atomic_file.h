#pragma once

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "batch/result_folder.h"

namespace cellfont {

// A result file written whole or not at all. Its bytes go to an unnamed file
// in the target's folder, which is linked in place of the target only once
// complete. So neither a failed write nor a killed process leaves a truncated
// file under a result name, and an earlier file of that name stays until the
// new one replaces it (a symbolic link of that name is replaced, never
// followed).
//
// A temporary name (IsTemporaryName) is used only where it cannot be helped:
// for the instant between linking the complete file beside an existing target
// and renaming it over the target, and for the whole write where the file
// system cannot make unnamed files. The file is locked while its writer lives,
// so RemoveStaleTemporaries can tell a killed run's leftover from a live file.
class AtomicFile {
 public:
  // The file `name` in a folder held open: every call reaches the folder
  // through its descriptor, never through a path.
  AtomicFile(std::shared_ptr<const ResultFolder> folder, std::string name);
  // The file at `path`; Open opens its folder as the path leads.
  explicit AtomicFile(std::string path);
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  ~AtomicFile();

  // Creates the file with the permissions a plainly created file would get.
  [[nodiscard]] bool Open(std::string& error);
  std::FILE* stream() const { return stream_; }
  [[nodiscard]] bool Write(std::string_view bytes, std::string& error);
  // Flushes and closes the stream; false when buffered bytes could not be written.
  [[nodiscard]] bool Close(std::string& error);
  // Puts the closed file in place of the target.
  [[nodiscard]] bool Commit(std::string& error);

  // "cannot write <path>: <reason>".
  std::string Failure(std::string_view reason) const;

 private:
  bool Fail(int reason, std::string& error) const;
  bool OpenNamed(std::string& error);
  bool OpenStream(std::string& error);
  bool LinkUnnamed(std::string& error);
  bool LinkBesideAndRename(const std::string& self, std::string& error);
  int folderFd() const { return folder_->fd(); }

  std::shared_ptr<const ResultFolder> folder_;  // null until Open for a file given by path
  std::string name_;                            // the file's name in the folder
  std::string path_;                            // the file's path, as lines name it
  std::string tempName_;  // the file's temporary name in the folder, while it has one
  int fd_ = -1;           // the file itself, open and locked until the end
  std::FILE* stream_ = nullptr;
  bool unnamed_ = false;  // not yet linked anywhere
};

// Writes `bytes` as the whole content of the file `name` in `folder`.
[[nodiscard]] bool WriteWholeFile(std::shared_ptr<const ResultFolder> folder,
                                  const std::string& name, std::string_view bytes,
                                  std::string& error);
// The same for the file at `path`, its folder opened as the path leads.
[[nodiscard]] bool WriteWholeFile(const std::string& path, std::string_view bytes,
                                  std::string& error);

// "cannot write <path>: <reason>".
std::string CannotWrite(const std::string& path, const std::string& reason);

// Whether a folder entry's name is one AtomicFile gives its temporary files:
// ".cellfont-partial-" followed by six ASCII letters or digits, and nothing else.
bool IsTemporaryName(std::string_view name);

// Removes from `folder` what killed runs left there: regular files whose name
// IsTemporaryName, last changed before `runStart` and locked by no living
// writer. Everything else stays, whatever its name. Call it once per output
// folder, before the run's first result is written there.
void RemoveStaleTemporaries(const ResultFolder& folder,
                            std::chrono::system_clock::time_point runStart);
// The same for the folder at `path`, when it can be opened.
void RemoveStaleTemporaries(const std::string& path,
                            std::chrono::system_clock::time_point runStart);

}  // namespace cellfont
