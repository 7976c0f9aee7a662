#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "batch/result_folder.h"
#include "canvas/pixmap.h"

struct libdeflate_compressor;

namespace cellfont {

enum class PngSave {
  kSaved,
  kFailed,        // not created, or the encoder failed: the reason is in `error`
  kStreamFailed,  // the encoded bytes could not be written (a full device)
};

// Turns RGBA or BGRA pixmaps into 8-bit RGBA PNG datastreams: signature,
// IHDR, the zlib stream cut into IDAT chunks of 8192 bytes, IEND. Each row
// gets the filter libpng's adaptive selection would give it; the rows are
// compressed by libdeflate at the encoder's level, a whole image at a time
// (three times as fast as zlib at level 5 on atlases, and no larger). The
// encoder keeps its compressor and buffers from one image to the next.
class PngEncoder {
 public:
  explicit PngEncoder(int level);

  // The datastream of the pixmap, bytes in the order red, green, blue,
  // alpha; false with the reason in `error` for another pixel format. Short of
  // memory (for its buffers or its compressor) it throws std::bad_alloc.
  [[nodiscard]] bool Encode(const TPixmap& pixmap, std::vector<uint8_t>& png, std::string& error);

 private:
  struct CompressorDeleter {
    void operator()(libdeflate_compressor* compressor) const;
  };
  // Fills `filtered_` with each row's filter type and filtered bytes.
  void FilterRows(const TPixmap& pixmap, int width, int height, size_t rowBytes);

  int level_;
  std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor_;
  std::vector<uint8_t> row_, previous_, filtered_, compressed_;
};

// Encoders of one compression level shared by several threads: each borrows
// one for an image and gives it back, so that there are as many as encode at
// the same moment, not one a thread (an encoder in use holds some 800 kB,
// every page of it new memory the first time).
class PngEncoderPool {
 public:
  explicit PngEncoderPool(int level) : level_(level) {}

  // An encoder of the pool's level, back in the pool when the lease ends.
  class Lease {
   public:
    Lease(PngEncoderPool& pool, std::unique_ptr<PngEncoder> encoder)
        : pool_(pool), encoder_(std::move(encoder)) {}
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    ~Lease() { pool_.GiveBack(std::move(encoder_)); }
    PngEncoder& encoder() const { return *encoder_; }

   private:
    PngEncoderPool& pool_;
    std::unique_ptr<PngEncoder> encoder_;
  };

  // An idle encoder, or a new one when all are lent. Short of memory it
  // throws std::bad_alloc.
  [[nodiscard]] Lease Borrow();
  // How many encoders the pool has made: the most ever lent at once.
  size_t EncodersMade() const;

 private:
  void GiveBack(std::unique_ptr<PngEncoder> encoder) noexcept;

  const int level_;
  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<PngEncoder>> idle_;
  size_t made_ = 0;
};

// Encodes the pixmap with `encoder` and saves it at `path`, written whole or
// not at all (AtomicFile).
[[nodiscard]] PngSave SavePixmapPNG(PngEncoder& encoder, const TPixmap& pixmap,
                                    const std::string& path, std::string& error);
// The same into the file `name` of a folder held open (AtomicFile).
[[nodiscard]] PngSave SavePixmapPNG(PngEncoder& encoder, const TPixmap& pixmap,
                                    std::shared_ptr<const ResultFolder> folder,
                                    const std::string& name, std::string& error);
// Saves a datastream `png` that Encode gave as the file `name` of a folder
// held open, written whole or not at all (AtomicFile).
[[nodiscard]] PngSave SaveEncodedPNG(const std::vector<uint8_t>& png,
                                     std::shared_ptr<const ResultFolder> folder,
                                     const std::string& name, std::string& error);
// The same with an encoder of compression level `level` made for this file.
[[nodiscard]] PngSave SavePixmapPNG(const TPixmap& pixmap, const std::string& path, int level,
                                    std::string& error);

}  // namespace cellfont
