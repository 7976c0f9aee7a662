#include "batch/png_writer.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

#include "batch/atomic_file.h"

namespace cellfont {
namespace {

// Where libpng's callbacks leave what went wrong.
struct PngSink {
  std::FILE* file = nullptr;
  bool writeFailed = false;
  char encoderMessage[128] = {};
};

void WriteToSink(png_structp png, png_bytep data, size_t length) {
  auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
  if (std::fwrite(data, 1, length, sink->file) != length) {
    sink->writeFailed = true;
    png_error(png, "write failed");
  }
}

void FlushSink(png_structp png) {
  auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
  if (std::fflush(sink->file) != 0) {
    sink->writeFailed = true;
    png_error(png, "flush failed");
  }
}

// Keeps the encoder's message instead of printing it, then returns to RunEncoder.
[[noreturn]] void RecordEncoderError(png_structp png, png_const_charp message) {
  auto* sink = static_cast<PngSink*>(png_get_error_ptr(png));
  std::snprintf(sink->encoderMessage, sizeof sink->encoderMessage, "%s", message);
  png_longjmp(png, 1);
}

void IgnoreEncoderWarning(png_structp, png_const_charp) {}

// Owns the encoder's write and info structs.
class PngWriteHandle {
 public:
  explicit PngWriteHandle(PngSink& sink)
      : png_(png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, RecordEncoderError,
                                     IgnoreEncoderWarning)),
        info_(png_ != nullptr ? png_create_info_struct(png_) : nullptr) {
    if (png_ != nullptr) png_set_write_fn(png_, &sink, WriteToSink, FlushSink);
  }
  PngWriteHandle(const PngWriteHandle&) = delete;
  PngWriteHandle& operator=(const PngWriteHandle&) = delete;
  ~PngWriteHandle() { png_destroy_write_struct(&png_, &info_); }

  bool IsReady() const { return png_ != nullptr && info_ != nullptr; }
  png_structp png() const { return png_; }
  png_infop info() const { return info_; }

 private:
  png_structp png_;
  png_infop info_;
};

// Encodes the whole datastream in one call; false when the encoder reported an
// error. Its errors return here by longjmp, so this frame holds nothing that
// needs destroying.
bool RunEncoder(png_structp png, png_infop info, png_bytepp rows, int width, int height, int level,
                bool blueFirst) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_compression_level(png, level);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_rows(png, info, rows);
  png_write_png(png, info, blueFirst ? PNG_TRANSFORM_BGR : PNG_TRANSFORM_IDENTITY, nullptr);
  return true;
}

}  // namespace

PngSave SavePixmapPNG(const TPixmap& pixmap, const std::string& path, int level,
                      std::string& error) {
  if (pixmap.format() != PF_BGRA8888 && pixmap.format() != PF_RGBA8888) {
    error = CannotWrite(path, "pixel format " + std::to_string(pixmap.format()) + " is not RGBA");
    return PngSave::kFailed;
  }
  AtomicFile file(path);
  if (!file.Open(error)) return PngSave::kFailed;
  PngSink sink;
  sink.file = file.stream();
  PngWriteHandle encoder(sink);
  if (!encoder.IsReady()) {
    error = CannotWrite(path, "cannot set up the PNG encoder");
    return PngSave::kFailed;
  }
  std::vector<png_bytep> rows(pixmap.height());
  for (int y = 0; y < pixmap.height(); ++y) {
    rows[y] = const_cast<png_bytep>(pixmap.Row(y));  // libpng only reads them
  }
  const bool encoded = RunEncoder(encoder.png(), encoder.info(), rows.data(), pixmap.width(),
                                  pixmap.height(), level, pixmap.format() == PF_BGRA8888);
  if (sink.writeFailed) return PngSave::kStreamFailed;
  if (!encoded) {
    error = CannotWrite(path, std::string("PNG encoder: ") + sink.encoderMessage);
    return PngSave::kFailed;
  }
  if (!file.Close(error)) return PngSave::kStreamFailed;
  return file.Commit(error) ? PngSave::kSaved : PngSave::kFailed;
}

}  // namespace cellfont
