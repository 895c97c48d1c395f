#pragma once
// Safe readers over Boost.JSON for outside documents (wire messages, saves,
// catalogues, maps). A field of the wrong kind counts as absent; numbers are
// clamped before conversion, so a huge, fractional or non-finite number never
// overflows a conversion.
#include <boost/json/fwd.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorthune::json {

using boost::json::array;
using boost::json::object;
using boost::json::value;

// The field, or nullptr when absent or when `o` is not an object.
const value* field(const value& o, std::string_view key);
const value* field(const object& o, std::string_view key);

// Integers: a whole number of any JSON kind; a fractional number truncates
// toward zero; values beyond int64 clamp; NaN and non-numbers are absent.
std::optional<int64_t> asInt(const value* v);
std::optional<double> asDouble(const value* v);  // finite only
std::optional<bool> asBool(const value* v);
std::optional<std::string> asString(const value* v);

// Each getter reads a value or an object in place. Without the object forms
// an object argument would be copied into a temporary value, and a pointer
// that getArray or getObject returned would point into that dead copy.
inline int64_t getInt(const value& o, std::string_view k, int64_t def = 0) { return asInt(field(o, k)).value_or(def); }
inline int64_t getInt(const object& o, std::string_view k, int64_t def = 0) { return asInt(field(o, k)).value_or(def); }
inline double getDouble(const value& o, std::string_view k, double def = 0) { return asDouble(field(o, k)).value_or(def); }
inline double getDouble(const object& o, std::string_view k, double def = 0) {
  return asDouble(field(o, k)).value_or(def);
}
inline bool getBool(const value& o, std::string_view k, bool def = false) { return asBool(field(o, k)).value_or(def); }
inline bool getBool(const object& o, std::string_view k, bool def = false) { return asBool(field(o, k)).value_or(def); }
inline std::string getString(const value& o, std::string_view k, std::string def = {}) {
  return asString(field(o, k)).value_or(std::move(def));
}
inline std::string getString(const object& o, std::string_view k, std::string def = {}) {
  return asString(field(o, k)).value_or(std::move(def));
}
const array* arrayOf(const value* v);
const object* objectOf(const value* v);
inline const array* getArray(const value& o, std::string_view k) { return arrayOf(field(o, k)); }
inline const array* getArray(const object& o, std::string_view k) { return arrayOf(field(o, k)); }
inline const object* getObject(const value& o, std::string_view k) { return objectOf(field(o, k)); }
inline const object* getObject(const object& o, std::string_view k) { return objectOf(field(o, k)); }

// A JSON number for a double: non-finite values become 0 (JSON has no NaN).
value number(double d);

// JSON has no NaN or infinity, yet the parser reads 1e400 as infinity and
// 0e400 as NaN, and the serializer would write them back as bare NaN and
// Infinity, which no reader accepts. Such a number is dropped: an object
// member goes, an array element becomes null (positions hold). True when
// anything was dropped.
bool dropNonFinite(value& v);
bool dropNonFinite(object& o);

// Parses text; nullopt (and `error` set) on malformed input. Non-finite
// numbers are dropped.
std::optional<value> parse(std::string_view text, std::string* error = nullptr);
// As parse, for text stored by an earlier writer that spelled such numbers
// as bare NaN, Infinity or -Infinity: those are dropped as parse drops
// 0e400 and 1e400. Other text that is not JSON still fails.
std::optional<value> parseStored(std::string_view text, std::string* error = nullptr);
// Never writes a non-finite number: a document holding one is written
// without it (as dropNonFinite).
std::string serialize(const value& v);
std::string serialize(const object& o);
// True when serializer output may hold a non-finite number (the check is
// textual: a string holding "NaN" or "Infinity" answers true as well).
bool mayHoldNonFinite(std::string_view written);

}  // namespace vorthune::json
