/*
 * Starts FreeType libraries and turns FreeType's error codes into text or, for a shortage of
 * memory, into std::bad_alloc. The texts sit in a table that the preprocessor builds from
 * FreeType's own error header.
 */
#include "imagefont/freetype_library.h"

#include <new>
#include <string>

#include "imagefont/font.h"

namespace cellfont {

namespace {

// FreeType's own words for its errors, made from its error list as its
// header describes (Debian's FreeType is built without FT_Error_String's).
struct ErrorWords {
  FT_Error code;
  const char* words;
};
#undef FTERRORS_H_
// With its include guard undefined, the header expands once more, and each of its entries becomes
// a {code, text} pair.
#define FT_ERRORDEF(e, v, s) {v, s},
#define FT_ERROR_START_LIST {
#define FT_ERROR_END_LIST }
constexpr ErrorWords kErrorWords[] =
#include FT_ERRORS_H
    ;

}  // namespace

std::string DescribeFreeTypeError(FT_Error error) {
  for (const ErrorWords& known : kErrorWords) {
    if (known.code == error) return known.words;
  }
  // A code the list lacks is still reported, by its number.
  return "FreeType error " + std::to_string(error);
}

FT_Error ThrowIfOutOfMemory(FT_Error error) {
  if (error == FT_Err_Out_Of_Memory) throw std::bad_alloc();
  return error;
}

bool TFreeTypeLibrary::Create(std::shared_ptr<TFreeTypeLibrary>& library, std::string& error) {
  FT_Library made = nullptr;
  if (const FT_Error failure = FT_Init_FreeType(&made); failure != 0) {
    error = DescribeFreeTypeError(failure);
    return false;
  }
  library = std::make_shared<TFreeTypeLibrary>(made);
  return true;
}

TFreeTypeLibrary::~TFreeTypeLibrary() { FT_Done_FreeType(library_); }

bool FreeTypeStarts(std::string& error) {
  // A trial start: the library is released again on return.
  std::shared_ptr<TFreeTypeLibrary> library;
  return TFreeTypeLibrary::Create(library, error);
}

}  // namespace cellfont
