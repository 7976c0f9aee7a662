#include "text/file_pattern.h"

#include <fnmatch.h>

#include <algorithm>

namespace cellfont {

bool MatchesFilePattern(std::string_view name, const std::string& pattern) {
  // The program runs in the C locale, where FNM_CASEFOLD folds ASCII letters
  // only and every other byte stands for itself, as in HasTtfExtension.
  return fnmatch(pattern.c_str(), std::string(name).c_str(), FNM_CASEFOLD) == 0;
}

bool MatchesAnyFilePattern(std::string_view name, const std::vector<std::string>& patterns) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [&](const std::string& pattern) { return MatchesFilePattern(name, pattern); });
}

bool CheckFilePattern(std::string_view pattern, std::string& error) {
  if (pattern.empty()) {
    error = "an empty pattern takes no file";
    return false;
  }
  if (pattern.find('/') != std::string_view::npos) {
    error = "a pattern is matched against file names, which hold no slash";
    return false;
  }
  return true;
}

}  // namespace cellfont
