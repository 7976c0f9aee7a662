/*
 * Compares a value with inclusive limits and words the refusal. `error` is left alone when the
 * value fits, so checks can be chained on one string.
 */
#include "export/field_range.h"

namespace cellfont {

bool FieldFits(long long value, long long low, long long high, std::string_view what,
               std::string_view format, std::string& error) {
  if (value >= low && value <= high) return true;
  error = std::string(what) + " is " + std::to_string(value) + ", outside the " +
          std::to_string(low) + ".." + std::to_string(high) + " " + std::string(format) + " holds";
  return false;
}

}  // namespace cellfont
