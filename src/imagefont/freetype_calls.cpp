#include "imagefont/freetype_calls.h"

#include <dlfcn.h>

namespace cellfont {

namespace {

// FreeType stays mapped once loaded (RTLD_NODELETE): the check before a run
// and each job's library load it in turn, and nothing is gained by unmapping.
void CloseLibrary(void* handle) { dlclose(handle); }

std::string LoaderError() {
  const char* const error = dlerror();
  return error != nullptr ? error : "unknown error";
}

// Sets `call` to the function named `name`; false when the library has none.
template <typename Function>
bool Find(void* handle, const char* name, Function& call) {
  call = reinterpret_cast<Function>(dlsym(handle, name));
  return call != nullptr;
}

}  // namespace

std::variant<std::shared_ptr<const FreeTypeCalls>, std::string> FreeTypeCalls::Load() {
  void* const raw = dlopen(kFreeTypeFile, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (raw == nullptr) return LoaderError();
  auto calls = std::make_shared<FreeTypeCalls>();
  calls->handle_ = std::shared_ptr<void>(raw, &CloseLibrary);
#define CELLFONT_FIND(name) Find(raw, #name, calls->name)
  const bool found = CELLFONT_FIND(FT_Init_FreeType) && CELLFONT_FIND(FT_Done_FreeType) &&
                     CELLFONT_FIND(FT_New_Memory_Face) && CELLFONT_FIND(FT_Done_Face) &&
                     CELLFONT_FIND(FT_New_Size) && CELLFONT_FIND(FT_Done_Size) &&
                     CELLFONT_FIND(FT_Activate_Size) && CELLFONT_FIND(FT_Set_Pixel_Sizes) &&
                     CELLFONT_FIND(FT_Get_Char_Index) && CELLFONT_FIND(FT_Load_Glyph) &&
                     CELLFONT_FIND(FT_Render_Glyph) && CELLFONT_FIND(FT_Outline_Translate) &&
                     CELLFONT_FIND(FT_Outline_Render);
#undef CELLFONT_FIND
  if (!found) return std::string(kFreeTypeFile) + " lacks a function: " + LoaderError();
  return calls;
}

bool FreeTypeLoads(std::string& whyNot) {
  auto loaded = FreeTypeCalls::Load();
  if (const std::string* problem = std::get_if<std::string>(&loaded)) {
    whyNot = *problem;
    return false;
  }
  return true;
}

}  // namespace cellfont
