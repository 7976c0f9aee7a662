// Decodes an 8-bit RGB or RGBA PNG with libpng and writes its pixels as a PAM
// file (RGB_ALPHA), which the script tests' checkers read without a decoder.
//
//   png_pixels <in.png> <out.pam>    exit 0, or 1 with one line on stderr

#include <cstdio>
#include <fstream>
#include <string>

#include "support/png_reader.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: png_pixels <in.png> <out.pam>\n");
    return 1;
  }
  const cellfont::testing::DecodedPng png = cellfont::testing::DecodePng(argv[1]);
  if (!png.read) {
    std::fprintf(stderr, "png_pixels: cannot decode %s\n", argv[1]);
    return 1;
  }
  const bool rgb = png.colorType == 2;
  if (png.bitDepth != 8 || !(rgb || png.colorType == 6) || png.interlace != 0) {
    std::fprintf(stderr, "png_pixels: %s is not 8-bit RGB or RGBA without interlace\n", argv[1]);
    return 1;
  }
  std::string pixels;
  pixels.reserve(static_cast<size_t>(png.width) * png.height * 4);
  for (const auto& row : png.rows) {
    for (uint32_t x = 0; x < png.width; ++x) {
      const uint8_t* p = &row[x * (rgb ? 3 : 4)];
      pixels.append(reinterpret_cast<const char*>(p), 3);
      pixels += rgb ? '\xFF' : static_cast<char>(p[3]);
    }
  }
  std::ofstream out(argv[2], std::ios::binary);
  out << "P7\nWIDTH " << png.width << "\nHEIGHT " << png.height
      << "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n"
      << pixels;
  out.close();
  if (!out) {
    std::fprintf(stderr, "png_pixels: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
