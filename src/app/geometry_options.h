#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/geometry.h"
#include "export/advance_rule.h"
#include "text/value_names.h"

namespace cellfont {

// The geometry options as given on the command line, unread: those of the
// measurement and --advance, how the exports set the measured cells.
struct GeometryOptions {
  std::optional<std::string> cell{};       // --cell WxH
  std::optional<std::string> sizes{};      // --sizes A-B or N
  std::optional<std::string> chars{};      // --chars LIST or @FILE
  std::optional<std::string> columns{};    // --columns N
  std::optional<std::string> maxFringe{};  // --max-fringe N
  std::optional<std::string> hinting{};    // --hinting NAME[,NAME...]
  std::optional<std::string> render{};     // --render MODE
  std::optional<std::string> selection{};  // --select specified|crispest
  std::optional<std::string> advance{};    // --advance ink|cell|font
  std::optional<std::string> place{};      // --place font|fit
};

// The names --select, --advance and --place give their values, the default first.
inline constexpr ValueNames<SizeSelection, 2> kSelectionNames = {
    {{SizeSelection::kSpecified, "specified"}, {SizeSelection::kCrispest, "crispest"}}};
inline constexpr ValueNames<AdvanceRule, 3> kAdvanceRuleNames = {
    {{AdvanceRule::kInk, "ink"}, {AdvanceRule::kCell, "cell"}, {AdvanceRule::kFont, "font"}}};
inline constexpr ValueNames<PlaceRule, 2> kPlaceRuleNames = {
    {{PlaceRule::kFont, "font"}, {PlaceRule::kFit, "fit"}}};

// The names --select and --advance give their values.
std::string_view SelectionName(SizeSelection selection);
std::string_view AdvanceRuleName(AdvanceRule advance);

// The largest atlas side the options may ask for, in pixels.
constexpr int kMaxAtlasSide = 4096;

// The geometry the options ask for, the default for what they leave out: the
// sizes from ⌊3H/4⌋ to ⌊9H/8⌋ for a cell of height H other than 16 × 16, and
// the fringe limit as the same share of the measured pixels as 500 is of the
// default's. False, with a one-line error naming the option, when a value is
// out of range, malformed or unreadable, or the atlas would be too large.
[[nodiscard]] bool GeometryFromOptions(const GeometryOptions& options, Geometry& geometry,
                                       std::string& error);

// The advance --advance asks for, ink when it is not given. False, with a
// one-line error naming the option, when it names no rule.
[[nodiscard]] bool AdvanceFromOptions(const GeometryOptions& options, AdvanceRule& advance,
                                      std::string& error);

// The codes of a character option's value (--chars, --require-chars): a list
// of codes and ranges, or "@FILE" for every character of a UTF-8 text file.
// False with a one-line error naming `option` when it gives none.
[[nodiscard]] bool ReadCharsValue(const std::string& option, const std::string& text,
                                  std::vector<int>& codes, std::string& error);

}  // namespace cellfont
