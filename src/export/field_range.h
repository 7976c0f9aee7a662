#pragma once

#include <string>
#include <string_view>

namespace cellfont {

// Whether `value` fits a field of `format` that holds `low` to `high`. When it
// does not, `error` says so in one line that names the field: "U+0020's
// advance is 53248, outside the -32768..32767 a binary BMFont holds".
[[nodiscard]] bool FieldFits(long long value, long long low, long long high, std::string_view what,
                             std::string_view format, std::string& error);

}  // namespace cellfont
