#include "imagefont/freetype_library.h"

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
  return "FreeType error " + std::to_string(error);
}

std::shared_ptr<TFreeTypeLibrary> TFreeTypeLibrary::Create() {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return nullptr;
  return std::make_shared<TFreeTypeLibrary>(library);
}

TFreeTypeLibrary::~TFreeTypeLibrary() { FT_Done_FreeType(library_); }

bool FreeTypeStarts(std::string& error) {
  FT_Library library = nullptr;
  if (const FT_Error failure = FT_Init_FreeType(&library); failure != 0) {
    error = DescribeFreeTypeError(failure);
    return false;
  }
  FT_Done_FreeType(library);
  return true;
}

}  // namespace cellfont
