/*
 * Turns a pointer to one JSON value into a C++ value, with a fallback or an error when the kind is
 * wrong. The strict readers test for absence first, then the kind, and only then convert, so a
 * missing or null field never throws. The lenient ones fold missing, null and wrong-kind input
 * into one result. Number conversion is left to json::asInt and json::asDouble, and no state is
 * kept between calls.
 */
#include "core/codec/wire_values.h"

#include <boost/json/value.hpp>
#include <charconv>
#include <cmath>

#include "core/codec/wire_error.h"
#include "core/codec/wire_text.h"
#include "core/json.h"

namespace vorthune::codec {
namespace {
bool absent(const value* v) { return v == nullptr || v->is_null(); }
}  // namespace

int64_t readInt(const value* v, int64_t def, std::string_view key) {
  if (absent(v)) return def;
  if (!v->is_number()) throw WireError(key, "a number");
  // 2.9 gives 2 and -2.9 gives -2. After the kind check, only NaN still falls back to `def` here.
  return json::asInt(v).value_or(def);
}

std::optional<int64_t> readOptionalInt(const value* v, std::string_view key) {
  if (absent(v)) return std::nullopt;
  if (!v->is_number()) throw WireError(key, "a number");
  return json::asInt(v);
}

double readReal(const value* v, double def, std::string_view key) {
  if (absent(v)) return def;
  if (!v->is_number()) throw WireError(key, "a number");
  // Unlike readInt, which clamps infinity, this gives `def` for it, because asDouble accepts
  // finite numbers only.
  return json::asDouble(v).value_or(def);
}

std::string readString(const value* v, std::string_view def, std::string_view key) {
  if (absent(v)) return std::string(def);
  if (!v->is_string()) throw WireError(key, "a string");
  return std::string(v->get_string());
}

std::optional<std::string> readOptionalString(const value* v, std::string_view key) {
  if (absent(v)) return std::nullopt;
  if (!v->is_string()) throw WireError(key, "a string");
  return std::string(v->get_string());
}

bool readTrueFlag(const value* v) { return v && v->is_bool() && v->get_bool(); }
bool readFalseFlag(const value* v) { return !(v && v->is_bool() && !v->get_bool()); }

std::string readBoundedString(const value* v, size_t maxUnits) {
  if (!v || !v->is_string()) return {};
  return cutToUtf16Units(v->get_string(), maxUnits);
}

namespace {
// The value as a whole number, or none for fractions, NaN and non-numbers.
std::optional<int64_t> wholeNumber(const value* v) {
  if (!v || !v->is_number()) return std::nullopt;
  if (v->is_double()) {
    const double d = v->get_double();
    // Must run before asInt, which would truncate 3.5 to 3 and clamp infinity; 3.0 passes and
    // gives 3.
    if (!std::isfinite(d) || std::trunc(d) != d) return std::nullopt;
  }
  return json::asInt(v);
}
}  // namespace

std::optional<int64_t> readColour(const value* v) {
  auto n = wholeNumber(v);
  if (!n || *n < 0 || *n > 0xFFFFFF) return std::nullopt;
  return n;
}

std::optional<int64_t> readPositiveInt(const value* v) {
  if (!v || !v->is_number()) return std::nullopt;
  auto n = json::asInt(v);
  // The sign is tested after truncation: 0.9 has become 0 and gives none, while 1.9 gives 1.
  if (!n || *n <= 0) return std::nullopt;
  return n;
}

int64_t readLookStyle(const value* v) {
  auto n = wholeNumber(v);
  return n && *n >= 0 && *n <= 15 ? *n : 0;
}

int64_t readIntOr(const value* v, int64_t def) {
  if (!v || !v->is_number()) return def;
  return json::asInt(v).value_or(def);
}

std::string readGuildRequestId(const value* v) {
  if (!v || !v->is_string()) return {};
  // Trimmed before the cut, so leading blanks don't use up the 128 units.
  return cutToUtf16Units(trimWhiteSpace(v->get_string()), 128);
}

std::optional<int64_t> parseIntKey(std::string_view key) {
  // from_chars takes a minus sign but no plus, so a leading plus is removed first.
  if (!key.empty() && key.front() == '+') key.remove_prefix(1);
  if (key.empty()) return std::nullopt;
  int64_t out = 0;
  auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), out);
  // from_chars stops at the first character that doesn't fit, so "12a" would pass as 12 without
  // the end check; `ec` covers text with no digits and values beyond 64 bits.
  if (ec != std::errc() || end != key.data() + key.size()) return std::nullopt;
  return out;
}

bool isWritableReal(double d) { return std::isfinite(d); }

}  // namespace vorthune::codec
