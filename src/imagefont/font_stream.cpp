#include <cstdio>
#include <string_view>

#include "imagefont/freetype_font.h"

namespace cellfont {

namespace {

constexpr std::string_view kFileProtocol = "file";

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

std::vector<FT_Byte> ReadWholeFile(const std::string& path) {
  const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) return {};
  std::vector<FT_Byte> bytes;
  FT_Byte chunk[1 << 16];
  size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) {
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  // A read that broke off (a folder, an I/O error) yields nothing rather than a part.
  if (std::ferror(file.get())) return {};
  return bytes;
}

}  // namespace

std::vector<FT_Byte> ReadStream(const std::string& source) {
  const size_t separator = source.find("::");
  if (separator == std::string::npos || separator == 0) return {};
  if (std::string_view(source).substr(0, separator) != kFileProtocol) return {};
  return ReadWholeFile(source.substr(separator + 2));
}

}  // namespace cellfont
