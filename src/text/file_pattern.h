#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cellfont {

// The pattern file names are taken by when none is given: it takes exactly
// the names HasTtfExtension takes.
inline constexpr std::string_view kDefaultFontPattern = "*.ttf";

// Whether a bare file name matches a shell pattern (* ? [...] and \ escapes),
// ASCII letter case aside; * and ? match a leading dot too.
bool MatchesFilePattern(std::string_view name, const std::string& pattern);

// Whether it matches any of the patterns.
bool MatchesAnyFilePattern(std::string_view name, const std::vector<std::string>& patterns);

// Whether a pattern can take file names: false, with the reason in `error`,
// when it is empty or holds a slash (it is matched against names, not paths).
[[nodiscard]] bool CheckFilePattern(std::string_view pattern, std::string& error);

}  // namespace cellfont
