#include "batch/png_writer.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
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

// How libpng weighs a filtered byte when it picks a row's filter: its distance
// from zero, bytes of 128 and above counting as negative.
size_t FilteredWeight(int value) {
  const unsigned byte = static_cast<unsigned>(value) & 0xFF;
  return byte < 128 ? byte : 256 - byte;
}

// libpng's Paeth predictor, its comparisons in libpng's order.
int PaethPredictor(int left, int above, int aboveLeft) {
  const int p = above - aboveLeft;
  const int q = left - aboveLeft;
  const int distanceToLeft = std::abs(p);
  const int distanceToAbove = std::abs(q);
  const int distanceToAboveLeft = std::abs(p + q);
  if (distanceToLeft <= distanceToAbove && distanceToLeft <= distanceToAboveLeft) return left;
  return distanceToAbove <= distanceToAboveLeft ? above : aboveLeft;
}

constexpr size_t kBytesPerPixel = 4;

// What each filter's bytes of a row weigh together.
struct FilterWeights {
  size_t none = 0, sub = 0, up = 0, average = 0, paeth = 0;

  void Add(int raw, int above, int left, int aboveLeft) {
    none += FilteredWeight(raw);
    sub += FilteredWeight(raw - left);
    up += FilteredWeight(raw - above);
    average += FilteredWeight(raw - (above + left) / 2);
    paeth += FilteredWeight(raw - PaethPredictor(left, above, aboveLeft));
  }
};

// Eight bytes at a time, widened to 16 bits (GCC's and Clang's vector
// extension): the weights of a row take a fifth of the time byte by byte does.
using Lanes = int16_t __attribute__((vector_size(16)));
using ByteLanes = uint8_t __attribute__((vector_size(8)));
constexpr size_t kLanes = 8;
// A lane's sum stays within 16 bits for this many steps of weights up to 128.
constexpr int kStepsBeforeOverflow = 255;

Lanes LoadLanes(const uint8_t* bytes) {
  ByteLanes narrow;
  std::memcpy(&narrow, bytes, sizeof narrow);
  return __builtin_convertvector(narrow, Lanes);
}
Lanes Select(Lanes mask, Lanes yes, Lanes no) { return (mask & yes) | (~mask & no); }
Lanes Absolute(Lanes x) { return Select(x < 0, -x, x); }
Lanes LaneWeights(Lanes x) {
  x &= 0xFF;
  const Lanes negated = 256 - x;
  return Select(x < negated, x, negated);
}
size_t LaneTotal(Lanes lanes) {
  size_t total = 0;
  for (size_t i = 0; i < kLanes; ++i) total += static_cast<uint16_t>(lanes[i]);
  return total;
}

// The weights of bytes first..end−1 of a row, first ≥ kBytesPerPixel, as Add gives them.
void AddLanes(const uint8_t* row, const uint8_t* previous, size_t& first, size_t end,
              FilterWeights& weights) {
  Lanes none{}, sub{}, up{}, average{}, paeth{};
  const auto flush = [&] {
    weights.none += LaneTotal(none), weights.sub += LaneTotal(sub);
    weights.up += LaneTotal(up), weights.average += LaneTotal(average);
    weights.paeth += LaneTotal(paeth);
    none = sub = up = average = paeth = Lanes{};
  };
  int steps = 0;
  for (; first + kLanes <= end; first += kLanes) {
    const Lanes raw = LoadLanes(row + first), above = LoadLanes(previous + first);
    const Lanes left = LoadLanes(row + first - kBytesPerPixel);
    const Lanes aboveLeft = LoadLanes(previous + first - kBytesPerPixel);
    none += LaneWeights(raw);
    sub += LaneWeights(raw - left);
    up += LaneWeights(raw - above);
    average += LaneWeights(raw - ((above + left) >> 1));
    const Lanes p = above - aboveLeft, q = left - aboveLeft;
    const Lanes toLeft = Absolute(p), toAbove = Absolute(q), toAboveLeft = Absolute(p + q);
    const Lanes predicted = Select((toLeft <= toAbove) & (toLeft <= toAboveLeft), left,
                                   Select(toAbove <= toAboveLeft, above, aboveLeft));
    paeth += LaneWeights(raw - predicted);
    if (++steps == kStepsBeforeOverflow) flush(), steps = 0;
  }
  flush();
}

FilterWeights RowWeights(const uint8_t* row, const uint8_t* previous, size_t rowBytes) {
  FilterWeights weights;
  size_t i = 0;
  for (; i < rowBytes && i < kBytesPerPixel; ++i) weights.Add(row[i], previous[i], 0, 0);
  AddLanes(row, previous, i, rowBytes, weights);
  for (; i < rowBytes; ++i) {
    weights.Add(row[i], previous[i], row[i - kBytesPerPixel], previous[i - kBytesPerPixel]);
  }
  return weights;
}

// The filter libpng picks for a row of 8-bit RGBA bytes after `previous`: of
// None, Sub, Up, Average and Paeth, the one whose filtered bytes weigh least,
// the earlier on a tie. Picked here, it is handed to libpng as the row's only
// filter: libpng then filters the row once instead of five times, and writes
// the very bytes it would have chosen.
int LibpngRowFilter(const uint8_t* row, const uint8_t* previous, size_t rowBytes) {
  // A row repeating the one above (most rows of an atlas) weighs nothing as
  // Up, and nothing at all when it is all zeros, when None is first.
  if (std::memcmp(row, previous, rowBytes) == 0) {
    const bool zeros = std::all_of(row, row + rowBytes, [](uint8_t byte) { return byte == 0; });
    return zeros ? PNG_FILTER_NONE : PNG_FILTER_UP;
  }
  const FilterWeights weights = RowWeights(row, previous, rowBytes);
  int filter = PNG_FILTER_NONE;
  size_t least = weights.none;
  for (const auto& [weight, candidate] : {std::pair{weights.sub, PNG_FILTER_SUB},
                                          {weights.up, PNG_FILTER_UP},
                                          {weights.average, PNG_FILTER_AVG},
                                          {weights.paeth, PNG_FILTER_PAETH}}) {
    if (weight < least) {
      least = weight;
      filter = candidate;
    }
  }
  return filter;
}

// The pixmap's rows as 8-bit RGBA bytes, one after another.
std::vector<uint8_t> RgbaRows(const TPixmap& pixmap) {
  const size_t rowBytes = 4 * static_cast<size_t>(pixmap.width());
  std::vector<uint8_t> rows(rowBytes * static_cast<size_t>(pixmap.height()));
  for (int y = 0; y < pixmap.height(); ++y) {
    uint8_t* const target = rows.data() + rowBytes * static_cast<size_t>(y);
    std::copy_n(pixmap.Row(y), rowBytes, target);
    if (pixmap.format() != PF_BGRA8888) continue;
    for (size_t x = 0; x < rowBytes; x += 4) std::swap(target[x], target[x + 2]);
  }
  return rows;
}

// Encodes the whole datastream of RGBA rows; false when the encoder reported
// an error. libpng picks the first row's filter among all; every later row
// gets the one libpng would pick, when the image is large enough for every
// filter to apply. Its errors return here by longjmp, so this frame holds
// nothing that needs destroying.
bool RunEncoder(png_structp png, png_infop info, const uint8_t* rows, int width, int height,
                int level) {
  if (setjmp(png_jmpbuf(png))) return false;
  const size_t rowBytes = 4 * static_cast<size_t>(width);
  const bool everyFilterApplies = width > 1 && height > 1;
  png_set_compression_level(png, level);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    const uint8_t* const row = rows + rowBytes * static_cast<size_t>(y);
    if (y > 0 && everyFilterApplies) {
      png_set_filter(png, PNG_FILTER_TYPE_BASE, LibpngRowFilter(row, row - rowBytes, rowBytes));
    }
    png_write_row(png, row);
  }
  png_write_end(png, info);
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
  const std::vector<uint8_t> rows = RgbaRows(pixmap);
  const bool encoded = RunEncoder(encoder.png(), encoder.info(), rows.data(), pixmap.width(),
                                  pixmap.height(), level);
  if (sink.writeFailed) return PngSave::kStreamFailed;
  if (!encoded) {
    error = CannotWrite(path, std::string("PNG encoder: ") + sink.encoderMessage);
    return PngSave::kFailed;
  }
  if (!file.Close(error)) return PngSave::kStreamFailed;
  return file.Commit(error) ? PngSave::kSaved : PngSave::kFailed;
}

}  // namespace cellfont
