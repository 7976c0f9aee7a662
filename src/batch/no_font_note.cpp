/*
 * Builds the message for a run that found no font to work on. It counts the folder's other font
 * files by extension, picks the most frequent one and offers it as an --include pattern. Errors
 * met while reading the folder are not reported: they end the walk, and the message rests on what
 * was counted until then.
 */
#include "batch/no_font_note.h"

#include <algorithm>
#include <array>
#include <map>
#include <string_view>
#include <system_error>

namespace cellfont {
namespace {

// The extensions of font files FreeType reads, other than the default's.
constexpr std::array<std::string_view, 11> kFontExtensions = {
    ".otf", ".ttc", ".otc", ".otb", ".pcf", ".bdf", ".pfa", ".pfb", ".woff", ".woff2", ".dfont"};

// Changes ASCII letters only, independent of the locale, so that .OTF and .otf add to one count.
std::string LowerCase(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// How many regular files of each font extension the folder holds (with
// `recursive`, its sub-folders too); unreadable entries are passed over.
std::map<std::string, int> FontFilesByExtension(const std::filesystem::path& folder,
                                                bool recursive) {
  namespace fs = std::filesystem;
  std::map<std::string, int> counts;
  const auto note = [&](const fs::directory_entry& entry) {
    std::error_code error;
    if (!entry.is_regular_file(error)) return;
    const std::string extension = LowerCase(entry.path().extension().string());
    if (std::find(kFontExtensions.begin(), kFontExtensions.end(), extension) !=
        kFontExtensions.end()) {
      ++counts[extension];
    }
  };
  std::error_code error;
  // A directory that denies access is passed over as if empty instead of ending the walk with an
  // error.
  const auto options = fs::directory_options::skip_permission_denied;
  if (recursive) {
    // A failed open or increment sets `error` rather than throwing, and the loop tests it before
    // touching the entry.
    for (fs::recursive_directory_iterator it(folder, options, error), end; !error && it != end;
         it.increment(error)) {
      note(*it);
    }
  } else {
    for (fs::directory_iterator it(folder, options, error), end; !error && it != end;
         it.increment(error)) {
      note(*it);
    }
  }
  return counts;
}

std::string Patterns(const FontSelection& selection) {
  std::string patterns;
  for (const std::string& pattern : selection.patterns) {
    patterns += (patterns.empty() ? "" : " or ") + pattern;
  }
  return patterns;
}

}  // namespace

std::string NoFontLine(const std::filesystem::path& folder, const FontSelection& selection) {
  const std::string looked = "no file matched " + Patterns(selection);
  const std::map<std::string, int> counts = FontFilesByExtension(folder, selection.recursive);
  // The map is ordered by extension and max_element keeps the first of equals, so 3 .pcf and 3
  // .otf files suggest .otf. An empty map gives end(), which must not be dereferenced.
  const auto most =
      std::max_element(counts.begin(), counts.end(),
                       [](const auto& a, const auto& b) { return a.second < b.second; });
  if (most == counts.end()) return looked + "; no other font files here either";
  const auto& [extension, count] = *most;
  return looked + "; " + std::to_string(count) + " " + extension +
         (count == 1 ? " file" : " files") + " here: --include '*" + extension + "'";
}

}  // namespace cellfont
