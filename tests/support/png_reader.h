#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace cellfont::testing {

// A PNG file as libpng's reading side decodes it, untransformed.
struct DecodedPng {
  bool read = false;  // false when the file is missing or libpng rejects it
  uint32_t width = 0;
  uint32_t height = 0;
  int bitDepth = 0;
  int colorType = 0;
  int interlace = 0;
  std::vector<std::vector<uint8_t>> rows;
};

DecodedPng DecodePng(const std::filesystem::path& path);

}  // namespace cellfont::testing
