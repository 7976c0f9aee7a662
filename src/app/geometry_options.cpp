/*
 * Turns the raw text of the geometry options into a checked Geometry, or into a one-line error
 * that names the option. GeometryFromOptions starts from the default, lets one reader per given
 * option overwrite its part, then derives the sizes and the fringe limit that were not given, and
 * last checks the atlas size. The derived values depend on the cell and the characters, so they
 * must come after the readers. ReadCharsValue and AdvanceFromOptions can also be called on their
 * own, for values that do not belong to the measurement.
 */
#include "app/geometry_options.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <utility>

#include "app/rendering_options.h"
#include "text/char_file.h"
#include "text/char_list.h"
#include "text/value_names.h"

namespace cellfont {
namespace {

constexpr int kMinCellSide = 4;
constexpr int kMaxCellSide = 64;
constexpr int kMaxSize = 255;
constexpr int kMaxColumns = 256;
// The default geometry's figures, from which the fringe limit of any other is scaled.
constexpr long long kDefaultFringe = 500;
constexpr long long kDefaultMeasuredPixels = 16LL * 16 * 145;

// A whole number from `min` to `max`, all of `text`.
std::optional<int> WholeNumber(std::string_view text, int min, int max) {
  int value = 0;
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Parsing must use up the whole text, so "12px" fails at the p, and a number too large for int
  // fails as out of range. from_chars skips no blanks and takes no plus sign, so " 12" and "+12"
  // fail too.
  if (text.empty() || failure != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  if (value < min || value > max) return std::nullopt;
  return value;
}

std::string Range(int min, int max) {
  return "a whole number from " + std::to_string(min) + " to " + std::to_string(max);
}

std::string OptionError(const std::string& option, const std::string& value,
                        const std::string& why) {
  return option + " " + value + ": " + why;
}

// "WxH", each side 4 to 64.
[[nodiscard]] bool ReadCell(const std::string& text, Geometry& geometry, std::string& error) {
  // Split at the first x: "8x16" gives 8 and 16, while "8x16x2" leaves "16x2" for the height and
  // fails. Without an x the height is empty, so a lone "8" is refused.
  const size_t x = text.find_first_of("xX");
  const auto width = WholeNumber(std::string_view(text).substr(0, x), kMinCellSide, kMaxCellSide);
  const auto height = x == std::string::npos ? std::nullopt
                                             : WholeNumber(std::string_view(text).substr(x + 1),
                                                           kMinCellSide, kMaxCellSide);
  if (!width || !height) {
    error = OptionError(
        "--cell", text,
        "not a width and a height like 8x16, each " + Range(kMinCellSide, kMaxCellSide));
    return false;
  }
  geometry.cellWidth = *width;
  geometry.cellHeight = *height;
  return true;
}

// "A-B" or "N", 1 ≤ A ≤ B ≤ 255.
[[nodiscard]] bool ReadSizes(const std::string& text, Geometry& geometry, std::string& error) {
  // Without a dash both ends are the same number, so "14" gives the single size 14 and "10-12"
  // gives 10, 11 and 12. A leading dash leaves the first number empty, which is refused, so "-5"
  // is not read as a negative size.
  const size_t dash = text.find('-');
  const auto first = WholeNumber(std::string_view(text).substr(0, dash), 1, kMaxSize);
  const auto last = dash == std::string::npos
                        ? first
                        : WholeNumber(std::string_view(text).substr(dash + 1), 1, kMaxSize);
  if (!first || !last || *last < *first) {
    error =
        OptionError("--sizes", text,
                    "not a pixel size N or a range A-B with A <= B, each " + Range(1, kMaxSize));
    return false;
  }
  geometry.sizes.clear();
  for (int size = *first; size <= *last; ++size) geometry.sizes.push_back(size);
  return true;
}

// "LIST" or "@FILE"; every character gets its cell.
[[nodiscard]] bool ReadChars(const std::string& text, Geometry& geometry, std::string& error) {
  // Read into a list of its own, so that a failure leaves the geometry's codes untouched.
  std::vector<int> codes;
  if (!ReadCharsValue("--chars", text, codes, error)) return false;
  geometry.codes = std::move(codes);
  geometry.cellCount = geometry.codeCount();
  return true;
}

[[nodiscard]] bool ReadColumns(const std::string& text, Geometry& geometry, std::string& error) {
  const auto columns = WholeNumber(text, 1, kMaxColumns);
  if (!columns) {
    error = OptionError("--columns", text, "not " + Range(1, kMaxColumns));
    return false;
  }
  geometry.columns = *columns;
  return true;
}

[[nodiscard]] bool ReadMaxFringe(const std::string& text, Geometry& geometry, std::string& error) {
  const auto limit = WholeNumber(text, 1, std::numeric_limits<int>::max());
  if (!limit) {
    error = OptionError("--max-fringe", text, "not a whole number of at least 1");
    return false;
  }
  geometry.maxFringe = *limit;
  return true;
}

// One of the names `values` gives, or an error listing them.
template <typename Value, size_t N>
[[nodiscard]] bool ReadNamed(const char* option, const std::string& text,
                             const ValueNames<Value, N>& values, Value& value, std::string& error) {
  if (ValueNamed(values, text, value)) return true;
  error = OptionError(option, text, "not " + NamesJoined(values, " or ", " or "));
  return false;
}

// ⌊3H/4⌋ to ⌊9H/8⌋: 12 to 18 for the default cell's height 16.
std::vector<int> SizesForCellHeight(int height) {
  std::vector<int> sizes;
  // Integer division does the rounding down: height 20 gives 15 to 22, since 9 * 20 / 8 is 22.5.
  // From the smallest cell height allowed, 4, the range is 3 to 4, so it is not empty for any
  // height --cell accepts.
  for (int size = std::max(1, 3 * height / 4); size <= 9 * height / 8; ++size) {
    sizes.push_back(size);
  }
  return sizes;
}

// The same share of the measured pixels as 500 is of the default's, rounded
// to the nearest whole number, halves up, and at least 1.
int ScaledMaxFringe(const Geometry& geometry) {
  // Needs long long: a 64x64 cell with 2000 codes already gives 4,096,000,000, beyond a 32-bit
  // int.
  const long long pixels =
      1LL * geometry.cellWidth * geometry.cellHeight * geometry.codeCount() * kDefaultFringe;
  // Adding half the divisor before dividing rounds to nearest, with both sides doubled to stay in
  // whole numbers. An 8x16 cell with 145 codes has half the default's pixels: (18,560,000 +
  // 37,120) / 74,240 gives 250. A 4x4 cell with one code gives 0, which the clamp below raises to
  // 1.
  const long long rounded = (2 * pixels + kDefaultMeasuredPixels) / (2 * kDefaultMeasuredPixels);
  return static_cast<int>(std::clamp<long long>(rounded, 1, std::numeric_limits<int>::max()));
}

bool IsDefaultCellAndChars(const Geometry& geometry) {
  // Columns and sizes are left out, as the scaled limit depends on neither; changing only those
  // keeps the default limit.
  const Geometry standard = Geometry::Default();
  return geometry.cellWidth == standard.cellWidth && geometry.cellHeight == standard.cellHeight &&
         geometry.codes == standard.codes;
}

[[nodiscard]] bool FitsAtlasLimit(const Geometry& geometry, std::string& error) {
  // Both sides are inclusive: exactly kMaxAtlasSide pixels still passes.
  if (geometry.atlasWidth() <= kMaxAtlasSide && geometry.atlasHeight() <= kMaxAtlasSide) {
    return true;
  }
  error = "the atlas would be " + std::to_string(geometry.atlasWidth()) + "x" +
          std::to_string(geometry.atlasHeight()) + " pixels, larger than " +
          std::to_string(kMaxAtlasSide) + " on a side; use fewer --chars, a smaller --cell, or " +
          "--columns to reshape it";
  return false;
}

}  // namespace

std::string_view SelectionName(SizeSelection selection) {
  return NameOf(kSelectionNames, selection);
}

std::string_view AdvanceRuleName(AdvanceRule advance) { return NameOf(kAdvanceRuleNames, advance); }

bool AdvanceFromOptions(const GeometryOptions& options, AdvanceRule& advance, std::string& error) {
  // Set first, so that a missing option succeeds with ink and without touching the error.
  advance = AdvanceRule::kInk;
  return !options.advance ||
         ReadNamed("--advance", *options.advance, kAdvanceRuleNames, advance, error);
}

bool ReadCharsValue(const std::string& option, const std::string& text, std::vector<int>& codes,
                    std::string& error) {
  // Parsing failures end with codes empty and the reason in `why`, so the single check at the end
  // reports them, whether they came from a list or a file. A partly parsed list is cleared for
  // that reason. An unreadable file returns earlier because its message has a different wording.
  std::string why;
  if (text.starts_with('@')) {
    std::string content;
    if (!ReadCharFile(text.substr(1), content, why)) {
      error = OptionError(option, text, "cannot read it: " + why);
      return false;
    }
    if (!CharsOfText(content, codes, why)) {
      codes.clear();
    } else if (codes.empty()) {
      why = "it holds no character from 32 to 65535";
    }
  } else if (!ParseCharList(text, codes, why)) {
    codes.clear();
  }
  if (codes.empty()) {
    error = OptionError(option, text, why);
    return false;
  }
  return true;
}

bool GeometryFromOptions(const GeometryOptions& options, Geometry& made, std::string& error) {
  // Built in a local copy, so the caller's geometry changes only when everything succeeded.
  Geometry geometry = Geometry::Default();
  // The chain stops at the first option that fails, so the error is about that one and the later
  // options are not read.
  const bool read = (!options.cell || ReadCell(*options.cell, geometry, error)) &&
                    (!options.chars || ReadChars(*options.chars, geometry, error)) &&
                    (!options.columns || ReadColumns(*options.columns, geometry, error)) &&
                    (!options.sizes || ReadSizes(*options.sizes, geometry, error)) &&
                    (!options.maxFringe || ReadMaxFringe(*options.maxFringe, geometry, error)) &&
                    ReadRenderingOptions(options.hinting, options.render, geometry, error) &&
                    (!options.selection || ReadNamed("--select", *options.selection,
                                                     kSelectionNames, geometry.selection, error)) &&
                    (!options.place ||
                     ReadNamed("--place", *options.place, kPlaceRuleNames, geometry.place, error));
  if (!read) return false;
  // For the default cell's height the rule gives the default sizes.
  if (!options.sizes && options.cell) geometry.sizes = SizesForCellHeight(geometry.cellHeight);
  // A limit typed by the user is kept as it is, even for another cell or character list.
  if (!options.maxFringe && !IsDefaultCellAndChars(geometry)) {
    geometry.maxFringe = ScaledMaxFringe(geometry);
  }
  // Checked last, when the cell, characters and columns that shape the atlas are settled; no
  // single reader could judge their combination.
  if (!FitsAtlasLimit(geometry, error)) return false;
  made = std::move(geometry);
  return true;
}

}  // namespace cellfont
