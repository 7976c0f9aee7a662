#pragma once

#include <string>

#include "canvas/pixmap.h"

namespace cellfont {

enum class PngSave {
  kSaved,
  kFailed,        // not created, or the encoder failed: the reason is in `error`
  kStreamFailed,  // the encoded bytes could not be written (a full device)
};

// Saves an RGBA or BGRA pixmap as an 8-bit RGBA PNG at compression level
// `level`, bytes always in the order red, green, blue, alpha, written whole
// or not at all (AtomicFile).
PngSave SavePixmapPNG(const TPixmap& pixmap, const std::string& path, int level,
                      std::string& error);

}  // namespace cellfont
