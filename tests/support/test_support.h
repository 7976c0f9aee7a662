#pragma once

#include <filesystem>
#include <set>
#include <string>

namespace cellfont::testing {

// Fonts from Debian's packages that the tests use (installed by scripts/install-deps.sh).
inline const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const char* kProggyTiny = "/usr/share/fonts/truetype/proggy/ProggyTiny.ttf";
inline const char* kTerminus = "/usr/share/fonts/truetype/terminus/TerminusTTF-4.46.0.ttf";
inline const char* kMisakiGothic = "/usr/share/fonts/truetype/misaki/misaki_gothic.ttf";
// Pixel and bitmap fonts, each with the sizes its makers drew it at.
inline const char* kTerminusOtb = "/usr/share/fonts/opentype/terminus/terminus-normal.otb";
inline const char* kSpleen8x16 = "/usr/share/fonts/opentype/spleen/spleen-8x16.otf";
inline const char* kSpleen6x12 = "/usr/share/fonts/opentype/spleen/spleen-6x12.otf";
inline const char* kUnifontSample = "/usr/share/fonts/truetype/unifont/unifont_sample.ttf";
inline const char* kAtariSmall = "/usr/share/fonts/truetype/fonts-atarismall/AtariSmall.ttf";

std::filesystem::path FixturePath(const std::string& name);
std::filesystem::path GoldenPath(const std::string& name);
// The built program.
std::filesystem::path ProgramPath();
std::string ReadFile(const std::filesystem::path& path);
// The names in a folder.
std::set<std::string> FolderEntries(const std::filesystem::path& folder);

// A fresh folder, removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace cellfont::testing
