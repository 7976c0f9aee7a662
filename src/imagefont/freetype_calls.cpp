/*
 * Opens the FreeType shared library and fills a table of function pointers from it by name,
 * handing back either the complete table or a one-line reason as text.
 */
#include "imagefont/freetype_calls.h"

#include <type_traits>

namespace cellfont {

std::variant<std::shared_ptr<const FreeTypeCalls>, std::string> FreeTypeCalls::Load() {
  auto opened = SharedLibrary::Open(kFreeTypeFile);
  if (std::string* why = std::get_if<std::string>(&opened)) return std::move(*why);
  // Not make_shared: the constructor is private.
  std::shared_ptr<FreeTypeCalls> calls(new FreeTypeCalls(std::get<SharedLibrary>(opened)));
  const SharedLibrary& library = calls->library_;
  std::string missing;  // the first function the library lacks
  // Sets the call of FreeType's function `name` to that function.
  const auto find = [&](const char* name, auto& call) {
    // `call` is a reference to the member, so the reference is stripped to leave the pointer type
    // that Find is asked for.
    call = library.Find<std::remove_reference_t<decltype(call)>>(name);
    if (call == nullptr && missing.empty()) missing = name;
  };
// One token gives both the looked-up string and the member it fills, so the two cannot differ.
#define CELLFONT_FIND(name) find(#name, calls->name)
  CELLFONT_FIND(FT_Init_FreeType);
  CELLFONT_FIND(FT_Done_FreeType);
  CELLFONT_FIND(FT_New_Memory_Face);
  CELLFONT_FIND(FT_Done_Face);
  CELLFONT_FIND(FT_New_Size);
  CELLFONT_FIND(FT_Done_Size);
  CELLFONT_FIND(FT_Activate_Size);
  CELLFONT_FIND(FT_Set_Pixel_Sizes);
  CELLFONT_FIND(FT_Get_Char_Index);
  CELLFONT_FIND(FT_Load_Glyph);
  CELLFONT_FIND(FT_Render_Glyph);
  CELLFONT_FIND(FT_Outline_Translate);
  CELLFONT_FIND(FT_Outline_Render);
#undef CELLFONT_FIND
  // A single absent function fails the whole load, so callers of a returned table need no null
  // checks.
  if (!missing.empty()) return std::string(kFreeTypeFile) + " has no " + missing;
  return calls;
}

bool FreeTypeLoads(std::string& whyNot) {
  // Load caches nothing: this table is dropped on return, and a later Load does the lookups again.
  auto loaded = FreeTypeCalls::Load();
  if (const std::string* problem = std::get_if<std::string>(&loaded)) {
    whyNot = *problem;
    return false;
  }
  return true;
}

}  // namespace cellfont
