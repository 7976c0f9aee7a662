#pragma once

#include <array>
#include <cstddef>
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

}  // namespace cellfont
