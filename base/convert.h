// Float-to-integer conversions that are defined for every input: truncation toward zero, saturated at the
// int32 range, NaN giving 0.
#pragma once

#include <cmath>
#include <cstdint>

namespace kbz {

inline int32_t TruncateToInt32(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(value);
}

}  // namespace kbz
