#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace cellfont {

// A folder results are written in, held open by its descriptor. Files are
// made in it through the descriptor, and the folders below it are opened from
// it one name at a time without following a symbolic link: a link that took
// the place of a folder the run writes in (out/sub, replaced by a link to
// another folder) leads none of the run's files out of the output folder.
class ResultFolder {
  struct Key {
    explicit Key() = default;
  };

 public:
  // Takes over `fd`, an open folder; made only by Open and OpenBelow.
  ResultFolder(Key, int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ResultFolder(const ResultFolder&) = delete;
  ResultFolder& operator=(const ResultFolder&) = delete;
  ~ResultFolder();

  // The folder at `path`, wherever the path leads: the output folder the
  // user named. False with the system's reason (strerror) in `error`.
  [[nodiscard]] static bool Open(const std::string& path,
                                 std::shared_ptr<const ResultFolder>& folder, std::string& error);

  // The folder `below` this one ("sub/dir"), each of its folders made when
  // missing. A symbolic link, or anything else that is no folder, in the
  // place of one of them is refused, and left as it is: it may be the user's.
  // False with a line naming that folder.
  [[nodiscard]] bool OpenBelow(std::string_view below, std::shared_ptr<const ResultFolder>& folder,
                               std::string& error) const;

  // Open for reading (its entries can be listed), never for writing.
  int fd() const { return fd_; }
  // The folder's path as lines name it: the output folder's as given, then
  // the names below it.
  const std::string& path() const { return path_; }
  // The path of the entry `name` in it, as lines name it.
  std::string PathOf(std::string_view name) const;

 private:
  // The folder open at `fd` (owned from here on) as `folder`.
  static void Adopt(int fd, std::string path, std::shared_ptr<const ResultFolder>& folder);
  // The folder `name` in this one, made when missing; a link there is refused.
  [[nodiscard]] bool OpenChild(const std::string& name, std::shared_ptr<const ResultFolder>& child,
                               std::string& error) const;

  int fd_;
  std::string path_;
};

}  // namespace cellfont
