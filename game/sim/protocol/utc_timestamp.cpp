/*
 * Converts between epoch milliseconds and fixed-width UTC text, splitting an instant into whole
 * days and the time within the day. The civil date helpers handle the days, and plain arithmetic
 * handles the rest. Parsing checks the shape first and the field ranges second.
 */
#include "sim/protocol/utc_timestamp.h"

#include "core/civil_date.h"

#include <cstdio>

namespace vorthune {

namespace {

using civil::civilFromDays;
using civil::daysFromCivil;

// Rounds towards minus infinity where C++ division rounds towards zero: -1 over 86400000 gives -1,
// not 0.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Needs exactly n digits from position at; on failure out may hold a partial number.
bool digits(std::string_view s, size_t at, size_t n, int64_t& out) {
  if (at + n > s.size()) return false;
  out = 0;
  for (size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

bool leap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

}  // namespace

std::string formatUtcTimestamp(int64_t epochMs) {
  // Years 0..9999 keep the fixed width; clamp far-off instants into them.
  constexpr int64_t kMin = -62167219200000;  // 0000-01-01
  constexpr int64_t kMax = 253402300799999;  // 9999-12-31T23:59:59.999
  if (epochMs < kMin) epochMs = kMin;
  if (epochMs > kMax) epochMs = kMax;
  const int64_t days = floorDiv(epochMs, 86400000);
  // Floored days keep this in 0..86399999 before 1970 too: -1 ms is day -1 with 86399999 left,
  // printed as 1969-12-31T23:59:59.999Z.
  const int64_t msOfDay = epochMs - days * 86400000;
  int64_t y, m, d;
  civilFromDays(days, y, m, d);
  char buf[96];
  std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld.%03lldZ", static_cast<long long>(y),
                static_cast<long long>(m), static_cast<long long>(d), static_cast<long long>(msOfDay / 3600000),
                static_cast<long long>(msOfDay / 60000 % 60), static_cast<long long>(msOfDay / 1000 % 60),
                static_cast<long long>(msOfDay % 1000));
  return buf;
}

std::optional<int64_t> parseUtcTimestamp(std::string_view s) {
  int64_t y, mo, d, h, mi, se;
  // The size test must precede the direct indexing, which reaches s[16] here and s[19] below.
  if (!digits(s, 0, 4, y) || s.size() < 20 || s[4] != '-' || !digits(s, 5, 2, mo) || s[7] != '-' ||
      !digits(s, 8, 2, d) || s[10] != 'T' || !digits(s, 11, 2, h) || s[13] != ':' || !digits(s, 14, 2, mi) ||
      s[16] != ':' || !digits(s, 17, 2, se))
    return std::nullopt;
  size_t at = 19;
  int64_t ms = 0;
  if (s[at] == '.') {
    size_t n = 0;
    while (at + 1 + n < s.size() && s[at + 1 + n] >= '0' && s[at + 1 + n] <= '9') ++n;
    if (n < 1 || n > 3) return std::nullopt;
    digits(s, at + 1, n, ms);
    // Scales a short fraction to milliseconds: ".5" goes 5, 50, 500.
    for (size_t i = n; i < 3; ++i) ms *= 10;
    at += 1 + n;
  }
  if (at + 1 != s.size() || s[at] != 'Z') return std::nullopt;
  static constexpr int64_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is checked first because it indexes kDays.
  if (mo < 1 || mo > 12 || d < 1 || d > kDays[mo - 1] + (mo == 2 && leap(y)) || h > 23 || mi > 59 || se > 59)
    return std::nullopt;
  return (daysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + se) * 1000 + ms;
}

}  // namespace vorthune
