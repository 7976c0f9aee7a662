/*
 * Holds folders open as descriptors and reaches those below them one name at a time. OpenBelow
 * splits and checks the path, then has OpenChild make and open each part from the folder before
 * it. Adopt hands each new descriptor to a shared ResultFolder, which closes it when its last
 * owner lets go.
 */
#include "batch/result_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace cellfont {
namespace {

// O_DIRECTORY makes the open fail on anything but a folder; O_CLOEXEC keeps the descriptor from
// programs the process executes.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

std::string CannotMake(const std::string& folder, const std::string& reason) {
  return "cannot make the folder " + folder + ": " + reason;
}

// Why an entry that is in the way could not be opened as a folder.
std::string InTheWay(int parent, const std::string& name, int error) {
  // The entry itself is looked at, not its target. `error` comes in by value because this call may
  // change errno.
  struct stat status {};
  if (fstatat(parent, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode)) {
    return "a symbolic link is in its place";
  }
  return std::strerror(error);
}

}  // namespace

ResultFolder::~ResultFolder() { close(fd_); }

bool ResultFolder::Open(const std::string& path, std::shared_ptr<const ResultFolder>& folder,
                        std::string& error) {
  // Links are followed here, unlike in OpenChild, so the output folder may itself be one.
  const int fd = open(path.c_str(), kFolderFlags);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  Adopt(fd, path, folder);
  return true;
}

void ResultFolder::Adopt(int fd, std::string path, std::shared_ptr<const ResultFolder>& folder) {
  try {
    folder = std::make_shared<const ResultFolder>(Key{}, fd, std::move(path));
  } catch (...) {
    // No ResultFolder exists yet to close the descriptor.
    close(fd);
    throw;
  }
}

std::string ResultFolder::PathOf(std::string_view name) const {
  return (std::filesystem::path(path_) / name).string();
}

bool ResultFolder::OpenChild(const std::string& name, std::shared_ptr<const ResultFolder>& child,
                             std::string& error) const {
  const std::string path = PathOf(name);
  // Another run may make it meanwhile: a folder that is there is taken as it is.
  if (mkdirat(fd_, name.c_str(), 0777) != 0 && errno != EEXIST) {
    error = CannotMake(path, std::strerror(errno));
    return false;
  }
  const int fd = openat(fd_, name.c_str(), kFolderFlags | O_NOFOLLOW);
  if (fd < 0) {
    error = CannotMake(path, InTheWay(fd_, name, errno));
    return false;
  }
  Adopt(fd, path, child);
  return true;
}

bool ResultFolder::OpenBelow(std::string_view below, std::shared_ptr<const ResultFolder>& folder,
                             std::string& error) const {
  std::vector<std::string> names;
  // "latin//serif" gives "latin", an empty name that is skipped, then "serif"; the last step sets
  // `from` to 13, past the size of 12, and ends the loop.
  for (size_t from = 0; from <= below.size();) {
    const size_t slash = std::min(below.find('/', from), below.size());
    std::string name(below.substr(from, slash - from));
    from = slash + 1;
    if (name.empty()) continue;
    // The listing never names these; they would lead out of the folder.
    if (name == "." || name == "..") {
      error = CannotMake(PathOf(below), "not a folder's own name");
      return false;
    }
    names.push_back(std::move(name));
  }
  if (names.empty()) {
    error = CannotMake(PathOf(below), "no folder's name");
    return false;
  }
  // All names have been checked by now, so a refused path makes no folder at all.
  std::shared_ptr<const ResultFolder> reached;
  for (const std::string& name : names) {
    std::shared_ptr<const ResultFolder> child;
    if (!(reached ? *reached : *this).OpenChild(name, child, error)) return false;
    // The parent may close here, since the child has its own descriptor.
    reached = std::move(child);
  }
  folder = std::move(reached);
  return true;
}

}  // namespace cellfont
