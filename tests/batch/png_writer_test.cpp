// The atlas writer picks each row's filter itself, as libpng would, and
// compresses with a compressor of its own: its image data, once inflated, must
// be exactly what libpng's holds when it picks every filter.

#include "batch/png_writer.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <atomic>
#include <csetjmp>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "canvas/pixmap.h"
#include "support/test_support.h"

namespace cellfont {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempDir;

void AppendToString(png_structp png, png_bytep data, size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))
      ->append(reinterpret_cast<const char*>(data), length);
}

// Runs libpng's encoder over the rows; false when libpng failed. Its errors
// return here by longjmp, so this frame holds nothing that needs destroying.
bool RunLibpng(png_structp png, png_infop info, png_bytepp rows, const TPixmap& pixmap, int level) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_compression_level(png, level);
  png_set_IHDR(png, info, pixmap.width(), pixmap.height(), 8, PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_rows(png, info, rows);
  png_write_png(png, info,
                pixmap.format() == PF_BGRA8888 ? PNG_TRANSFORM_BGR : PNG_TRANSFORM_IDENTITY,
                nullptr);
  return true;
}

// libpng on its own: every filter tried on every row, the pixmap's channel
// order turned to RGBA by libpng's transform. Empty when libpng fails.
std::string LibpngAlone(const TPixmap& pixmap, int level) {
  std::string bytes;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<png_bytep> rows(static_cast<size_t>(pixmap.height()));
  for (int y = 0; y < pixmap.height(); ++y) rows[y] = const_cast<png_bytep>(pixmap.Row(y));
  png_set_write_fn(png, &bytes, AppendToString, nullptr);
  const bool written = RunLibpng(png, info, rows.data(), pixmap, level);
  png_destroy_write_struct(&png, &info);
  return written ? bytes : std::string();
}

// The image data of a PNG datastream: its IDAT chunks joined and inflated,
// each row's filter type followed by its filtered bytes. Empty when it does
// not inflate.
std::string InflatedImageData(const std::string& png) {
  std::string stream;
  for (size_t at = 8; at + 12 <= png.size();) {
    const auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(png[i])); };
    const uint32_t length = byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
    if (png.compare(at + 4, 4, "IDAT") == 0) stream += png.substr(at + 8, length);
    at += 12 + length;
  }
  std::string data(1 << 20, '\0');
  uLongf size = data.size();
  if (uncompress(reinterpret_cast<Bytef*>(data.data()), &size,
                 reinterpret_cast<const Bytef*>(stream.data()), stream.size()) != Z_OK) {
    return {};
  }
  data.resize(size);
  return data;
}

using PixelSource = std::function<uint32_t(int x, int y, std::mt19937& random)>;

TPixmap MakePixmap(int width, int height, int format, const PixelSource& pixel) {
  TPixmap pixmap(width, height, format);
  std::mt19937 random(static_cast<unsigned>(width * 1000 + height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) pixmap.WritePixel(x, y, pixel(x, y, random));
  }
  return pixmap;
}

struct ImageCase {
  const char* what;
  int width, height;
  PixelSource pixel;
};

const ImageCase kImages[] = {
    // Every filter wins somewhere on noise.
    {"noise", 192, 192, [](int, int, std::mt19937& r) { return static_cast<uint32_t>(r()); }},
    {"an atlas of ink and nothing", 192, 192,
     [](int, int, std::mt19937& r) { return r() % 3 == 0 ? 0xFFFFFFFFu : 0u; }},
    {"glyphs in cells", 192, 192,
     [](int x, int y, std::mt19937&) {
       return (x % 16 > 3 && x % 16 < 9 && y % 16 > 2 && (x + y) % 5 != 0) ? 0xFFFFFFFFu : 0u;
     }},
    {"gradients", 192, 192,
     [](int x, int y, std::mt19937&) {
       return static_cast<uint32_t>((x * 7) << 24 | (y * 3) << 16 | (x * y) << 8 | (x + y));
     }},
    {"few levels", 64, 48, [](int, int, std::mt19937& r) { return (r() % 5) * 0x01010101u; }},
    {"one pixel", 1, 1, [](int, int, std::mt19937&) { return 0x80FF4020u; }},
    {"one row", 37, 1, [](int, int, std::mt19937& r) { return static_cast<uint32_t>(r()); }},
    {"one column", 1, 29, [](int, int, std::mt19937& r) { return static_cast<uint32_t>(r()); }},
    {"two by two", 2, 2, [](int, int, std::mt19937& r) { return static_cast<uint32_t>(r()); }},
    {"odd sizes", 17, 9, [](int, int, std::mt19937& r) { return static_cast<uint32_t>(r()); }},
};

TEST(PngWriter, WritesTheImageDataLibpngWritesWhenItPicksTheFilters) {
  const TempDir dir;
  const fs::path path = dir.path() / "atlas.png";
  for (const ImageCase& image : kImages) {
    for (const int format : {PF_BGRA8888, PF_RGBA8888}) {
      for (const int level : {1, 5, 9}) {
        SCOPED_TRACE(std::string(image.what) + (format == PF_BGRA8888 ? ", BGRA" : ", RGBA") +
                     ", level " + std::to_string(level));
        const TPixmap pixmap = MakePixmap(image.width, image.height, format, image.pixel);
        std::string error;
        ASSERT_EQ(SavePixmapPNG(pixmap, path.string(), level, error), PngSave::kSaved) << error;
        const std::string expected = LibpngAlone(pixmap, level);
        ASSERT_FALSE(expected.empty());
        const std::string ours = ReadFile(path);
        // Signature and IHDR are libpng's to the byte.
        EXPECT_TRUE(ours.substr(0, 33) == expected.substr(0, 33)) << "the headers differ";
        const std::string data = InflatedImageData(ours);
        ASSERT_EQ(data.size(), static_cast<size_t>(image.height) * (4 * image.width + 1));
        EXPECT_TRUE(data == InflatedImageData(expected)) << "the image data differ";
      }
    }
  }
}

// Several threads share the pool's encoders: one given back is lent again,
// and no encoder is lent twice at once, however many threads borrow.
TEST(PngEncoderPool, LendsEachEncoderToOneBorrowerAtATime) {
  PngEncoderPool pool(5);
  {
    const PngEncoderPool::Lease lease = pool.Borrow();
    const PngEncoderPool::Lease meanwhile = pool.Borrow();
    EXPECT_NE(&lease.encoder(), &meanwhile.encoder());
  }
  EXPECT_EQ(pool.EncodersMade(), 2u);
  for (int i = 0; i < 3; ++i) {
    // Given back, they are lent again: no third is made.
    const PngEncoderPool::Lease lease = pool.Borrow();
    const PngEncoderPool::Lease meanwhile = pool.Borrow();
  }
  EXPECT_EQ(pool.EncodersMade(), 2u);

  const TPixmap pixmap = MakePixmap(24, 24, PF_RGBA8888, kImages[0].pixel);
  std::vector<uint8_t> expected;
  std::string error;
  ASSERT_TRUE(PngEncoder(5).Encode(pixmap, expected, error)) << error;
  std::atomic<int> sameBytes = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 50; ++i) {
        const PngEncoderPool::Lease lease = pool.Borrow();
        std::vector<uint8_t> png;
        std::string why;
        if (lease.encoder().Encode(pixmap, png, why) && png == expected) ++sameBytes;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(sameBytes, 200);
  EXPECT_LE(pool.EncodersMade(), 4u);
}

}  // namespace
}  // namespace cellfont
