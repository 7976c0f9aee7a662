/*
 * Locates test files through paths fixed at compile time, reads files and folders, and ties a
 * temporary folder to the life of a TempDir.
 */
#include "support/test_support.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace cellfont::testing {

std::filesystem::path FixturePath(const std::string& name) {
  return std::filesystem::path(CELLFONT_FIXTURES) / name;
}

std::filesystem::path GoldenPath(const std::string& name) {
  return std::filesystem::path(CELLFONT_GOLDEN) / name;
}

std::filesystem::path ProgramPath() { return CELLFONT_BINARY; }

// Binary mode keeps CR LF as written. A file that cannot be opened reads as empty text, not as an
// error.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::set<std::string> FolderEntries(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename());
  }
  return names;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "cellfont-test-XXXXXX").string();
  // mkdtemp overwrites the six X in place, so `pattern` holds the real folder name afterwards.
  if (mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("cannot make a temporary folder");
  path_ = pattern;
}

TempDir::~TempDir() {
  // With an error_code a failed removal does not throw out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace cellfont::testing
