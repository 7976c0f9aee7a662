#include "batch/result_files.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "batch/lowercase.h"
#include "batch/startup.h"

namespace cellfont {
namespace {

constexpr int kMaxGrayCount = 500;
constexpr int kAtlasCompressionLevel = 5;
// Codes whose comma in the width line is followed by a space: the ends of the groups.
constexpr int kGroupEnds[] = {47, 57, 64, 90, 96, 122};

std::string CannotWrite(const std::string& path, const std::string& reason) {
  return "cannot write " + path + ": " + reason;
}

std::string SystemReason(int error) { return std::strerror(error); }

mode_t CurrentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// A file written beside its final path and renamed onto it only when complete,
// so a failed write neither leaves a truncated result nor destroys an earlier
// one. Its name starts with a dot, which no result name does. Removed unless
// committed.
class TempResultFile {
 public:
  explicit TempResultFile(const std::string& finalPath)
      : finalPath_(finalPath), path_(FolderOf(finalPath) + "/.cellfont-partial-XXXXXX") {}
  TempResultFile(const TempResultFile&) = delete;
  TempResultFile& operator=(const TempResultFile&) = delete;
  ~TempResultFile() {
    if (file_ != nullptr) std::fclose(file_);
    if (created_) unlink(path_.c_str());
  }

  // Creates the file with the permissions a plainly created file would get.
  bool Open(std::string& error) {
    const int fd = mkstemp(path_.data());
    if (fd < 0) return Fail(errno, error);
    created_ = true;
    if (fchmod(fd, 0666 & ~CurrentUmask()) != 0) {
      const int reason = errno;
      close(fd);
      return Fail(reason, error);
    }
    file_ = fdopen(fd, "wb");
    if (file_ == nullptr) {
      const int reason = errno;
      close(fd);
      return Fail(reason, error);
    }
    return true;
  }

  FILE* file() const { return file_; }

  bool Write(std::string_view bytes, std::string& error) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size()) return true;
    return Fail(errno, error);
  }

  // Closes the file; false when buffered bytes could not be written.
  bool Close(std::string& error) {
    FILE* const file = std::exchange(file_, nullptr);
    const bool flushed = std::fflush(file) == 0;
    const int flushError = errno;
    const bool closed = std::fclose(file) == 0;
    if (!flushed) return Fail(flushError, error);
    if (!closed) return Fail(errno, error);
    return true;
  }

  // Puts the closed file in place of the result.
  bool Commit(std::string& error) {
    if (std::rename(path_.c_str(), finalPath_.c_str()) != 0) return Fail(errno, error);
    created_ = false;
    return true;
  }

 private:
  bool Fail(int reason, std::string& error) {
    error = CannotWrite(finalPath_, SystemReason(reason));
    return false;
  }

  std::string finalPath_;
  std::string path_;
  FILE* file_ = nullptr;
  bool created_ = false;
};

// Where libpng's callbacks leave what went wrong.
struct PngSink {
  FILE* file = nullptr;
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

enum class SaveOutcome { kSaved, kFailed, kWriteFailed };

// Encodes the pixmap into a temporary file and puts it in place; everything it
// holds is released when it returns, even when the run then has to end.
SaveOutcome WritePngFile(const TPixmap& pixmap, const std::string& path, int level,
                         std::string& error) {
  TempResultFile temp(path);
  if (!temp.Open(error)) return SaveOutcome::kFailed;
  PngSink sink;
  sink.file = temp.file();
  PngWriteHandle encoder(sink);
  if (!encoder.IsReady()) {
    error = CannotWrite(path, "cannot set up the PNG encoder");
    return SaveOutcome::kFailed;
  }
  std::vector<png_bytep> rows(pixmap.height());
  for (int y = 0; y < pixmap.height(); ++y) {
    rows[y] = const_cast<png_bytep>(pixmap.Row(y));  // libpng only reads them
  }
  const bool encoded = RunEncoder(encoder.png(), encoder.info(), rows.data(), pixmap.width(),
                                  pixmap.height(), level, pixmap.format() == PF_BGRA8888);
  if (sink.writeFailed) return SaveOutcome::kWriteFailed;
  if (!encoded) {
    error = CannotWrite(path, std::string("PNG encoder: ") + sink.encoderMessage);
    return SaveOutcome::kFailed;
  }
  if (!temp.Close(error)) return SaveOutcome::kWriteFailed;
  return temp.Commit(error) ? SaveOutcome::kSaved : SaveOutcome::kFailed;
}

void PrintLine(FILE* stream, const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stream);
  std::fputs("\r\n", stream);
  std::fflush(stream);
}

void ReportFailure(BatchRun& run, const std::string& error) {
  PrintLine(stderr, "cellfont: " + error);
  run.resultFileFailed = true;
}

}  // namespace

bool PassesAcceptanceTest(int bestSize, int bestGrayCount) {
  return bestSize > 0 && bestGrayCount < kMaxGrayCount;
}

std::string ReportLine(const std::string& file, int bestMaxInkX, int bestMaxInkY,
                       int bestGrayCount) {
  return file + " Best " + std::to_string(bestMaxInkX) + "," + std::to_string(bestMaxInkY) + ": " +
         std::to_string(bestGrayCount);
}

std::string BaseName(const std::string& file) {
  static constexpr std::string_view kExtension = ".ttf";
  const std::string lowered = LowerCaseUtf8(file);
  std::string base;
  size_t from = 0;
  for (size_t found; (found = lowered.find(kExtension, from)) != std::string::npos;
       from = found + kExtension.size()) {
    base.append(lowered, from, found - from);
  }
  base.append(lowered, from);
  return base;
}

std::string WidthLine(const WidthTable& widths) {
  std::string line;
  for (int code = kFirstCode; code < kLastCode; ++code) {
    line += std::to_string(widths[code]) + ",";
    if (std::find(std::begin(kGroupEnds), std::end(kGroupEnds), code) != std::end(kGroupEnds)) {
      line += " ";
    }
  }
  line += std::to_string(widths[kLastCode]);
  return line;
}

std::string ResultStem(int bestGrayCount, const std::string& baseName) {
  return "output/" + std::to_string(bestGrayCount) + "_" + baseName;
}

bool WriteWidthFile(const std::string& path, const std::string& line, std::string& error) {
  TempResultFile temp(path);
  if (!temp.Open(error)) return false;
  return temp.Write(line + "\r\n", error) && temp.Close(error) && temp.Commit(error);
}

bool SavePixmapPNG(const TPixmap& pixmap, const std::string& path, int level, std::string& error) {
  if (pixmap.format() != PF_BGRA8888 && pixmap.format() != PF_RGBA8888) {
    error = CannotWrite(path, "pixel format " + std::to_string(pixmap.format()) + " is not RGBA");
    return false;
  }
  switch (WritePngFile(pixmap, path, level, error)) {
    case SaveOutcome::kSaved:
      return true;
    case SaveOutcome::kFailed:
      return false;
    case SaveOutcome::kWriteFailed:
      break;
  }
  // The encoded bytes could not reach the file: the run cannot go on.
  std::fputs("Error writing to stream", stderr);
  std::fflush(stderr);
  std::exit(-1);
}

void WriteResults(BatchRun& run, const std::string& file, const TrialOutcome& outcome) {
  if (!PassesAcceptanceTest(outcome.bestSize, outcome.bestGrayCount)) return;
  PrintLine(stdout,
            ReportLine(file, outcome.bestMaxInkX, outcome.bestMaxInkY, outcome.bestGrayCount));
  const std::string stem = ResultStem(outcome.bestGrayCount, BaseName(file));

  std::string error;
  if (!WriteWidthFile(stem + ".txt", WidthLine(run.bestWidths), error)) ReportFailure(run, error);
  const std::string atlasPath = stem + ".png";
  if (outcome.atlasPixmap == nullptr) {
    ReportFailure(run, CannotWrite(atlasPath, "no atlas was captured"));
  } else if (!SavePixmapPNG(*outcome.atlasPixmap, atlasPath, kAtlasCompressionLevel, error)) {
    ReportFailure(run, error);
  }
}

}  // namespace cellfont
