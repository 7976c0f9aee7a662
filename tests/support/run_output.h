#pragma once

// Reading what a run of the program printed and wrote, for the tests that
// compare its results with FreeType's.

#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace cellfont::testing {

// The first group of each match of `line` in `text` mapped to its second.
std::map<std::string, std::string> Captures(const std::string& text, const std::regex& line);

// "<file> Best <x>,<y>: <gray>" lines: the gray count of each file with results.
std::map<std::string, int> GrayCounts(const std::string& report);

// "<file>: ... -> best size <size>; maps ..." trace lines: the chosen size of each file.
std::map<std::string, int> ChosenSizes(const std::string& trace);

// The same lines under --place fit: how far each file's glyphs were moved
// right and down ("best size 16 (glyphs moved 0,-1); maps ...").
std::map<std::string, std::pair<int, int>> PlaceShifts(const std::string& trace);

// The widths of a width file's one line (its CR LF left out), spaces after commas aside.
std::vector<int> WidthsOf(const std::string& widthFile);

}  // namespace cellfont::testing
