#include "batch/font_folder.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <set>
#include <utility>

#include "text/names.h"

namespace cellfont {

namespace {

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

struct Entry {
  std::string name;
  unsigned char type = DT_UNKNOWN;
};

// The entries of a folder in listing order, "." and ".." left out. The folder
// is closed again before any of them is looked at, so a deep tree never holds
// more than one listing open. False, with errno, when it cannot be opened.
bool ReadEntries(const std::string& folder, std::vector<Entry>& entries) {
  const DirHandle listing(opendir(folder.c_str()));
  if (listing == nullptr) return false;
  while (const dirent* entry = readdir(listing.get())) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    entries.push_back(Entry{std::string(name), entry->d_type});
  }
  return true;
}

class FolderWalk {
 public:
  FolderWalk(const FontSelection& selection, FontListing& listing)
      : selection_(selection), listing_(listing) {}

  // False, with the line in `error`, when the top folder is there but cannot be listed.
  bool WalkTop(const std::string& folder, std::string& error) {
    if (selection_.recursive) {
      if (const auto top = FolderIdentityOf(folder)) entered_.insert(*top);
    }
    Walk(folder, "");
    error = std::move(topUnlisted_);
    return error.empty();
  }

 private:
  // `below` is the folder's path below the top, with a trailing slash ("" at the top).
  void Walk(const std::string& folder, const std::string& below) {
    std::vector<Entry> entries;
    if (!ReadEntries(folder, entries)) {
      const int error = errno;
      if (!below.empty()) return NoteUnlisted(below, error);
      // A top folder that is not there, or a file in its place, is a run with
      // nothing to do, as always; one that is there but will not list is not.
      if (error == ENOENT || error == ENOTDIR) return;
      topUnlisted_ =
          PrintableName(folder) + ": cannot list the fonts folder: " + std::strerror(error);
      return;
    }
    for (const Entry& entry : entries) {
      if (selection_.recursive && MayBeFolder(entry.type) && TookFolder(folder, below, entry)) {
        continue;
      }
      if (MatchesAnyFilePattern(entry.name, selection_.patterns) &&
          !LeftOutAsOutput(folder, below, entry)) {
        listing_.files.push_back(below + entry.name);
      }
    }
  }

  // Whether a matching entry of the top is the output folder, which is never
  // handed over as a font (without `recursive`, folders are).
  bool LeftOutAsOutput(const std::string& folder, const std::string& below, const Entry& entry) {
    if (!selection_.outputFolder || !MayBeFolder(entry.type)) return false;
    const auto found = FolderIdentityOf(folder + "/" + entry.name);
    return found && IsOutputFolder(*found, below + entry.name + "/");
  }

  // Whether `found` is the output folder; the trace then says it was left out.
  bool IsOutputFolder(const FolderIdentity& found, const std::string& entryBelow) {
    if (found != selection_.outputFolder) return false;
    listing_.notes.push_back(PrintableName(WithoutSlash(entryBelow)) +
                             ": not walked: the output folder");
    return true;
  }

  static std::string WithoutSlash(const std::string& below) {
    return below.substr(0, below.size() - 1);
  }

  // A folder, a link or an entry of a file system that does not tell.
  static bool MayBeFolder(unsigned char type) {
    return type == DT_DIR || type == DT_LNK || type == DT_UNKNOWN;
  }

  // Walks the entry when it is a folder or links to one, unless that folder
  // was entered before; false when it is something else (a broken link too).
  bool TookFolder(const std::string& folder, const std::string& below, const Entry& entry) {
    const std::string path = folder + "/" + entry.name;
    const std::string entryBelow = below + entry.name + "/";
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
      // A folder the system cannot reach (its path grew too long, say) is named.
      if (entry.type != DT_DIR) return false;
      NoteUnlisted(entryBelow, errno);
      return true;
    }
    if (!S_ISDIR(status.st_mode)) return false;
    const FolderIdentity found{status.st_dev, status.st_ino};
    if (IsOutputFolder(found, entryBelow)) return true;
    if (entered_.insert(found).second) Walk(path, entryBelow);
    return true;
  }

  void NoteUnlisted(const std::string& below, int error) {
    listing_.problems.push_back(PrintableName(WithoutSlash(below)) +
                                ": cannot list the folder: " + std::strerror(error));
  }

  const FontSelection& selection_;
  FontListing& listing_;
  std::set<FolderIdentity> entered_;
  std::string topUnlisted_;
};

}  // namespace

std::optional<FolderIdentity> FolderIdentityOf(const std::filesystem::path& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return std::nullopt;
  return FolderIdentity{status.st_dev, status.st_ino};
}

bool ListedEntryStays(const std::filesystem::path& path, std::string& error) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) {
    error = std::strerror(errno);
    return false;
  }
  // A link whose target cannot be reached (dangling, looping, or behind a
  // folder it may not search) names no file at all.
  if (!S_ISLNK(status.st_mode) || stat(path.c_str(), &status) == 0) return true;
  error = std::strerror(errno);
  return false;
}

bool ListFonts(const std::string& folder, const FontSelection& selection, FontListing& listing,
               std::string& error) {
  listing = {};
  return FolderWalk(selection, listing).WalkTop(folder, error);
}

}  // namespace cellfont
