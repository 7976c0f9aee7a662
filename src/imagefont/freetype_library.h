#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>
#include <string>

namespace cellfont {

// One FreeType library, released when the last face made with it is gone.
// Faces, sizes and glyph slots of one library must stay on one thread at a time.
class TFreeTypeLibrary {
 public:
  // A new library into `library`; false with FreeType's reason in `error`
  // when it cannot start.
  [[nodiscard]] static bool Create(std::shared_ptr<TFreeTypeLibrary>& library, std::string& error);
  explicit TFreeTypeLibrary(FT_Library library) : library_(library) {}
  ~TFreeTypeLibrary();
  TFreeTypeLibrary(const TFreeTypeLibrary&) = delete;
  TFreeTypeLibrary& operator=(const TFreeTypeLibrary&) = delete;

  FT_Library get() const { return library_; }

 private:
  FT_Library library_;
};

using FreeTypeLibraryRef = std::shared_ptr<TFreeTypeLibrary>;

// FreeType's own words for one of its errors ("invalid argument").
std::string DescribeFreeTypeError(FT_Error error);

// The error as it is, but FreeType's "out of memory" thrown as std::bad_alloc:
// a shortage is no glyph or size that fails, and a run handles it as it
// handles any other (another try with fewer jobs, or the font's one line).
FT_Error ThrowIfOutOfMemory(FT_Error error);

}  // namespace cellfont
