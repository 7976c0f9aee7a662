#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace cellfont {

// The names of an option's values, as the command line, the trace and the
// files spell them: each value beside its name, the first the default.
template <typename Value, std::size_t N>
using ValueNames = std::array<std::pair<Value, std::string_view>, N>;

// The name of `value` in `names`; the first name for a value it does not list.
template <typename Value, std::size_t N>
std::string_view NameOf(const ValueNames<Value, N>& names, Value value) {
  for (const auto& [listed, name] : names) {
    if (listed == value) return name;
  }
  return names.front().second;
}

// The value named `name` in `names`; false for any other text.
template <typename Value, std::size_t N>
[[nodiscard]] bool ValueNamed(const ValueNames<Value, N>& names, std::string_view name,
                              Value& value) {
  for (const auto& [listed, listedName] : names) {
    if (listedName == name) {
      value = listed;
      return true;
    }
  }
  return false;
}

// The names in the table's order, `between` each two and `beforeLast` before
// the last: "a, b or c" for an error naming what an option takes.
template <typename Value, std::size_t N>
std::string NamesJoined(const ValueNames<Value, N>& names, std::string_view between,
                        std::string_view beforeLast) {
  std::string joined;
  for (std::size_t at = 0; at < N; ++at) {
    if (at > 0) joined += at + 1 == N ? beforeLast : between;
    joined += names[at].second;
  }
  return joined;
}

// "a|b|c": how --help spells the values an option takes.
template <typename Value, std::size_t N>
std::string HelpChoices(const ValueNames<Value, N>& names) {
  return NamesJoined(names, "|", "|");
}

}  // namespace cellfont
