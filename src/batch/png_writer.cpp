#include "batch/png_writer.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "batch/atomic_file.h"

namespace cellfont {
namespace {

// The row filter types of PNG, in the order libpng prefers them on a tie.
enum Filter : uint8_t { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };
// A set of filters, one bit each.
constexpr unsigned Bit(Filter filter) { return 1u << filter; }
constexpr unsigned kEveryFilter = 0x1F;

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

// What each filter's bytes of a row weigh. (Eight bytes at a time in
// vector lanes took a quarter off an atlas's encoding, a fraction of a
// percent of a font's time: bench/png_bench.cpp.)
FilterWeights RowWeights(const uint8_t* row, const uint8_t* previous, size_t rowBytes) {
  FilterWeights weights;
  size_t i = 0;
  for (; i < rowBytes && i < kBytesPerPixel; ++i) weights.Add(row[i], previous[i], 0, 0);
  for (; i < rowBytes; ++i) {
    weights.Add(row[i], previous[i], row[i - kBytesPerPixel], previous[i - kBytesPerPixel]);
  }
  return weights;
}

// The filter libpng's adaptive selection picks for a row of 8-bit RGBA bytes
// after `previous` (zeros for the first row) among the filters `allowed`: the
// one whose filtered bytes weigh least, the earlier on a tie.
Filter LibpngRowFilter(const uint8_t* row, const uint8_t* previous, size_t rowBytes,
                       unsigned allowed) {
  // A row repeating the one above (most rows of an atlas) weighs nothing as
  // Up, and nothing at all when it is all zeros, when None is first.
  if (std::memcmp(row, previous, rowBytes) == 0) {
    const bool zeros = std::all_of(row, row + rowBytes, [](uint8_t byte) { return byte == 0; });
    if (zeros || (allowed & Bit(kUp)) != 0) return zeros ? kNone : kUp;
  }
  const FilterWeights weights = RowWeights(row, previous, rowBytes);
  const std::array<std::pair<size_t, Filter>, 5> candidates = {{{weights.none, kNone},
                                                                {weights.sub, kSub},
                                                                {weights.up, kUp},
                                                                {weights.average, kAverage},
                                                                {weights.paeth, kPaeth}}};
  Filter best = kNone;
  size_t least = SIZE_MAX;
  for (const auto& [weight, filter] : candidates) {
    if ((allowed & Bit(filter)) != 0 && weight < least) {
      least = weight;
      best = filter;
    }
  }
  return best;
}

// The filters libpng weighs for a row: all of them, less those its image
// cannot use (no row above in a one-row image, no pixel to the left in a
// one-column one) and, on the first row, Up and Paeth, which equal None and
// Sub there.
unsigned AllowedFilters(int width, int height, int y) {
  unsigned allowed = kEveryFilter;
  if (height == 1) allowed &= ~(Bit(kUp) | Bit(kAverage) | Bit(kPaeth));
  if (width == 1) allowed &= ~(Bit(kSub) | Bit(kAverage) | Bit(kPaeth));
  if (y == 0) allowed &= ~(Bit(kUp) | Bit(kPaeth));
  return allowed == 0 ? Bit(kNone) : allowed;
}

// Writes the row filtered by `filter` into `target`; one loop per filter, so
// that the compiler can work on many bytes at a time.
void FilterRow(Filter filter, const uint8_t* row, const uint8_t* previous, size_t rowBytes,
               uint8_t* target) {
  const size_t first = std::min(rowBytes, kBytesPerPixel);  // the bytes with no pixel left of them
  switch (filter) {
    case kNone:
      std::memcpy(target, row, rowBytes);
      return;
    case kSub:
      std::memcpy(target, row, first);
      for (size_t i = first; i < rowBytes; ++i) target[i] = row[i] - row[i - kBytesPerPixel];
      return;
    case kUp:
      for (size_t i = 0; i < rowBytes; ++i) target[i] = row[i] - previous[i];
      return;
    case kAverage:
      for (size_t i = 0; i < first; ++i) target[i] = row[i] - previous[i] / 2;
      for (size_t i = first; i < rowBytes; ++i) {
        target[i] = row[i] - (row[i - kBytesPerPixel] + previous[i]) / 2;
      }
      return;
    case kPaeth:
      for (size_t i = 0; i < first; ++i) target[i] = row[i] - PaethPredictor(0, previous[i], 0);
      for (size_t i = first; i < rowBytes; ++i) {
        target[i] = row[i] - PaethPredictor(row[i - kBytesPerPixel], previous[i],
                                            previous[i - kBytesPerPixel]);
      }
      return;
  }
}

// Copies a row of the pixmap as red, green, blue, alpha bytes.
void CopyAsRgba(const TPixmap& pixmap, int y, uint8_t* target) {
  const size_t rowBytes = kBytesPerPixel * static_cast<size_t>(pixmap.width());
  std::memcpy(target, pixmap.Row(y), rowBytes);
  if (pixmap.format() != PF_BGRA8888) return;
  // Blue and red change places; done a pixel at a time as one 32-bit word.
  for (size_t x = 0; x < rowBytes; x += kBytesPerPixel) {
    uint32_t pixel;
    std::memcpy(&pixel, target + x, 4);
    if constexpr (std::endian::native == std::endian::little) {
      pixel = (pixel & 0xFF00FF00u) | (pixel >> 16 & 0xFFu) | (pixel & 0xFFu) << 16;
    } else {
      pixel = (pixel & 0x00FF00FFu) | (pixel >> 16 & 0xFF00u) | (pixel & 0xFF00u) << 16;
    }
    std::memcpy(target + x, &pixel, 4);
  }
}

// Appends a big-endian 32-bit number.
void AppendNumber(std::vector<uint8_t>& out, uint32_t value) {
  for (const int shift : {24, 16, 8, 0}) out.push_back(static_cast<uint8_t>(value >> shift));
}

// Appends a chunk: its length, type, data and the CRC of type and data.
void AppendChunk(std::vector<uint8_t>& out, const char (&type)[5], const uint8_t* data,
                 size_t length) {
  AppendNumber(out, static_cast<uint32_t>(length));
  const size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  if (length > 0) out.insert(out.end(), data, data + length);
  AppendNumber(out, libdeflate_crc32(0, out.data() + typeAt, 4 + length));
}

// The largest IDAT chunk: the zlib stream is cut into chunks of this size.
constexpr size_t kIdatChunkBytes = 8192;

// Writes the datastream whole or not at all.
PngSave SavePng(const std::vector<uint8_t>& png, AtomicFile& file, std::string& error) {
  if (!file.Open(error)) return PngSave::kFailed;
  if (std::fwrite(png.data(), 1, png.size(), file.stream()) != png.size()) {
    return PngSave::kStreamFailed;
  }
  if (!file.Close(error)) return PngSave::kStreamFailed;
  return file.Commit(error) ? PngSave::kSaved : PngSave::kFailed;
}

// Encodes the pixmap and saves it as `file`.
PngSave EncodeAndSave(PngEncoder& encoder, const TPixmap& pixmap, AtomicFile& file,
                      std::string& error) {
  std::vector<uint8_t> png;
  std::string why;
  if (!encoder.Encode(pixmap, png, why)) {
    error = file.Failure(why);
    return PngSave::kFailed;
  }
  return SavePng(png, file, error);
}

}  // namespace

void PngEncoder::CompressorDeleter::operator()(libdeflate_compressor* compressor) const {
  libdeflate_free_compressor(compressor);
}

// The compressor is made at once, while memory is to spare (before the jobs
// of a run start), and kept.
PngEncoder::PngEncoder(int level)
    : level_(level), compressor_(libdeflate_alloc_compressor(level)) {}

bool PngEncoder::Encode(const TPixmap& pixmap, std::vector<uint8_t>& png, std::string& error) {
  png.clear();
  if (pixmap.format() != PF_BGRA8888 && pixmap.format() != PF_RGBA8888) {
    error = "pixel format " + std::to_string(pixmap.format()) + " is not RGBA";
    return false;
  }
  if (!compressor_) compressor_.reset(libdeflate_alloc_compressor(level_));
  // libdeflate fails only for want of memory: the same as any buffer here.
  if (!compressor_) throw std::bad_alloc();
  const int width = pixmap.width(), height = pixmap.height();
  const size_t rowBytes = kBytesPerPixel * static_cast<size_t>(width);
  FilterRows(pixmap, width, height, rowBytes);

  compressed_.resize(libdeflate_zlib_compress_bound(compressor_.get(), filtered_.size()));
  const size_t streamBytes =
      libdeflate_zlib_compress(compressor_.get(), filtered_.data(), filtered_.size(),
                               compressed_.data(), compressed_.size());
  if (streamBytes == 0) {
    error = "the PNG encoder's output did not fit";
    return false;
  }

  static constexpr uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  png.insert(png.end(), std::begin(kSignature), std::end(kSignature));
  std::vector<uint8_t> header;
  AppendNumber(header, static_cast<uint32_t>(width));
  AppendNumber(header, static_cast<uint32_t>(height));
  // Bit depth 8, colour type 6 (RGBA), compression 0, filter method 0, no interlacing.
  header.insert(header.end(), {8, 6, 0, 0, 0});
  AppendChunk(png, "IHDR", header.data(), header.size());
  for (size_t at = 0; at < streamBytes; at += kIdatChunkBytes) {
    AppendChunk(png, "IDAT", compressed_.data() + at, std::min(kIdatChunkBytes, streamBytes - at));
  }
  AppendChunk(png, "IEND", nullptr, 0);
  return true;
}

void PngEncoder::FilterRows(const TPixmap& pixmap, int width, int height, size_t rowBytes) {
  filtered_.resize((rowBytes + 1) * static_cast<size_t>(height));
  previous_.assign(rowBytes, 0);
  row_.resize(rowBytes);
  for (int y = 0; y < height; ++y) {
    CopyAsRgba(pixmap, y, row_.data());
    const Filter filter =
        LibpngRowFilter(row_.data(), previous_.data(), rowBytes, AllowedFilters(width, height, y));
    uint8_t* const target = filtered_.data() + (rowBytes + 1) * static_cast<size_t>(y);
    target[0] = filter;
    FilterRow(filter, row_.data(), previous_.data(), rowBytes, target + 1);
    std::swap(row_, previous_);
  }
}

PngEncoderPool::Lease PngEncoderPool::Borrow() {
  std::unique_ptr<PngEncoder> encoder;
  {
    const std::lock_guard lock(mutex_);
    if (!idle_.empty()) {
      encoder = std::move(idle_.back());
      idle_.pop_back();
    }
  }
  if (!encoder) {
    encoder = std::make_unique<PngEncoder>(level_);
    const std::lock_guard lock(mutex_);
    ++made_;
  }
  return Lease(*this, std::move(encoder));
}

size_t PngEncoderPool::EncodersMade() const {
  const std::lock_guard lock(mutex_);
  return made_;
}

void PngEncoderPool::GiveBack(std::unique_ptr<PngEncoder> encoder) noexcept {
  const std::lock_guard lock(mutex_);
  try {
    idle_.push_back(std::move(encoder));
  } catch (const std::bad_alloc&) {
    // Without room to keep it, the encoder goes; the next borrower makes one.
    --made_;
  }
}

PngSave SavePixmapPNG(PngEncoder& encoder, const TPixmap& pixmap, const std::string& path,
                      std::string& error) {
  AtomicFile file(path);
  return EncodeAndSave(encoder, pixmap, file, error);
}

PngSave SavePixmapPNG(PngEncoder& encoder, const TPixmap& pixmap,
                      std::shared_ptr<const ResultFolder> folder, const std::string& name,
                      std::string& error) {
  AtomicFile file(std::move(folder), name);
  return EncodeAndSave(encoder, pixmap, file, error);
}

PngSave SaveEncodedPNG(const std::vector<uint8_t>& png, std::shared_ptr<const ResultFolder> folder,
                       const std::string& name, std::string& error) {
  AtomicFile file(std::move(folder), name);
  return SavePng(png, file, error);
}

PngSave SavePixmapPNG(const TPixmap& pixmap, const std::string& path, int level,
                      std::string& error) {
  PngEncoder encoder(level);
  return SavePixmapPNG(encoder, pixmap, path, error);
}

}  // namespace cellfont
