#include "batch/font_folder.h"

#include <dirent.h>

#include <memory>

namespace cellfont {

namespace {

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The next entry's bare name; empty once the listing is exhausted or when there is none.
std::string NextEntryName(DIR* dir) {
  if (dir == nullptr) return {};
  const dirent* entry = readdir(dir);
  return entry != nullptr ? std::string(entry->d_name) : std::string();
}

}  // namespace

bool IsFontFileName(std::string_view name) {
  constexpr std::string_view kExtension = ".TTF";
  const std::string_view tail = name.size() > 4 ? name.substr(name.size() - 4) : name;
  if (tail.size() != kExtension.size()) return false;
  for (size_t i = 0; i < tail.size(); ++i) {
    if (AsciiUpper(tail[i]) != kExtension[i]) return false;
  }
  return true;
}

std::vector<std::string> ListFontFiles(const std::string& folder) {
  const DirHandle listing(opendir(folder.c_str()));
  std::vector<std::string> names;
  for (std::string name; !(name = NextEntryName(listing.get())).empty();) {
    if (IsFontFileName(name)) names.push_back(std::move(name));
  }
  return names;
}

}  // namespace cellfont
