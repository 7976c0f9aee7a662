/*
 * Answers questions about a measured font from its per-character vectors, which run parallel to
 * the geometry's codes, so an index into one serves for the other.
 */
#include "batch/font_result.h"

#include <algorithm>

#include "text/names.h"

namespace cellfont {

int FontResult::WidthOf(const Geometry& geometry, int code) const {
  const int index = geometry.IndexOf(code);
  // widths starts out empty, so an index valid in the geometry can still lie past its end.
  return index >= 0 && index < static_cast<int>(widths.size()) ? widths[index] : 0;
}

int FontResult::MappedCount() const {
  return static_cast<int>(std::count(maps.begin(), maps.end(), true));
}

namespace {

// Whether the font maps every measured code that `counts` picks.
template <typename Predicate>
bool MapsEvery(const FontResult& result, const Geometry& geometry, Predicate counts) {
  for (size_t index = 0; index < geometry.codes.size(); ++index) {
    // Codes beyond the end of maps count as unmapped. With codes 65 and 233 and only 65 mapped,
    // MapsPrintableAscii is true, as 233 is not picked; with no code picked at all the answer is
    // true as well.
    const bool mapped = index < result.maps.size() && result.maps[index];
    if (counts(geometry.codes[index]) && !mapped) return false;
  }
  return true;
}

constexpr int kFirstAscii = 32;
constexpr int kLastAscii = 126;

}  // namespace

bool FontResult::MapsEveryPrintable(const Geometry& geometry) const {
  return MapsEvery(*this, geometry,
                   [](int code) { return !IsControlCharacter(static_cast<char32_t>(code)); });
}

bool FontResult::MapsPrintableAscii(const Geometry& geometry) const {
  return MapsEvery(*this, geometry,
                   [](int code) { return code >= kFirstAscii && code <= kLastAscii; });
}

}  // namespace cellfont
