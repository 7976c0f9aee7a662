// libFuzzer target: the recursive walk of a fonts folder (ListFonts, its
// public function) over a made-up tree. The input is a list of steps, each
// making a folder, a file or a symbolic link (to a folder met before, to the
// top, to its own folder, to nowhere) in a folder made before, under a name
// of the input's bytes. Lean: a small tree per input, no font is read.
//
// Built by CMake with -DCELLFONT_FUZZ=ON and clang; run by tests/fuzz/run_fuzz.sh.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "batch/font_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace cellfont;

constexpr size_t kMostSteps = 48;
constexpr size_t kStepBytes = 4;  // kind, folder, two bytes of name

// A name of the input's bytes: '/' and NUL cannot stand in one, nor can "." or "..".
std::string NameOf(uint8_t a, uint8_t b, const char* extension) {
  std::string name;
  for (const uint8_t byte : {a, b}) name += byte == '/' || byte == '\0' ? '_' : char(byte);
  return name + extension;
}

fs::path FreshFolder() {
  std::string pattern = (fs::temp_directory_path() / "cellfont-walk-XXXXXX").string();
  return mkdtemp(pattern.data());
}

struct Tree {
  ~Tree() {
    std::error_code ignored;
    fs::remove_all(top, ignored);
  }
  // Empties the top folder for the next input.
  void Clear() const {
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(top, ignored)) fs::remove_all(entry, ignored);
  }
  fs::path top = FreshFolder();
};

// A new file of one byte at `path`; whatever is there already (a FIFO, whose
// opening for writing would wait for a reader, a link, a folder) stays.
void MakeFile(const fs::path& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) return;
  if (write(fd, "x", 1) != 1) std::abort();
  close(fd);
}

// Builds the tree the steps ask for below `top`; returns its folders.
std::vector<fs::path> Build(const fs::path& top, std::span<const uint8_t> input) {
  std::vector<fs::path> folders = {top};
  for (size_t step = 0; step + kStepBytes <= input.size() && step / kStepBytes < kMostSteps;
       step += kStepBytes) {
    const uint8_t kind = input[step];
    const fs::path& in = folders[input[step + 1] % folders.size()];
    const uint8_t a = input[step + 2], b = input[step + 3];
    std::error_code ignored;
    switch (kind % 6) {
      case 0: {
        const fs::path folder = in / NameOf(a, b, "");
        if (fs::create_directory(folder, ignored)) folders.push_back(folder);
        break;
      }
      case 1:
        MakeFile(in / NameOf(a, b, ".ttf"));
        break;
      case 2:
        MakeFile(in / NameOf(a, b, (kind & 0x40) != 0 ? ".OTF" : ".txt"));
        break;
      case 3:  // to a folder met before, by its absolute path
        fs::create_directory_symlink(folders[b % folders.size()], in / NameOf(a, 'L', ""), ignored);
        break;
      case 4:  // to its own folder, to the parent below the top, or to nowhere
        fs::create_symlink((kind & 0x40) != 0                ? "."
                           : (kind & 0x80) != 0 && in != top ? ".."
                                                             : "gone",
                           in / NameOf(a, b, (kind & 0x20) != 0 ? ".ttf" : ""), ignored);
        break;
      case 5:  // a FIFO named as a font: listed, never opened
        mkfifo((in / NameOf(a, b, ".ttf")).c_str(), 0600);
        break;
    }
  }
  return folders;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Tree tree;
  const std::span<const uint8_t> input(data, size);
  Build(tree.top, input);
  FontSelection selection;
  selection.recursive = size == 0 || (input.back() & 1) == 0;
  if (size > 0 && (input.back() & 2) != 0) selection.patterns.push_back("*.otf");

  FontListing listing;
  std::string error;
  // The top folder is always there to list, whatever is below it.
  if (!ListFonts(tree.top.string(), selection, listing, error)) std::abort();
  std::set<std::string> seen;
  for (const std::string& file : listing.files) {
    // A path below the top, never a way out of it, named as the patterns take.
    if (file.empty() || file.front() == '/' || file.find("//") != std::string::npos) std::abort();
    const std::string name = file.substr(file.rfind('/') + 1);
    if (name == "." || name == ".." || !MatchesAnyFilePattern(name, selection.patterns)) {
      std::abort();
    }
    if (!seen.insert(file).second) std::abort();  // each path once
    std::error_code ignored;
    if (selection.recursive && fs::is_directory(tree.top / file, ignored)) std::abort();
  }
  tree.Clear();
  return 0;
}
