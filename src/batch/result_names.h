#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "batch/geometry.h"

namespace cellfont {

// "<file> Best <x>,<y>: <gray>", the file name printable (PrintableName).
std::string ReportLine(const std::string& file, int bestMaxInkX, int bestMaxInkY,
                       int bestGrayCount);

// A listed font's path below the fonts folder, split at its last slash.
struct ListedPath {
  std::string folder;  // "sub/dir"; empty for a font at the top
  std::string name;    // "Foo.ttf"
};
ListedPath SplitListedPath(std::string_view file);

// The file name lower-cased, with every ".ttf" removed. Other extensions
// stay: "Foo.otf" gives "foo.otf", so it never meets the results of "Foo.ttf".
std::string BaseName(const std::string& file);

// "<gray>_<base>": the result files' name without extension.
std::string ResultStemName(int bestGrayCount, const std::string& baseName);

// "<folder>/<gray>_<base>": the result files' path without extension.
std::string ResultStem(const std::filesystem::path& folder, int bestGrayCount,
                       const std::string& baseName);

// The widths of the measured characters in the geometry's order,
// comma-separated; the comma after the codes 47, 57, 64, 90, 96 and 122 is
// followed by a space, which groups punctuation, digits, capitals and small
// letters. No line end.
std::string WidthLine(const std::vector<int>& widths, const Geometry& geometry);

}  // namespace cellfont
