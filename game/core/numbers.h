#pragma once
// The one conversion of outside numbers to int: truncate toward zero, clamp
// into the 64-bit range before converting (a converted out-of-range double is
// undefined behaviour), NaN as 0. JSON readers, catalogues and maps use it.
#include <cmath>
#include <cstdint>
#include <limits>

namespace vorthune {

inline int64_t truncateToInt(double d) {
  if (std::isnan(d)) return 0;
  // 2^63 is exactly representable; anything at or beyond it clamps.
  if (d >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
  if (d <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(std::trunc(d));
}

// A JSON unsigned integer above int64's range clamps to its top.
inline int64_t clampToInt(uint64_t u) {
  return u > uint64_t(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max() : int64_t(u);
}

// Nearest, halves away from zero, clamped like truncateToInt. Within 2^52
// through the whole part and the exact remainder: the library's round is a
// call the compiler cannot inline here, and every hit rounds several times.
// Past 2^52 every double is whole already.
inline int64_t roundHalfAway(double d) {
  if (std::abs(d) < 4503599627370496.0) {
    const int64_t whole = static_cast<int64_t>(d);
    const double rest = d - double(whole);
    return whole + int64_t(rest >= 0.5) - int64_t(rest <= -0.5);
  }
  return truncateToInt(d);
}

}  // namespace vorthune
