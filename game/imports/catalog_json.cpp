/*
 * Reads typed values out of parsed JSON rows. Each strict reader looks its key up through present,
 * which folds absent and null into one case, then checks the kind and either converts or throws
 * CatalogFormatError. The overloads with a default and the required ones build on the optional
 * ones, so each rule has its kind check in one place. The lenient readers also take text, by way
 * of the two parsers near the end, which report unusable text as an empty optional instead of
 * throwing.
 */
#include "imports/catalog_json.h"

#include <boost/json/parse.hpp>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace vorthune::catalog {
namespace {

[[noreturn]] void wrongKind(std::string_view key, std::string_view want) {
  throw CatalogFormatError("\"" + std::string(key) + "\" must be " + std::string(want));
}

}  // namespace

const value* present(const object& o, std::string_view key) {
  const value* v = o.if_contains(key);
  return (v && !v->is_null()) ? v : nullptr;
}

bool isNumber(const value& v) { return v.is_int64() || v.is_uint64() || v.is_double(); }

double toReal(const value& v) {
  if (v.is_int64()) return double(v.get_int64());
  if (v.is_uint64()) return double(v.get_uint64());
  return v.get_double();
}

// Boost.JSON parses an integer as uint64 only when it lies above the int64 range, so that branch
// goes through clampToInt instead of a cast that could turn it negative.
int64_t toTruncated(const value& v) {
  if (v.is_int64()) return v.get_int64();
  if (v.is_uint64()) return clampToInt(v.get_uint64());
  return truncateToInt(v.get_double());
}

std::optional<int64_t> numberInt(const object& o, std::string_view key) {
  const value* v = present(o, key);
  if (!v) return std::nullopt;
  if (!isNumber(*v)) wrongKind(key, "a number");
  return toTruncated(*v);
}
// The default stands in for an absent or null key only; a value of the wrong kind still throws.
int64_t numberInt(const object& o, std::string_view key, int64_t def) { return numberInt(o, key).value_or(def); }

std::optional<double> numberReal(const object& o, std::string_view key) {
  const value* v = present(o, key);
  if (!v) return std::nullopt;
  if (!isNumber(*v)) wrongKind(key, "a number");
  return toReal(*v);
}
double numberReal(const object& o, std::string_view key, double def) { return numberReal(o, key).value_or(def); }

std::optional<int64_t> integer(const object& o, std::string_view key) {
  const value* v = present(o, key);
  if (!v) return std::nullopt;
  if (!v->is_int64() && !v->is_uint64()) wrongKind(key, "an integer");
  return toTruncated(*v);
}
int64_t integer(const object& o, std::string_view key, int64_t def) { return integer(o, key).value_or(def); }
int64_t requiredInteger(const object& o, std::string_view key) {
  auto v = integer(o, key);
  if (!v) throw CatalogFormatError("\"" + std::string(key) + "\" is required");
  return *v;
}

std::optional<int64_t> wholeNumber(const object& o, std::string_view key, IntRule rule) {
  return rule == IntRule::integer ? integer(o, key) : numberInt(o, key);
}
int64_t wholeNumber(const object& o, std::string_view key, IntRule rule, int64_t def) {
  return wholeNumber(o, key, rule).value_or(def);
}
int64_t requiredWholeNumber(const object& o, std::string_view key, IntRule rule) {
  auto v = wholeNumber(o, key, rule);
  if (!v) throw CatalogFormatError("\"" + std::string(key) + "\" is required");
  return *v;
}

// Text that does not parse gives the default here, whereas lenientReal fails the document for it:
// "abc" is def in one and an error in the other.
int64_t lenientInt(const object& o, std::string_view key, int64_t def) {
  const value* v = present(o, key);
  if (!v) return def;
  if (isNumber(*v)) return toTruncated(*v);
  if (v->is_string()) return parseIntText(v->get_string()).value_or(def);
  return def;
}

double lenientReal(const object& o, std::string_view key, double def) {
  const value* v = present(o, key);
  if (!v) return def;
  if (isNumber(*v)) return toReal(*v);
  if (v->is_string()) {
    if (auto d = parseRealText(v->get_string())) return *d;
  }
  wrongKind(key, "a number or numeric text");
}

std::optional<std::string> text(const object& o, std::string_view key) {
  const value* v = present(o, key);
  if (!v) return std::nullopt;
  if (!v->is_string()) wrongKind(key, "a text");
  return std::string(v->get_string());
}
// An empty text counts as present and is returned, not the default.
std::string text(const object& o, std::string_view key, std::string def) {
  auto t = text(o, key);
  return t ? std::move(*t) : std::move(def);
}
std::string requiredText(const object& o, std::string_view key) {
  auto t = text(o, key);
  if (!t) throw CatalogFormatError("\"" + std::string(key) + "\" is required");
  return *t;
}

std::optional<bool> boolean(const object& o, std::string_view key) {
  const value* v = present(o, key);
  if (!v) return std::nullopt;
  if (!v->is_bool()) wrongKind(key, "true or false");
  return v->get_bool();
}

bool isTrue(const object& o, std::string_view key) {
  const value* v = o.if_contains(key);
  return v && v->is_bool() && v->get_bool();
}

// The digits are summed as a positive number and negated last, which cannot overflow. A lone sign
// or an empty text gives nothing, and so does any character other than a digit, so "3.0" is
// refused.
std::optional<int64_t> parseIntText(std::string_view s) {
  std::string_view t = codec::trimWhiteSpace(s);
  size_t i = 0;
  bool neg = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
  if (i == t.size()) return std::nullopt;
  int64_t out = 0;
  for (; i < t.size(); ++i) {
    if (t[i] < '0' || t[i] > '9') return std::nullopt;
    int d = t[i] - '0';
    // Out of range text is not a usable integer.
    if (out > (std::numeric_limits<int64_t>::max() - d) / 10) return std::nullopt;
    // Fits because of the check above: with out at 922337203685477580 a 7 reaches the int64
    // maximum, while an 8 has already been refused.
    out = out * 10 + d;
  }
  return neg ? -out : out;
}

std::optional<double> parseRealText(std::string_view s) {
  std::string t(codec::trimWhiteSpace(s));
  if (t.empty()) return std::nullopt;
  for (char c : t) {
    // Only plain decimal notation: no hex, no "inf"/"nan" words.
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) return std::nullopt;
  }
  char* end = nullptr;
  errno = 0;
  double d = std::strtod(t.c_str(), &end);
  // strtod stops at the first character it cannot use, so "1.2.3" or "1-2" ends early and is
  // refused; "1e999" overflows to infinity and fails the finite test.
  if (end != t.c_str() + t.size() || !std::isfinite(d)) return std::nullopt;
  return d;
}

value decode(std::string_view text, std::string_view what) {
  boost::system::error_code ec;
  value v = boost::json::parse(text, ec);
  if (ec) throw CatalogFormatError(std::string(what) + " is not valid JSON: " + ec.message());
  return v;
}

}  // namespace vorthune::catalog
