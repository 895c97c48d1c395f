#pragma once
// Readers for catalogue rows. The catalogues use three number rules and the
// tests hold them apart:
//  - "number": any JSON number, integers truncated toward zero (3, 3.0, 3.7 -> 3);
//    a value of another kind fails the document;
//  - "integer": a JSON integer only (3.0 fails the document);
//  - "lenient": a number, truncated, or a text that parses ("3" -> 3); anything
//    else gives the default (client item definitions only).
// Absent and null keys take their defaults everywhere.
#include <boost/json/fwd.hpp>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/codec/wire_text.h"
#include "core/numbers.h"

namespace vorthune {

// A catalogue document that breaks its format; the message names the key.
struct CatalogFormatError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

namespace catalog {

using boost::json::array;
using boost::json::object;
using boost::json::value;

// The value under `key`, or nullptr when absent or null.
const value* present(const object& o, std::string_view key);

using vorthune::roundHalfAway;
using vorthune::truncateToInt;
bool isNumber(const value& v);
double toReal(const value& v);       // v must be a number
int64_t toTruncated(const value& v); // v must be a number

// Rule "number".
std::optional<int64_t> numberInt(const object& o, std::string_view key);
int64_t numberInt(const object& o, std::string_view key, int64_t def);
std::optional<double> numberReal(const object& o, std::string_view key);
double numberReal(const object& o, std::string_view key, double def);
// Rule "integer".
std::optional<int64_t> integer(const object& o, std::string_view key);
int64_t integer(const object& o, std::string_view key, int64_t def);
int64_t requiredInteger(const object& o, std::string_view key);
// Which side reads a catalogue row: each catalogue has one row reader, and
// the side picks its rules. The simulation's tables check only the keys
// they keep; the client catalogues add their own checks on top (required
// names, strict flags, JSON integers where a catalogue asks for them).
enum class RowReader { simulation, client };
// The two whole-number rules of the strict readers.
enum class IntRule { number, integer };
std::optional<int64_t> wholeNumber(const object& o, std::string_view key, IntRule rule);
int64_t wholeNumber(const object& o, std::string_view key, IntRule rule, int64_t def);
int64_t requiredWholeNumber(const object& o, std::string_view key, IntRule rule);
// Rule "lenient".
int64_t lenientInt(const object& o, std::string_view key, int64_t def);
// A number or a text that parses as a real; null the default; anything else fails.
double lenientReal(const object& o, std::string_view key, double def);

// A text where present; another kind fails the document.
std::optional<std::string> text(const object& o, std::string_view key);
std::string text(const object& o, std::string_view key, std::string def);
std::string requiredText(const object& o, std::string_view key);
// A JSON bool where present; another kind fails the document.
std::optional<bool> boolean(const object& o, std::string_view key);
// Only the JSON value true counts; other kinds are not errors.
bool isTrue(const object& o, std::string_view key);

// Text parsers of the lenient rule: optional surrounding blanks and one sign.
std::optional<int64_t> parseIntText(std::string_view s);
std::optional<double> parseRealText(std::string_view s);



// Decodes text; malformed JSON is a CatalogFormatError naming `what`.
value decode(std::string_view text, std::string_view what);

}  // namespace catalog
}  // namespace vorthune
