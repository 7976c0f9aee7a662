// libFuzzer target: bytes as a character list (--chars LIST, --require-chars)
// and as the text of a character file (--chars @FILE), read back through the
// file reader. Lean: no font, no run, thousands of inputs a second.
//
// Built by CMake with -DCELLFONT_FUZZ=ON and clang; run by tests/fuzz/run_fuzz.sh.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "text/char_file.h"
#include "text/char_list.h"
#include "text/names.h"

namespace {

namespace fs = std::filesystem;
using namespace cellfont;

// Codes ascending, each once, within the range a list may name; from text,
// no control character either.
void CheckCodes(const std::vector<int>& codes, bool fromText) {
  for (size_t i = 0; i < codes.size(); ++i) {
    if (codes[i] < kFirstListCode || codes[i] > kLastListCode) std::abort();
    if (i > 0 && codes[i] <= codes[i - 1]) std::abort();
    if (fromText && IsControlCharacter(static_cast<char32_t>(codes[i]))) std::abort();
  }
}

// A file for the whole fuzzing run, rewritten for every input.
struct CharFile {
  CharFile() {
    std::string pattern = (fs::temp_directory_path() / "cellfont-chars-XXXXXX").string();
    const int fd = mkstemp(pattern.data());
    if (fd >= 0) close(fd);
    path = pattern;
  }
  ~CharFile() {
    std::error_code ignored;
    fs::remove(path, ignored);
  }
  std::string path;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const CharFile file;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<int> codes;
  std::string error;
  if (ParseCharList(input, codes, error)) {
    CheckCodes(codes, false);
  } else if (error.empty()) {
    std::abort();  // a failure says why
  }

  std::ofstream(file.path, std::ios::binary | std::ios::trunc).write(input.data(), size);
  std::string text;
  if (!ReadCharFile(file.path, text, error) || text != input) std::abort();
  codes.clear();
  if (CharsOfText(text, codes, error)) CheckCodes(codes, true);
  return 0;
}
