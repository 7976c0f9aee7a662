#pragma once

#include <filesystem>
#include <string>

#include "batch/font_result.h"

namespace cellfont {

// "<file> Best <x>,<y>: <gray>", the file name printable (PrintableName).
std::string ReportLine(const std::string& file, int bestMaxInkX, int bestMaxInkY,
                       int bestGrayCount);

// The file name lower-cased, with every ".ttf" removed.
std::string BaseName(const std::string& file);

// "<folder>/<gray>_<base>": the result files' path without extension.
std::string ResultStem(const std::filesystem::path& folder, int bestGrayCount,
                       const std::string& baseName);

// The widths of codes 32 to 176, comma-separated, a space after the commas
// of codes 47, 57, 64, 90, 96 and 122; no line end.
std::string WidthLine(const WidthTable& widths);

}  // namespace cellfont
