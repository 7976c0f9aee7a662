// GCC with AddressSanitizer takes members inside std::regex for uninitialised
// (GCC bug 105616); the build without sanitizers keeps the warning.
#if defined(__SANITIZE_ADDRESS__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "support/run_output.h"

#include <sstream>

namespace cellfont::testing {

std::map<std::string, std::string> Captures(const std::string& text, const std::regex& line) {
  std::map<std::string, std::string> found;
  // A default-constructed iterator marks the end of the matches.
  for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator();
       ++it) {
    // Assigning by key means that a file matched twice keeps its later value.
    found[(*it)[1]] = (*it)[2];
  }
  return found;
}

std::map<std::string, int> GrayCounts(const std::string& report) {
  std::map<std::string, int> counts;
  // The temporary regex is gone once the map is made, but the map holds copies of the text. "a.ttf
  // Best 3,4: 17" gives 17 for "a.ttf"; a name with spaces is keyed by the part after its last
  // space.
  for (const auto& [file, gray] :
       Captures(report, std::regex(R"((\S+) Best \d+,\d+: (\d+)\r\n)"))) {
    counts[file] = std::stoi(gray);
  }
  return counts;
}

std::map<std::string, int> ChosenSizes(const std::string& trace) {
  std::map<std::string, int> sizes;
  // The moved part is optional, so lines with and without it both count.
  for (const auto& [file, size] :
       Captures(trace, std::regex(R"((\S+): .* -> best size (\d+)(?: \(glyphs moved )"
                                  R"([-+]?\d+,[-+]?\d+\))?; maps \d+/\d+\r\n)"))) {
    sizes[file] = std::stoi(size);
  }
  return sizes;
}

std::map<std::string, std::pair<int, int>> PlaceShifts(const std::string& trace) {
  std::map<std::string, std::pair<int, int>> shifts;
  // Here the moved part is required, so a file whose line lacks it gets no entry. The regex is a
  // named object because the iterator keeps a pointer to it.
  const std::regex line(R"((\S+): .* -> best size \d+ \(glyphs moved ([-+]?\d+),([-+]?\d+)\); )");
  for (std::sregex_iterator it(trace.begin(), trace.end(), line), end; it != end; ++it) {
    shifts[(*it)[1]] = {std::stoi((*it)[2]), std::stoi((*it)[3])};
  }
  return shifts;
}

std::vector<int> WidthsOf(const std::string& widthFile) {
  std::vector<int> widths;
  // Cuts the two bytes of CR LF: "5, 6,7" before them gives 5, 6 and 7.
  std::istringstream fields(widthFile.substr(0, widthFile.size() - 2));
  for (std::string field; std::getline(fields, field, ',');) {
    if (field.starts_with(' ')) field.erase(0, 1);
    widths.push_back(std::stoi(field));
  }
  return widths;
}

}  // namespace cellfont::testing
