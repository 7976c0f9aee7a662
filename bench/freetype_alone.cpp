// The whole-process baseline of bench/process_bench.py: FreeType alone
// rendering what cellfont measures, as a program of its own. Every *.ttf entry
// of the folder (any letter case, in listing order) is opened with
// FT_New_Face, and each of its characters 32 to 176 is loaded and rendered at
// each pixel size (12 to 18 unless --sizes says) with cellfont's load flags
// for the hinting (auto unless --hinting says) and the rendering: antialiased,
// or with --mono by the monochrome rasteriser, as the atlas of --render mono.
//
//   freetype_alone <folder> [--sizes A-B] [--hinting auto|native|light|none] [--mono]

#include <dirent.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace {

constexpr FT_ULong kFirstCode = 32, kLastCode = 176;

// What is rendered of each font.
struct Work {
  int firstSize = 12, lastSize = 18;
  FT_Int32 loadFlags = FT_LOAD_RENDER | FT_LOAD_FORCE_AUTOHINT;
};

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
long RenderFont(FT_Library library, const std::string& path, const Work& work) {
  FT_Face raw = nullptr;
  if (FT_New_Face(library, path.c_str(), 0, &raw) != 0) return 0;
  const FaceHandle face(raw);
  long rendered = 0;
  for (int size = work.firstSize; size <= work.lastSize; ++size) {
    if (FT_Set_Pixel_Sizes(face.get(), 0, static_cast<FT_UInt>(size)) != 0) continue;
    for (FT_ULong code = kFirstCode; code <= kLastCode; ++code) {
      const FT_UInt index = FT_Get_Char_Index(face.get(), code);
      if (index != 0 && FT_Load_Glyph(face.get(), index, work.loadFlags) == 0) ++rendered;
    }
  }
  return rendered;
}

// cellfont's load flags for each hinting as --hinting names it (this program
// links FreeType alone, so it spells out what GlyphLoadFlags gives).
struct HintingName {
  std::string_view name;
  FT_Int32 flags;
};
constexpr HintingName kHintings[] = {{"auto", FT_LOAD_FORCE_AUTOHINT},
                                     {"native", FT_LOAD_DEFAULT},
                                     {"light", FT_LOAD_TARGET_LIGHT},
                                     {"none", FT_LOAD_NO_HINTING}};

bool ReadHinting(std::string_view name, FT_Int32& flags) {
  for (const HintingName& hinting : kHintings) {
    if (hinting.name != name) continue;
    flags = hinting.flags;
    return true;
  }
  return false;
}

bool ReadOptions(int argc, char** argv, Work& work) {
  FT_Int32 hinting = FT_LOAD_FORCE_AUTOHINT;
  bool mono = false;
  for (int i = 2; i < argc; ++i) {
    const std::string_view option = argv[i];
    const char* const value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (option == "--mono") {
      mono = true;
      continue;
    }
    const bool read =
        value != nullptr && ((option == "--sizes" &&
                              std::sscanf(value, "%d-%d", &work.firstSize, &work.lastSize) == 2) ||
                             (option == "--hinting" && ReadHinting(value, hinting)));
    if (!read) return false;
    ++i;
  }
  work.loadFlags = FT_LOAD_RENDER | hinting | (mono ? FT_LOAD_TARGET_MONO : 0);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Work work;
  if (argc < 2 || !ReadOptions(argc, argv, work)) {
    std::fprintf(stderr,
                 "usage: freetype_alone <folder> [--sizes A-B] "
                 "[--hinting auto|native|light|none] [--mono]\n");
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
    rendered += RenderFont(library.get(), folder + "/" + entry->d_name, work);
  }
  std::printf("%ld fonts, %ld glyphs rendered\n", fonts, rendered);
  return 0;
}
