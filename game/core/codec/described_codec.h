#pragma once
// One reader and one writer for every described wire record. A record's
// members are described once (BOOST_DESCRIBE_STRUCT, in the order the writer
// emits them); a per-type rule table names the fields whose key, write rule or
// read rule differ from what their C++ type implies. Include this only from
// codec sources: it pulls in Boost.Describe and Boost.JSON.
//
// Rules implied by the type:
//   int64_t, double, std::string   written always; read strictly, absent/null = the member's default
//   std::optional<int64_t|string>  written when set; read strictly, absent/null = unset
//   bool                           written always; read as a true-only flag
//   enums (described)              written by name; read as an optional string, unknown = default
//   vectors, maps, sets            written whole; read strictly (see readField)
//   described records              nested objects (optional: lenient, vector: non-objects skipped)
//   self-coded records (SelfCoded) their own toWire/fromWire; lists skip non-objects
//   WireTime                       time text; read by the time rule (non-text or unparsable = unset)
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
#include "core/json.h"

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

// ---- reading ---------------------------------------------------------------

// Room for a list read from `items` of which at most `cap` (0: no cap) are
// kept: one allocation instead of one per doubling.
template <class F>
void reserveList(F& out, const boost::json::array& items, size_t cap) {
  out.reserve(cap > 0 && cap < items.size() ? cap : items.size());
}

// A map from an object: integer keys must parse (others are skipped), a
// non-object is the empty map. Values of the wrong kind throw, or with
// `Lenient` are skipped; record values that are not objects are skipped.
template <bool Lenient, class F>
void readMap(const value* v, F& out, std::string_view key, int32_t cap) {
  using K = typename F::key_type;
  using V = typename F::mapped_type;
  out.clear();
  if (!v || !v->is_object()) return;
  for (const auto& kv : v->get_object()) {
    if (cap > 0 && out.size() >= size_t(cap)) break;
    K k{};
    if constexpr (std::is_same_v<K, int64_t>) {
      auto parsed = parseIntKey(kv.key());
      if (!parsed) continue;
      k = *parsed;
    } else {
      k = std::string(kv.key());
    }
    const value& e = kv.value();
    if constexpr (std::is_same_v<V, int64_t> || std::is_same_v<V, double>) {
      if (Lenient && !e.is_number()) continue;
      if constexpr (std::is_same_v<V, int64_t>) out[k] = readInt(&e, 0, key);
      else out[k] = readReal(&e, 0, key);
    } else if constexpr (SelfCoded<V>) {
      if (!e.is_object()) continue;
      if (auto rec = V::fromWire(&e)) out[k] = std::move(*rec);
    } else {
      static_assert(std::is_same_v<V, std::string>);
      if (!e.is_string()) continue;
      out[k] = std::string(e.get_string());
    }
  }
}

template <class F>
void readStrict(const value* v, F& out, std::string_view key, int32_t cap) {
  if constexpr (SelfCoded<F>) {
    out = absent(v) ? F{} : F::fromWire(v).value_or(F{});
  } else if constexpr (kIsOptionalSelfCoded<F>) {
    if (absent(v)) out.reset();
    else out = F::value_type::fromWire(v);
  } else if constexpr (std::is_same_v<F, std::optional<bool>>) {
    if (absent(v)) out.reset();
    else if (!v->is_bool()) throw WireError(key, "a boolean");
    else out = v->get_bool();
  } else if constexpr (std::is_same_v<F, std::optional<WireTime>>) {
    if (v && v->is_string()) out = readWireTime(v->get_string());
    else out.reset();
  } else if constexpr (std::is_same_v<F, int64_t>) {
    // Most wire integers are int64 values: no call for them.
    if (v && v->is_int64()) out = v->get_int64();
    else out = readInt(v, out, key);
  } else if constexpr (std::is_same_v<F, double>) {
    out = readReal(v, out, key);
  } else if constexpr (std::is_same_v<F, bool>) {
    out = readTrueFlag(v);
  } else if constexpr (std::is_same_v<F, std::string>) {
    // Straight into the member (its own buffer), not through a temporary;
    // absent and null keep the member's value, as readString's default.
    if (v && v->is_string()) {
      const boost::json::string& s = v->get_string();
      out.assign(s.data(), s.size());
    } else if (!absent(v)) {
      throw WireError(key, "a string");
    }
    // A text of at most `cap` bytes has at most `cap` UTF-16 units.
    if (cap > 0 && out.size() > size_t(cap)) out = cutToUtf16Units(out, size_t(cap));
  } else if constexpr (std::is_same_v<F, std::optional<int64_t>>) {
    if (v && v->is_int64()) out = v->get_int64();
    else out = readOptionalInt(v, key);
  } else if constexpr (std::is_same_v<F, std::optional<double>>) {
    if (absent(v)) out.reset();
    else out = readReal(v, 0, key);
  } else if constexpr (std::is_same_v<F, std::optional<std::string>>) {
    if (v && v->is_string()) {
      const boost::json::string& s = v->get_string();
      if (out) out->assign(s.data(), s.size());
      else out.emplace(s.data(), s.size());
    } else {
      out = readOptionalString(v, key);
    }
    if (out && cap > 0 && out->size() > size_t(cap)) *out = cutToUtf16Units(*out, size_t(cap));
  } else if constexpr (std::is_enum_v<F>) {
    if (auto name = readOptionalString(v, key)) {
      if (auto e = enumFromName<F>(*name)) out = *e;
    }
  } else if constexpr (kIsOptionalRecord<F>) {
    // A nested record that is optional: an object gives it, anything else none.
    if (v && v->is_object()) {
      typename F::value_type rec{};
      readRecord(v->get_object(), rec);
      out = std::move(rec);
    } else {
      out.reset();
    }
  } else if constexpr (IsVector<F>::value) {
    using Item = typename F::value_type;
    out.clear();
    if (absent(v)) return;
    if constexpr (kIsRecord<Item> || SelfCoded<Item>) {
      if (!v->is_array()) throw WireError(key, "a list");
    } else if constexpr (std::is_same_v<Item, std::optional<int64_t>>) {
      if (!v->is_array()) return;  // the hotbar reads a non-list as empty
    } else {
      if (!v->is_array()) throw WireError(key, "a list");
    }
    reserveList(out, v->get_array(), cap > 0 ? size_t(cap) : 0);
    for (const value& e : v->get_array()) {
      if (cap > 0 && out.size() >= size_t(cap)) break;
      if constexpr (SelfCoded<Item>) {
        if (!e.is_object()) continue;
        if (auto rec = Item::fromWire(&e)) out.push_back(std::move(*rec));
      } else if constexpr (kIsRecord<Item>) {
        if (!e.is_object()) continue;
        Item rec{};
        readRecord(e.get_object(), rec);
        out.push_back(std::move(rec));
      } else if constexpr (std::is_same_v<Item, std::optional<int64_t>>) {
        out.push_back(readOptionalInt(&e, key));
      } else if constexpr (std::is_same_v<Item, int64_t>) {
        if (!e.is_number()) throw WireError(key, "a list of numbers");
        out.push_back(readInt(&e, 0, key));
      } else {
        static_assert(std::is_same_v<Item, std::string>);
        out.push_back(readString(&e, "", key));
      }
    }
  } else if constexpr (IsMap<F>::value) {
    readMap<false>(v, out, key, cap);
  } else if constexpr (IsSet<F>::value) {
    out.clear();
    if (absent(v)) return;
    if (!v->is_array()) throw WireError(key, "a list");
    for (const value& e : v->get_array()) {
      if (e.is_string()) out.insert(std::string(e.get_string()));
    }
  } else {
    static_assert(kIsRecord<F>, "no wire rule for this field type");
    if (v && v->is_object()) readRecord(v->get_object(), out);
  }
}

template <FieldSpec R, class F>
void readField(const object& o, const value* v, F& out, std::string_view key, KeyCursor& keys) {
  if constexpr (R.flat) {
    static_assert(kIsRecord<F>, "only a described record can sit flat in its parent");
    readRecord(o, out, keys);
  } else if constexpr (R.read == Read::lenientEnum) {
    static_assert(std::is_enum_v<F>);
    if (v && v->is_string()) {
      if (auto e = enumFromName<F>(v->get_string())) out = *e;
    }
  } else if constexpr (R.read == Read::textList) {
    static_assert(std::is_same_v<F, std::vector<std::string>>);
    out.clear();
    if (absent(v)) return;
    if (!v->is_array()) throw WireError(key, "a list");
    reserveList(out, v->get_array(), 0);
    for (const value& e : v->get_array()) {
      if (e.is_string() && !e.get_string().empty()) out.emplace_back(e.get_string());
    }
  } else if constexpr (R.read == Read::intList || R.read == Read::lenientIntList ||
                       R.read == Read::positiveIntList) {
    static_assert(std::is_same_v<F, std::vector<int64_t>>);
    out.clear();
    if (absent(v)) return;
    if (!v->is_array()) {
      if constexpr (R.read == Read::lenientIntList) return;
      else throw WireError(key, "a list");
    }
    const size_t cap = R.bound > 0 ? size_t(R.bound) : SIZE_MAX;
    reserveList(out, v->get_array(), R.bound > 0 ? cap : 0);
    for (const value& e : v->get_array()) {
      if (out.size() >= cap) break;
      if (!e.is_number()) continue;
      const int64_t n = readIntOr(&e, 0);
      if (R.read != Read::positiveIntList || n > 0) out.push_back(n);
    }
  } else if constexpr (R.read == Read::textListAny || R.read == Read::anyTextList) {
    static_assert(std::is_same_v<F, std::vector<std::string>>);
    out.clear();
    if (absent(v)) return;
    if (!v->is_array()) throw WireError(key, "a list");
    const size_t cap = R.bound > 0 ? size_t(R.bound) : SIZE_MAX;
    reserveList(out, v->get_array(), R.bound > 0 ? cap : 0);
    for (const value& e : v->get_array()) {
      if (out.size() >= cap) break;
      if (e.is_string()) out.emplace_back(e.get_string());
      else if constexpr (R.read == Read::textListAny) out.push_back(vorthune::json::serialize(e));
    }
  } else if constexpr (R.read == Read::listOrEmpty) {
    static_assert(IsVector<F>::value);
    if (v && !v->is_array()) {
      out.clear();
      return;
    }
    if constexpr (std::is_same_v<F, std::vector<std::string>>) {
      readField<FieldSpec{R.write, Read::textList, R.bound, R.itemDefault, false}>(o, v, out, key, keys);
    } else {
      readStrict(v, out, key, R.bound);
    }
  } else if constexpr (R.read == Read::nonEmptyText) {
    static_assert(std::is_same_v<F, std::optional<std::string>>);
    if (v && v->is_string() && !v->get_string().empty()) out = std::string(v->get_string());
    else out.reset();
  } else if constexpr (R.read == Read::lenientMap) {
    static_assert(IsMap<F>::value);
    readMap<true>(v, out, key, R.bound);
  } else if constexpr (R.read == Read::timeUntrimmed) {
    static_assert(std::is_same_v<F, std::optional<WireTime>>);
    if (v && v->is_string()) out = readWireTime(v->get_string(), false);
    else out.reset();
  } else if constexpr (R.read == Read::byType) {
    readStrict(v, out, key, R.bound);
  } else if constexpr (R.read == Read::trueFlag) {
    out = readTrueFlag(v);
  } else if constexpr (R.read == Read::falseFlag) {
    out = readFalseFlag(v);
  } else if constexpr (R.read == Read::bounded) {
    if constexpr (std::is_same_v<F, std::string>) {
      out = readBoundedString(v, size_t(R.bound));
    } else {
      static_assert(std::is_same_v<F, std::optional<std::string>>);
      if (v && v->is_string()) out = readBoundedString(v, size_t(R.bound));
      else out.reset();
    }
  } else if constexpr (R.read == Read::boundedList) {
    out.clear();
    if (!v || !v->is_array()) return;
    reserveList(out, v->get_array(), kBoundedListMax);
    for (const value& e : v->get_array()) {
      if (out.size() >= kBoundedListMax) break;
      if constexpr (std::is_same_v<F, std::vector<int64_t>>) {
        out.push_back(readIntOr(&e, R.itemDefault));
      } else {
        static_assert(std::is_same_v<F, std::vector<std::string>>);
        out.push_back(e.is_string() ? std::string(e.get_string()) : std::string());
      }
    }
  } else if constexpr (R.read == Read::colour) {
    out = readColour(v);
  } else if constexpr (R.read == Read::positive) {
    out = readPositiveInt(v);
  } else if constexpr (R.read == Read::lookStyle) {
    if (absent(v)) out.reset();
    else out = readLookStyle(v);
  } else if constexpr (R.read == Read::guildRequestId) {
    out = readGuildRequestId(v);
  } else if constexpr (R.read == Read::inventoryIndices) {
    static_assert(std::is_same_v<F, std::vector<int64_t>>);
    out.clear();
    const size_t cap = R.bound > 0 ? size_t(R.bound) : SIZE_MAX;
    if (v && v->is_array()) {
      for (const value& e : v->get_array()) {
        if (out.size() >= cap) break;
        if (e.is_number()) out.push_back(readIntOr(&e, 0));
      }
    } else if (const value* one = at(o, "inventoryIndex"); !absent(one)) {
      out.push_back(readInt(one, -1, "inventoryIndex"));
    }
  } else {
    static_assert(R.read == Read::skip);
  }
}

template <class T>
void readRecord(const object& o, T& out, KeyCursor& keys) {
  static_assert(rulesNameMembers<T>(), "a wire rule names no described member");
  boost::mp11::mp_for_each<Members<T>>([&](auto d) {
    using D = decltype(d);
    constexpr FieldRule r = ruleFor<T>(D::name);
    constexpr std::string_view key = keyOf(r, D::name);
    const value* v = r.flat ? nullptr : keys.at(key);
    readField<FieldSpec{r.write, r.read, r.bound, r.itemDefault, r.flat}>(o, v, out.*D::pointer, key, keys);
  });
  WireHooks<T>::afterRead(o, out);
}

template <class T>
void readRecord(const object& o, T& out) {
  KeyCursor keys(o);
  readRecord(o, out, keys);
}

// ---- writing ---------------------------------------------------------------

template <class F>
value toValue(const F& v) {
  if constexpr (SelfCoded<F>) {
    return v.toWire();
  } else if constexpr (std::is_same_v<F, WireTime>) {
    return value(formatWireTime(v));
  } else if constexpr (std::is_same_v<F, int64_t> || std::is_same_v<F, bool>) {
    return value(v);
  } else if constexpr (std::is_same_v<F, double>) {
    return isWritableReal(v) ? value(v) : value(nullptr);
  } else if constexpr (std::is_same_v<F, std::string>) {
    return value(v);
  } else if constexpr (std::is_enum_v<F>) {
    return value(enumName(v));
  } else if constexpr (IsOptional<F>::value) {
    return v ? toValue(*v) : value(nullptr);
  } else if constexpr (IsVector<F>::value || IsSet<F>::value) {
    boost::json::array a;
    a.reserve(v.size());
    for (const auto& e : v) a.push_back(toValue(e));
    return a;
  } else if constexpr (IsMap<F>::value) {
    object m;
    m.reserve(v.size());
    for (const auto& [k, e] : v) {
      if constexpr (std::is_same_v<typename F::key_type, int64_t>) m.emplace(std::to_string(k), toValue(e));
      else m.emplace(k, toValue(e));
    }
    return m;
  } else {
    static_assert(kIsRecord<F>, "no wire rule for this field type");
    object m;
    writeRecord(v, m);
    return m;
  }
}

template <class F>
bool numberIs(const F& v, auto pred) {
  if constexpr (IsOptional<F>::value) return v && pred(*v);
  else return pred(v);
}

template <class T>
const T& defaultsOf() {
  static const T kDefaults{};
  return kDefaults;
}

template <Write W, class F>
bool shouldWrite(const F& v) {
  if constexpr (std::is_same_v<F, double>) {
    if (!isWritableReal(v)) return false;  // JSON has no NaN or infinity
  }
  if constexpr (W == Write::byType) {
    if constexpr (IsOptional<F>::value) return v.has_value();
    else return true;
  } else if constexpr (W == Write::always) {
    return true;
  } else if constexpr (W == Write::present) {
    return v.has_value();
  } else if constexpr (W == Write::nonEmpty) {
    if constexpr (IsOptional<F>::value) return v && !v->empty();
    else return !v.empty();
  } else if constexpr (W == Write::nonZero) {
    return numberIs(v, [](auto n) { return n != 0; });
  } else if constexpr (W == Write::positive) {
    return numberIs(v, [](auto n) { return n > 0; });
  } else if constexpr (W == Write::aboveOne) {
    return numberIs(v, [](auto n) { return n > 1; });
  } else if constexpr (W == Write::notOne) {
    return numberIs(v, [](auto n) { return n != 1; });
  } else if constexpr (W == Write::nonNegative) {
    return numberIs(v, [](auto n) { return n >= 0; });
  } else if constexpr (W == Write::whenTrue) {
    return v;
  } else if constexpr (W == Write::whenFalse) {
    return !v;
  } else if constexpr (W == Write::atLeastTenth) {
    return numberIs(v, [](auto n) { return n >= 0.1; });
  } else {
    static_assert(W == Write::never);
    return false;
  }
}

// A member's key as a text writer opens it: `,"key":` in one piece (the
// leading comma dropped for the first member). Empty when the key needs an
// escape, which only the escaping writer gets right.
template <class T, class D>
struct MemberKeyText {
  static constexpr std::string_view key = keyOf(ruleFor<T>(D::name), D::name);
  static constexpr bool plain = [] {
    for (const char c : key)
      if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20) return false;
    return true;
  }();
  static constexpr std::array<char, key.size() + 4> chars = [] {
    std::array<char, key.size() + 4> a{};
    a[0] = ',';
    a[1] = '"';
    for (size_t i = 0; i < key.size(); ++i) a[i + 2] = key[i];
    a[key.size() + 2] = '"';
    a[key.size() + 3] = ':';
    return a;
  }();
  static constexpr std::string_view text = plain ? std::string_view(chars.data(), chars.size()) : std::string_view();
};

// The members of `v` its rules write, in member order: put(key, keyText,
// field) for each (keyText as MemberKeyText gives it), flat(record) for a
// record whose keys sit in this object.
template <class T, class Flat, class Put>
void forEachWritten(const T& v, Flat&& flat, Put&& put) {
  static_assert(rulesNameMembers<T>(), "a wire rule names no described member");
  boost::mp11::mp_for_each<Members<T>>([&](auto d) {
    using D = decltype(d);
    constexpr FieldRule r = ruleFor<T>(D::name);
    const auto& f = v.*D::pointer;
    if constexpr (r.flat) {
      flat(f);
    } else {
      constexpr std::string_view key = keyOf(r, D::name);
      bool write = false;
      if constexpr (r.write == Write::nonDefault) write = !(f == defaultsOf<T>().*D::pointer);
      else write = shouldWrite<r.write>(f);
      if (write) put(key, MemberKeyText<T, D>::text, f);
    }
  });
}

template <class T>
void writeRecord(const T& v, object& o) {
  forEachWritten(
      v, [&](const auto& record) { writeRecord(record, o); },
      [&](std::string_view key, std::string_view, const auto& f) { o[key] = toValue(f); });
  WireHooks<T>::afterWrite(v, o);
}

// ---- writing text ------------------------------------------------------------
// The same rules as writeRecord, straight to text. A record takes this path
// when nothing of it needs a document: no hook without afterWriteText, and no
// key twice (a document would keep the last value at the first key's place).

template <class T>
inline constexpr bool kHooksWriteText =
    requires { requires WireHooks<T>::kNone; } ||
    requires(const T& v, ObjectText& w) { WireHooks<T>::afterWriteText(v, w); };

template <class T>
consteval size_t keyCount() {
  size_t n = 0;
  boost::mp11::mp_for_each<Members<T>>([&](auto d) {
    using D = decltype(d);
    using F = std::remove_cvref_t<decltype(std::declval<const T&>().*D::pointer)>;
    if constexpr (ruleFor<T>(D::name).flat) n += keyCount<F>();
    else ++n;
  });
  return n;
}

template <class T, size_t N>
consteval void collectKeys(std::array<std::string_view, N>& keys, size_t& n) {
  boost::mp11::mp_for_each<Members<T>>([&](auto d) {
    using D = decltype(d);
    using F = std::remove_cvref_t<decltype(std::declval<const T&>().*D::pointer)>;
    constexpr FieldRule r = ruleFor<T>(D::name);
    if constexpr (r.flat) collectKeys<F>(keys, n);
    else keys[n++] = keyOf(r, D::name);
  });
}

// True when the keys of the records (flat members expanded) and `extra`
// (the "type" key, or none) are all different.
template <class... T>
consteval bool keysUnique(std::string_view extra) {
  constexpr size_t n = (keyCount<T>() + ... + 0) + 1;
  std::array<std::string_view, n> keys{};
  size_t used = 0;
  (collectKeys<T>(keys, used), ...);
  keys[used++] = extra;
  for (size_t i = 0; i < used; ++i)
    for (size_t j = i + 1; j < used; ++j)
      if (!keys[i].empty() && keys[i] == keys[j]) return false;
  return true;
}

template <class T>
consteval bool textWritable() {
  bool ok = kHooksWriteText<T>;
  boost::mp11::mp_for_each<Members<T>>([&](auto d) {
    using D = decltype(d);
    using F = std::remove_cvref_t<decltype(std::declval<const T&>().*D::pointer)>;
    if constexpr (ruleFor<T>(D::name).flat) ok = ok && textWritable<F>();
  });
  return ok;
}

template <class T>
void writeRecordText(const T& v, ObjectText& w);

template <class F>
void valueText(const F& v, JsonText& t) {
  if constexpr (SelfCoded<F>) {
    t.value(v.toWire());
  } else if constexpr (std::is_same_v<F, WireTime>) {
    t.string(formatWireTime(v));
  } else if constexpr (std::is_same_v<F, bool>) {
    t.boolean(v);
  } else if constexpr (std::is_same_v<F, int64_t>) {
    t.number(v);
  } else if constexpr (std::is_same_v<F, double>) {
    if (isWritableReal(v)) t.number(v);
    else t.null();
  } else if constexpr (std::is_same_v<F, std::string>) {
    t.string(v);
  } else if constexpr (std::is_enum_v<F>) {
    t.string(enumName(v));
  } else if constexpr (IsOptional<F>::value) {
    if (v) valueText(*v, t);
    else t.null();
  } else if constexpr (IsVector<F>::value || IsSet<F>::value) {
    t.raw('[');
    bool first = true;
    for (const auto& e : v) {
      if (!first) t.raw(',');
      first = false;
      valueText(e, t);
    }
    t.raw(']');
  } else if constexpr (IsMap<F>::value) {
    t.raw('{');
    ObjectText m(t);
    for (const auto& [k, e] : v) {
      if constexpr (std::is_same_v<typename F::key_type, int64_t>) valueText(e, m.key(std::to_string(k)));
      else valueText(e, m.key(k));
    }
    t.raw('}');
  } else {
    static_assert(kIsRecord<F>, "no wire rule for this field type");
    if constexpr (textWritable<F>() && keysUnique<F>("")) {
      t.raw('{');
      ObjectText m(t);
      writeRecordText(v, m);
      t.raw('}');
    } else {
      object m;
      writeRecord(v, m);
      t.value(m);
    }
  }
}

template <class T>
void writeRecordText(const T& v, ObjectText& w) {
  forEachWritten(
      v, [&](const auto& record) { writeRecordText(record, w); },
      [&](std::string_view key, std::string_view keyText, const auto& f) {
        valueText(f, keyText.empty() ? w.key(key) : w.plainKey(keyText));
      });
  if constexpr (!requires { requires WireHooks<T>::kNone; }) WireHooks<T>::afterWriteText(v, w);
}

}  // namespace detail

// True when writeDescribedText writes `T` (with `extra` as a key of the same
// object) exactly as writeDescribed and the serializer would.
template <class... T>
consteval bool writesText(std::string_view extra) {
  return (detail::textWritable<T>() && ...) && detail::keysUnique<T...>(extra);
}

// The members writeDescribed writes, as text; only for records where
// writesText holds.
template <class T>
void writeDescribedText(const T& v, ObjectText& w) {
  detail::writeRecordText(v, w);
}

// Reads the described members of `out` from `o` (members keep their value
// for absent keys); throws WireError for a strict field of the wrong kind.
template <class T>
void readDescribed(const object& o, T& out) {
  detail::readRecord(o, out);
}

using KeyCursor = detail::KeyCursor;

// The same, with a cursor shared by several records read from one object
// (a base record and its own members): each goes on where the last stopped.
template <class T>
void readDescribed(const object& o, T& out, KeyCursor& keys) {
  detail::readRecord(o, out, keys);
}

// Appends the described members of `v` to `o` in description order.
template <class T>
void writeDescribed(const T& v, object& o) {
  detail::writeRecord(v, o);
}

}  // namespace vorthune::codec
