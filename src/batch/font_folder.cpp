#include "batch/font_folder.h"

#include <dirent.h>

#include <memory>

#include "text/names.h"

namespace cellfont {

namespace {

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// The next entry's bare name; empty once the listing is exhausted or when there is none.
std::string NextEntryName(DIR* dir) {
  if (dir == nullptr) return {};
  const dirent* entry = readdir(dir);
  return entry != nullptr ? std::string(entry->d_name) : std::string();
}

}  // namespace

std::vector<std::string> ListFontFiles(const std::string& folder) {
  const DirHandle listing(opendir(folder.c_str()));
  std::vector<std::string> names;
  for (std::string name; !(name = NextEntryName(listing.get())).empty();) {
    if (HasTtfExtension(name)) names.push_back(std::move(name));
  }
  return names;
}

}  // namespace cellfont
