/*
 * Builds the text and names under which a font's results are reported and stored, purely from its
 * arguments and without touching the disk. ResultStem joins a folder to what ResultStemName gives,
 * and callers append an extension to that stem. WidthLine pairs widths with the geometry's codes
 * by position, so both must keep the same order.
 */
#include "batch/result_names.h"

#include <algorithm>

#include "text/lowercase.h"
#include "text/names.h"

namespace cellfont {
namespace {

// Codes whose comma in the width line is followed by a space: the ends of the groups.
constexpr int kGroupEnds[] = {47, 57, 64, 90, 96, 122};

}  // namespace

std::string ReportLine(const std::string& file, int bestMaxInkX, int bestMaxInkY,
                       int bestGrayCount) {
  return PrintableName(file) + " Best " + std::to_string(bestMaxInkX) + "," +
         std::to_string(bestMaxInkY) + ": " + std::to_string(bestGrayCount);
}

// The last slash itself goes to neither part: "a/b/Foo.ttf" gives "a/b" and "Foo.ttf".
ListedPath SplitListedPath(std::string_view file) {
  const size_t slash = file.rfind('/');
  if (slash == std::string_view::npos) return {"", std::string(file)};
  return {std::string(file.substr(0, slash)), std::string(file.substr(slash + 1))};
}

std::string BaseName(const std::string& file) {
  static constexpr std::string_view kExtension = ".ttf";
  const std::string lowered = LowerCaseUtf8(file);
  std::string base;
  size_t from = 0;
  // The search runs over the lowered name, not over what is built, so an extension formed by a
  // removal stays: ".t.ttftf" gives ".ttf".
  for (size_t found; (found = lowered.find(kExtension, from)) != std::string::npos;
       from = found + kExtension.size()) {
    base.append(lowered, from, found - from);
  }
  base.append(lowered, from);
  return base;
}

std::string ResultStemName(int bestGrayCount, const std::string& baseName) {
  return std::to_string(bestGrayCount) + "_" + baseName;
}

std::string ResultStem(const std::filesystem::path& folder, int bestGrayCount,
                       const std::string& baseName) {
  return (folder / ResultStemName(bestGrayCount, baseName)).string();
}

std::string WidthLine(const std::vector<int>& widths, const Geometry& geometry) {
  std::string line;
  for (size_t index = 0; index < widths.size(); ++index) {
    // The separator is chosen by the code before it, so no comma trails. Widths 3, 5, 6 for codes
    // 47, 48, 49 give "3, 5,6".
    if (index > 0) {
      const int previous = geometry.codes[index - 1];
      line += ",";
      if (std::find(std::begin(kGroupEnds), std::end(kGroupEnds), previous) !=
          std::end(kGroupEnds)) {
        line += " ";
      }
    }
    line += std::to_string(widths[index]);
  }
  return line;
}

}  // namespace cellfont
