#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SIZES_H

#include <memory>
#include <string>
#include <variant>

#include "canvas/shared_library.h"

namespace cellfont {

// The FreeType functions the program calls, found in the shared library when
// a run first reads a font instead of when the program starts: a run that
// reads none maps neither FreeType nor the image and compression libraries it
// brings. Each is typed from FreeType's own header, so a call is checked as a
// direct one is.
class FreeTypeCalls {
 public:
  // FreeType 2 as the system installs it, or why it cannot be had (one line).
  static std::variant<std::shared_ptr<const FreeTypeCalls>, std::string> Load();

  decltype(&::FT_Init_FreeType) FT_Init_FreeType = nullptr;
  decltype(&::FT_Done_FreeType) FT_Done_FreeType = nullptr;
  decltype(&::FT_New_Memory_Face) FT_New_Memory_Face = nullptr;
  decltype(&::FT_Done_Face) FT_Done_Face = nullptr;
  decltype(&::FT_New_Size) FT_New_Size = nullptr;
  decltype(&::FT_Done_Size) FT_Done_Size = nullptr;
  decltype(&::FT_Activate_Size) FT_Activate_Size = nullptr;
  decltype(&::FT_Set_Pixel_Sizes) FT_Set_Pixel_Sizes = nullptr;
  decltype(&::FT_Get_Char_Index) FT_Get_Char_Index = nullptr;
  decltype(&::FT_Load_Glyph) FT_Load_Glyph = nullptr;
  decltype(&::FT_Render_Glyph) FT_Render_Glyph = nullptr;
  decltype(&::FT_Outline_Translate) FT_Outline_Translate = nullptr;
  decltype(&::FT_Outline_Render) FT_Outline_Render = nullptr;

 private:
  explicit FreeTypeCalls(SharedLibrary library) : library_(std::move(library)) {}
  SharedLibrary library_;  // where the calls live
};

// Whether FreeType can be loaded; when not, `whyNot` tells why.
bool FreeTypeLoads(std::string& whyNot);

// The file FreeType is loaded from: its Debian name, found as the loader
// finds the libraries a program links.
inline constexpr char kFreeTypeFile[] = "libfreetype.so.6";

}  // namespace cellfont
