#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "text/file_pattern.h"

namespace cellfont {

// A folder as the system knows it, whatever path or link leads to it.
struct FolderIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  friend bool operator==(const FolderIdentity&, const FolderIdentity&) = default;
  friend auto operator<=>(const FolderIdentity&, const FolderIdentity&) = default;
};

// The folder at `path` (a link followed); none when no folder is there.
std::optional<FolderIdentity> FolderIdentityOf(const std::filesystem::path& path);

// Which entries of the fonts folder a run takes.
struct FontSelection {
  // Shell patterns for the entries' names, ASCII letter case aside.
  std::vector<std::string> patterns{std::string(kDefaultFontPattern)};
  // Walk the sub-folders too, depth first, each folder in listing order.
  bool recursive = false;
  // A folder below the top that the walk leaves out wherever it meets it,
  // and never hands over as a font: the output folder, when it lies inside
  // the fonts folder, so that a run never takes its own results for fonts.
  std::optional<FolderIdentity> outputFolder{};
};

// What walking the fonts folder found.
struct FontListing {
  // Each font's path below the fonts folder ("sub/dir/Foo.ttf"; a bare name
  // at the top), in the order the walk met them.
  std::vector<std::string> files;
  // A line for each sub-folder that could not be listed, without the
  // program's prefix.
  std::vector<std::string> problems;
  // A line for the trace for each folder left out on purpose (the output folder).
  std::vector<std::string> notes;
};

// The entries of `folder` whose names match a pattern, in the order the
// system enumerates them (nothing sorted). Without `recursive`, sub-folders and
// other odd entries whose names match are handed over too, for the font reader
// to refuse. With it, every sub-folder, or symbolic link to one, is walked
// where it is listed instead, each folder at most once (however many links
// lead to it), and no folder is handed over as a font. A missing folder, or a
// file in its place, lists nothing. False, with a line naming it, when the
// folder is there but cannot be listed (no permission, an I/O error): the run
// then has nothing it may call done.
[[nodiscard]] bool ListFonts(const std::string& folder, const FontSelection& selection,
                             FontListing& listing, std::string& error);

// Whether the entry a listing named at `path` is still there; false, with
// the system's reason in `error`, when it is gone since (renamed or deleted,
// it or a folder above it) or is a link to nothing that can be reached
// (dangling, looping, or past a folder it may not search), which is no
// verdict on the file.
[[nodiscard]] bool ListedEntryStays(const std::filesystem::path& path, std::string& error);

}  // namespace cellfont
