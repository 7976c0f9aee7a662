// The whole-process baseline of bench/process_bench.py: FreeType alone
// rendering what cellfont measures, as a program of its own. Every *.ttf entry
// of the folder (any letter case, in listing order) is opened with
// FT_New_Face, and each of its characters 32 to 176 is loaded and rendered at
// each pixel size 12 to 18 with cellfont's load flags.
//
//   freetype_alone <folder>

#include <dirent.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace {

constexpr int kFirstSize = 12, kLastSize = 18;
constexpr FT_ULong kFirstCode = 32, kLastCode = 176;
constexpr FT_Int32 kLoadFlags = FT_LOAD_RENDER | FT_LOAD_FORCE_AUTOHINT;

struct FolderCloser {
  void operator()(DIR* folder) const { closedir(folder); }
};
struct LibraryCloser {
  void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceCloser {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using FaceHandle = std::unique_ptr<FT_FaceRec_, FaceCloser>;

bool IsFontFileName(std::string_view name) {
  if (name.size() < 5) return false;
  const std::string_view tail = name.substr(name.size() - 4);
  return tail[0] == '.' && (tail[1] | 0x20) == 't' && (tail[2] | 0x20) == 't' &&
         (tail[3] | 0x20) == 'f';
}

// Renders every measured glyph of one font; the glyphs rendered.
long RenderFont(FT_Library library, const std::string& path) {
  FT_Face raw = nullptr;
  if (FT_New_Face(library, path.c_str(), 0, &raw) != 0) return 0;
  const FaceHandle face(raw);
  long rendered = 0;
  for (int size = kFirstSize; size <= kLastSize; ++size) {
    if (FT_Set_Pixel_Sizes(face.get(), 0, static_cast<FT_UInt>(size)) != 0) continue;
    for (FT_ULong code = kFirstCode; code <= kLastCode; ++code) {
      const FT_UInt index = FT_Get_Char_Index(face.get(), code);
      if (index != 0 && FT_Load_Glyph(face.get(), index, kLoadFlags) == 0) ++rendered;
    }
  }
  return rendered;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: freetype_alone <folder>\n");
    return 2;
  }
  FT_Library raw = nullptr;
  if (FT_Init_FreeType(&raw) != 0) {
    std::fprintf(stderr, "freetype_alone: FreeType cannot start\n");
    return 1;
  }
  const std::unique_ptr<FT_LibraryRec_, LibraryCloser> library(raw);
  const std::string folder = argv[1];
  const std::unique_ptr<DIR, FolderCloser> listing(opendir(folder.c_str()));
  if (!listing) {
    std::fprintf(stderr, "freetype_alone: cannot list %s\n", folder.c_str());
    return 1;
  }
  long fonts = 0, rendered = 0;
  while (const dirent* entry = readdir(listing.get())) {
    if (!IsFontFileName(entry->d_name)) continue;
    ++fonts;
    rendered += RenderFont(library.get(), folder + "/" + entry->d_name);
  }
  std::printf("%ld fonts, %ld glyphs rendered\n", fonts, rendered);
  return 0;
}
