/*
 * Reads a PNG through libpng into rows of raw bytes. The outer function owns the file and libpng's
 * structures, while the calls that may jump out on an error run in a small inner one, so a
 * rejected file still has everything released and its result stays marked unread.
 */
#include "support/png_reader.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace cellfont::testing {
namespace {

struct PngReadHandle {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  // Depends on png being declared, and so created, first. Either may end up null, which the
  // destroy call accepts.
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  ~PngReadHandle() { png_destroy_read_struct(&png, &info, nullptr); }
};

// libpng's errors return here by longjmp: nothing in this frame needs destroying.
bool ReadPng(png_structp png, png_infop info, FILE* file, DecodedPng& out) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  out.width = png_get_image_width(png, info);
  out.height = png_get_image_height(png, info);
  out.bitDepth = png_get_bit_depth(png, info);
  out.colorType = png_get_color_type(png, info);
  out.interlace = png_get_interlace_type(png, info);
  return true;
}

}  // namespace

DecodedPng DecodePng(const std::filesystem::path& path) {
  DecodedPng decoded;
  const std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (file == nullptr) return decoded;
  PngReadHandle handle;
  if (handle.info == nullptr || !ReadPng(handle.png, handle.info, file.get(), decoded)) {
    return decoded;
  }
  // These rows belong to libpng's structures and go with the handle, so their bytes are copied.
  const png_bytepp rows = png_get_rows(handle.png, handle.info);
  const size_t rowBytes = png_get_rowbytes(handle.png, handle.info);
  for (uint32_t y = 0; y < decoded.height; ++y) {
    decoded.rows.emplace_back(rows[y], rows[y] + rowBytes);
  }
  decoded.read = true;
  return decoded;
}

}  // namespace cellfont::testing
