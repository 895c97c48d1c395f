/*
 * Converts between instants in microseconds and ISO-8601 text. Reading goes through an optional
 * trim and then a cursor that consumes the text strictly left to right, and any mismatch ends in
 * an empty optional rather than an exception. Writing clamps the instant, splits it into days and
 * time of day, and prints the parts.
 */
#include "core/codec/wire_time.h"

#include "core/civil_date.h"

#include <cstdio>

#include "core/codec/wire_text.h"

namespace vorthune::codec {
namespace {

constexpr int64_t kMicrosPerDay = 86400LL * 1000000;
constexpr int64_t kMinMicros = -62167219200LL * 1000000;               // 0000-01-01T00:00:00Z
constexpr int64_t kMaxMicros = 253402300799LL * 1000000 + 999999;      // 9999-12-31T23:59:59.999999Z

using civil::civilFromDays;
using civil::daysFromCivil;

bool leap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

class Cursor {
 public:
  explicit Cursor(std::string_view s) : _s(s) {}
  bool done() const { return _i == _s.size(); }
  // Gives '\0' at the end, so eat() simply fails there for the characters the parser asks for.
  char peek() const { return _i < _s.size() ? _s[_i] : '\0'; }
  bool eat(char c) {
    if (peek() != c) return false;
    ++_i;
    return true;
  }
  // Needs exactly n digits and moves only on success; on failure `out` may already hold a partial
  // number.
  bool digits(size_t n, int64_t& out) {
    if (_i + n > _s.size()) return false;
    out = 0;
    for (size_t k = 0; k < n; ++k) {
      const char c = _s[_i + k];
      if (c < '0' || c > '9') return false;
      out = out * 10 + (c - '0');
    }
    _i += n;
    return true;
  }
  // A fraction of a second in microseconds; digits past the sixth are dropped.
  bool fraction(int64_t& micros) {
    size_t n = 0;
    micros = 0;
    while (_i < _s.size() && _s[_i] >= '0' && _s[_i] <= '9') {
      if (n < 6) micros = micros * 10 + (_s[_i] - '0');
      ++n;
      ++_i;
    }
    if (n == 0 || n > 9) return false;
    // Scales short fractions up to microseconds: ".5" reads as 5 and becomes 500000.
    for (size_t k = n; k < 6; ++k) micros *= 10;
    return true;
  }

 private:
  std::string_view _s;
  size_t _i = 0;
};

}  // namespace

std::string formatWireTime(WireTime t) {
  int64_t us = t.epochMicros < kMinMicros ? kMinMicros : t.epochMicros > kMaxMicros ? kMaxMicros : t.epochMicros;
  int64_t days = us / kMicrosPerDay;
  int64_t rest = us % kMicrosPerDay;
  // Division truncates toward zero, so instants before 1970 need a borrow. For -1 microsecond,
  // days 0 and rest -1 become day -1 and 86399999999, the last microsecond of 1969-12-31.
  if (rest < 0) {
    rest += kMicrosPerDay;
    --days;
  }
  int64_t y, m, d;
  civilFromDays(days, y, m, d);
  const int64_t sec = rest / 1000000;
  const int64_t micro = rest % 1000000;
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld.%03lld", static_cast<long long>(y),
                        static_cast<long long>(m), static_cast<long long>(d), static_cast<long long>(sec / 3600),
                        static_cast<long long>(sec / 60 % 60), static_cast<long long>(sec % 60),
                        static_cast<long long>(micro / 1000));
  if (micro % 1000 != 0) n += std::snprintf(buf + n, sizeof buf - size_t(n), "%03lld", static_cast<long long>(micro % 1000));
  std::snprintf(buf + n, sizeof buf - size_t(n), "Z");
  return buf;
}

std::optional<WireTime> parseWireTime(std::string_view text) {
  Cursor c(text);
  int64_t y, mo, d, h = 0, mi = 0, se = 0, us = 0;
  if (!c.digits(4, y) || !c.eat('-') || !c.digits(2, mo) || !c.eat('-') || !c.digits(2, d)) return std::nullopt;
  static constexpr int64_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The comparison adds 1 to the 28 days of February in leap years. The month test must come
  // first, as it guards the table index.
  if (mo < 1 || mo > 12 || d < 1 || d > kDays[mo - 1] + (mo == 2 && leap(y))) return std::nullopt;
  int64_t offsetMinutes = 0;
  if (!c.done()) {
    if (!c.eat('T') && !c.eat('t') && !c.eat(' ')) return std::nullopt;
    if (!c.digits(2, h) || !c.eat(':') || !c.digits(2, mi)) return std::nullopt;
    if (c.eat(':')) {
      if (!c.digits(2, se)) return std::nullopt;
      if ((c.eat('.') || c.eat(',')) && !c.fraction(us)) return std::nullopt;
    }
    if (h > 23 || mi > 59 || se > 59) return std::nullopt;
    if (c.eat('Z') || c.eat('z')) {
      // UTC
    } else if (c.peek() == '+' || c.peek() == '-') {
      const bool minus = c.peek() == '-';
      c.eat(c.peek());
      int64_t oh = 0, om = 0;
      if (!c.digits(2, oh)) return std::nullopt;
      if (c.eat(':')) {
        if (!c.digits(2, om)) return std::nullopt;
      } else if (!c.done()) {
        if (!c.digits(2, om)) return std::nullopt;
      }
      if (oh > 23 || om > 59) return std::nullopt;
      offsetMinutes = (minus ? -1 : 1) * (oh * 60 + om);
    }
    if (!c.done()) return std::nullopt;
  }
  // Local time minus its offset gives UTC: 12:00+02:00 becomes 10:00. An offset can push the
  // result just outside years 0000 to 9999, which formatWireTime then clamps.
  const int64_t secs = daysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + se - offsetMinutes * 60;
  return WireTime{secs * 1000000 + us};
}

std::optional<WireTime> readWireTime(std::string_view text, bool trim) {
  const std::string_view t = trim ? trimWhiteSpace(text) : text;
  // This trim only tests for blank text; the parser still gets `t` with its surrounding blanks
  // when `trim` is false, and rejects them.
  if (trimWhiteSpace(t).empty()) return std::nullopt;
  return parseWireTime(t);
}

}  // namespace vorthune::codec
