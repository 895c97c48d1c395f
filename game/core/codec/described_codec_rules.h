#pragma once
// The rule vocabulary of described wire records and the pieces both the
// reader and the writer use: the per-field rules, the type traits, the rule
// look-up and the key cursor. Include described_codec.h, not this.
#include <array>
#include <boost/describe.hpp>
#include <boost/json.hpp>
#include <boost/mp11.hpp>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/codec/json_text.h"
#include "core/codec/wire_error.h"
#include "core/codec/wire_text.h"
#include "core/codec/wire_time.h"
#include "core/codec/wire_values.h"

namespace vorthune::codec {

enum class Write : uint8_t {
  byType,       // always; optionals when set
  always,
  present,      // optional set
  nonEmpty,     // string or container with at least one element; optional set and non-empty
  nonZero,      // numbers != 0
  positive,     // numbers > 0
  aboveOne,     // > 1
  notOne,       // != 1
  nonNegative,  // >= 0
  whenTrue,
  whenFalse,
  atLeastTenth,  // reals >= 0.1 (seconds of short statuses)
  nonDefault,   // differs from the member's default
  never,
};

enum class Read : uint8_t {
  byType,
  trueFlag,
  falseFlag,
  bounded,      // lenient string cut to `bound` UTF-16 units; optional: a string or unset
  boundedList,  // lenient list of at most 13, items: numbers else `itemDefault`, strings else ""
  colour,
  positive,     // optional integer, truncated > 0, never fails
  lookStyle,    // optional integer: absent/null unset, else whole 0..15 or 0
  guildRequestId,
  inventoryIndices,
  lenientEnum,  // an enumeration by name; unknown names and other kinds keep the default
  textList,     // a list (strict) whose non-empty text items are kept, others skipped
  skip,         // read by the record's own hook
  intList,          // a list (strict); items that are numbers, truncated; others skipped
  lenientIntList,   // as intList, but a non-list gives the empty list
  positiveIntList,  // as intList, keeping only items whose truncation is > 0
  textListAny,      // a list (strict); every item, a non-text one as its JSON text
  anyTextList,      // a list (strict); every text item, the empty text included
  listOrEmpty,      // a list read by its type's rules, but a non-list gives the empty list
  nonEmptyText,     // optional text: a non-empty text, anything else unset; never fails
  lenientMap,       // a map whose entries of the wrong kind are skipped; a non-map is empty
  timeUntrimmed,    // the time rule without trimming: surrounding blanks give unset
};

struct FieldRule {
  const char* member = nullptr;  // C++ member name
  const char* key = nullptr;     // wire key when it differs from the member name
  Write write = Write::byType;
  Read read = Read::byType;
  int32_t bound = 0;             // bounded strings: max length; strict strings, lists, maps: cap
  int64_t itemDefault = 0;       // bounded list items that are not numbers
  bool flat = false;             // a nested record whose keys sit in the enclosing object
};

// The part of a rule that steers code generation (usable as a template argument).
struct FieldSpec {
  Write write = Write::byType;
  Read read = Read::byType;
  int32_t bound = 0;
  int64_t itemDefault = 0;
  bool flat = false;
};

// The rule table of a record; specialise for records that need one.
template <class T>
inline constexpr auto kWireRules = std::array<FieldRule, 0>{};

// Extra reading and writing of a record beyond its described members. A
// specialisation that also offers `afterWriteText(const T&, ObjectText&)`
// (the same keys and values, written as text) keeps the record on the text
// encoder's direct path; without it the record is written through a document.
template <class T>
struct WireHooks {
  static constexpr bool kNone = true;
  static void afterRead(const object&, T&) {}
  static void afterWrite(const T&, object&) {}
};

inline constexpr size_t kBoundedListMax = 13;

// A record with its own wire form: `toWire()` gives its JSON value and
// `fromWire(v)` the record a present value stands for, or none.
template <class T>
concept SelfCoded = requires(const T& t, const value* v) {
  { t.toWire() } -> std::convertible_to<value>;
  { T::fromWire(v) } -> std::same_as<std::optional<T>>;
};

namespace detail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};
template <class T>
struct IsMap : std::false_type {};
template <class K, class V>
struct IsMap<std::map<K, V>> : std::true_type {};
template <class T>
struct IsSet : std::false_type {};
template <class T>
struct IsSet<std::set<T>> : std::true_type {};

template <class T>
inline constexpr bool kIsRecord = boost::describe::has_describe_members<T>::value;
template <class T>
inline constexpr bool kIsOptionalRecord = false;
template <class T>
  requires boost::describe::has_describe_members<T>::value
inline constexpr bool kIsOptionalRecord<std::optional<T>> = true;
template <class T>
inline constexpr bool kIsOptionalSelfCoded = false;
template <SelfCoded T>
inline constexpr bool kIsOptionalSelfCoded<std::optional<T>> = true;

template <class T>
using Members = boost::describe::describe_members<T, boost::describe::mod_public>;

template <class T>
consteval FieldRule ruleFor(std::string_view member) {
  for (const FieldRule& r : kWireRules<T>) {
    if (member == r.member) return r;
  }
  return FieldRule{};
}

consteval std::string_view keyOf(const FieldRule& r, const char* member) {
  return std::string_view(r.key != nullptr ? r.key : member);
}

// Every rule must name a described member (a misspelt rule would be ignored).
template <class T>
consteval bool rulesNameMembers() {
  for (const FieldRule& r : kWireRules<T>) {
    bool found = false;
    boost::mp11::mp_for_each<Members<T>>([&](auto d) {
      if (std::string_view(decltype(d)::name) == r.member) found = true;
    });
    if (!found) return false;
  }
  return true;
}

template <class E>
std::string_view enumName(E e) {
  std::string_view out;
  boost::mp11::mp_for_each<boost::describe::describe_enumerators<E>>([&](auto d) {
    if (decltype(d)::value == e) out = decltype(d)::name;
  });
  return out;
}

template <class E>
std::optional<E> enumFromName(std::string_view name) {
  std::optional<E> out;
  boost::mp11::mp_for_each<boost::describe::describe_enumerators<E>>([&](auto d) {
    if (!out && name == decltype(d)::name) out = decltype(d)::value;
  });
  return out;
}

inline const value* at(const object& o, std::string_view key) { return o.if_contains(key); }
inline bool absent(const value* v) { return v == nullptr || v->is_null(); }

// Finds keys in an object whose keys mostly come in the order asked (the
// order the encoders write): one comparison per key then, instead of a scan.
// A key the encoder left out (or one sitting after a key the record does not
// read, such as "type") costs no scan either: a 64-bit summary of the keys
// present, built on the first miss, proves most absences. The answers are
// those of `object::if_contains`.
class KeyCursor {
 public:
  // `from`: the first position the caller expects a key it asks (after a
  // "type" key the caller has read already).
  explicit KeyCursor(const object& o, size_t from = 0) : _o(o), _next(from) {}
  const value* at(std::string_view key) {
    const auto* first = _o.begin();
    const size_t n = _o.size();
    if (_next < n && first[_next].key() == key) return &first[_next++].value();
    if (_next + 1 < n && first[_next + 1].key() == key) {
      _next += 2;
      return &first[_next - 1].value();
    }
    if (!_summarised) {
      for (size_t i = 0; i < n; ++i) _present |= bitOf(first[i].key());
      _summarised = true;
    }
    if (!(_present & bitOf(key))) return nullptr;
    auto it = _o.find(key);
    if (it == _o.end()) return nullptr;
    _next = static_cast<size_t>(it - first) + 1;
    return &it->value();
  }

 private:
  // One of 64 bits from the key's length and its first and last bytes.
  static uint64_t bitOf(std::string_view k) {
    if (k.empty()) return 1;
    const unsigned h = static_cast<unsigned>(k.size()) * 31u + static_cast<unsigned char>(k.front()) * 7u +
                       static_cast<unsigned char>(k.back());
    return uint64_t{1} << (h & 63u);
  }
  const object& _o;
  size_t _next;
  uint64_t _present = 0;
  bool _summarised = false;
};

template <class T>
void readRecord(const object& o, T& out);
template <class T>
void readRecord(const object& o, T& out, KeyCursor& keys);
template <class T>
void writeRecord(const T& v, object& o);

}  // namespace detail
}  // namespace vorthune::codec
