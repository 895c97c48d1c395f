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

#include "core/codec/described_codec_read.h"
#include "core/codec/described_codec_rules.h"

namespace vorthune::codec {
namespace detail {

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
