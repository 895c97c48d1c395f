#pragma once
// Readers and writers of single wire values under the shared rules: absent
// and null give the default, a number is truncated toward zero (clamped to
// the 64-bit range first, NaN counting as absent), a value of another JSON
// kind fails with WireError. The lenient readers never fail.
#include <boost/json/fwd.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorthune::codec {

using boost::json::object;
using boost::json::value;

// Strict readers; `key` names the field in the error.
int64_t readInt(const value* v, int64_t def, std::string_view key);
std::optional<int64_t> readOptionalInt(const value* v, std::string_view key);
double readReal(const value* v, double def, std::string_view key);
std::string readString(const value* v, std::string_view def, std::string_view key);
std::optional<std::string> readOptionalString(const value* v, std::string_view key);

// Lenient readers.
bool readTrueFlag(const value* v);   // true only for JSON true
bool readFalseFlag(const value* v);  // false only for JSON false
std::string readBoundedString(const value* v, size_t maxUnits);  // not a string: ""
std::optional<int64_t> readColour(const value* v);               // whole 0..0xFFFFFF
std::optional<int64_t> readPositiveInt(const value* v);          // truncated > 0
int64_t readLookStyle(const value* v);                           // whole 0..15, else 0
// A number truncated, anything else `def` (list items, clamped settings).
int64_t readIntOr(const value* v, int64_t def);
// "requestId" of a guild intent: not a string gives ""; trimmed; at most 128 units.
std::string readGuildRequestId(const value* v);

// A decimal integer key of an integer-keyed map, or none.
std::optional<int64_t> parseIntKey(std::string_view key);

// A real as JSON; callers leave non-finite values out.
bool isWritableReal(double d);

}  // namespace vorthune::codec
