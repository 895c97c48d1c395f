/*
 * Fills C++ records from parsed JSON objects, choosing how to treat each member at compile time
 * from its type and its rule. readRecord walks the described members in order, finds each value
 * through a KeyCursor and passes it to readField, which carries out the named read rules and
 * leaves by-type members to readStrict. That in turn calls readRecord for nested records and
 * readMap for maps. Value pointers may be null, so branches test them before use. Depending on the
 * branch, a value of the wrong kind throws WireError, is skipped, or gives a default.
 * WireHooks<T>::afterRead runs once the members are filled.
 */
#pragma once
// The reading half of the described wire records: every field rule read
// from a JSON object. Include described_codec.h, not this.
#include "core/codec/described_codec_rules.h"
#include "core/json.h"

namespace vorthune::codec {
namespace detail {

// ---- reading ---------------------------------------------------------------

// Room for a list read from `items` of which at most `cap` (0: no cap) are
// kept: one allocation instead of one per doubling.
template <class F>
void reserveList(F& out, const boost::json::array& items, size_t cap) {
  // 1000 items with a cap of 50 reserve 50; with a cap of 0 they reserve 1000. Skipped items
  // merely leave spare room.
  out.reserve(cap > 0 && cap < items.size() ? cap : items.size());
}

// A map from an object: integer keys must parse (others are skipped), a
// non-object is the empty map. Values of the wrong kind throw, or with
// `Lenient` are skipped; record values that are not objects are skipped.
template <bool Lenient, class F>
void readMap(const value* v, F& out, std::string_view key, int32_t cap) {
  using K = typename F::key_type;
  using V = typename F::mapped_type;
  // Cleared before the kind check, so an absent map ends up empty and does not keep the member's
  // earlier entries.
  out.clear();
  if (!v || !v->is_object()) return;
  for (const auto& kv : v->get_object()) {
    // Counts entries kept, not entries seen: a skipped one does not use up the cap.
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
      // A null is not a number, so the lenient mode drops it; the strict mode stores it as the
      // default 0.
      if (Lenient && !e.is_number()) continue;
      if constexpr (std::is_same_v<V, int64_t>) out[k] = readInt(&e, 0, key);
      else out[k] = readReal(&e, 0, key);
    } else if constexpr (SelfCoded<V>) {
      if (!e.is_object()) continue;
      if (auto rec = V::fromWire(&e)) out[k] = std::move(*rec);
    } else {
      static_assert(std::is_same_v<V, std::string>);
      // Text values of another kind are skipped in both modes; only the numeric readers above can
      // throw.
      if (!e.is_string()) continue;
      out[k] = std::string(e.get_string());
    }
  }
}

// The value already in `out` is the default for integers, reals, texts and enums, so callers pass
// a record with its defaults set. Optionals and containers are reset or emptied instead when the
// value is absent.
template <class F>
void readStrict(const value* v, F& out, std::string_view key, int32_t cap) {
  if constexpr (SelfCoded<F>) {
    // Both an absent value and one that fromWire refuses give a fresh F{}, not the member's
    // earlier value.
    out = absent(v) ? F{} : F::fromWire(v).value_or(F{});
  } else if constexpr (kIsOptionalSelfCoded<F>) {
    if (absent(v)) out.reset();
    else out = F::value_type::fromWire(v);
  } else if constexpr (std::is_same_v<F, std::optional<bool>>) {
    // Keeps three states apart: true, false and unset. Unlike the plain bool below, another kind
    // throws.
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
    // The member's earlier value plays no part here, unlike in the numeric branches.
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
      // Reuses the buffer of a text already held; emplace is for the unset case only.
      if (out) out->assign(s.data(), s.size());
      else out.emplace(s.data(), s.size());
    } else {
      out = readOptionalString(v, key);
    }
    // The byte size is only a cheap first test: "ééé" is 6 bytes but 3 UTF-16 units, so a cap of 3
    // still makes the call.
    if (out && cap > 0 && out->size() > size_t(cap)) *out = cutToUtf16Units(*out, size_t(cap));
  } else if constexpr (std::is_enum_v<F>) {
    if (auto name = readOptionalString(v, key)) {
      // An unknown name leaves the member as it was, so names added by a newer peer do not fail
      // the record.
      if (auto e = enumFromName<F>(*name)) out = *e;
    }
  } else if constexpr (kIsOptionalRecord<F>) {
    // A nested record that is optional: an object gives it, anything else none.
    if (v && v->is_object()) {
      // Read into a fresh record, so nothing of an earlier value shows through, and `out` is
      // untouched if a member throws.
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
      // Items past the cap are not looked at: with a cap of 2, [1, 2, "x"] gives 1 and 2 and does
      // not throw.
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
        // A null item is kept as an unset entry, so positions hold: [5, null, 7] gives three
        // entries.
        out.push_back(readOptionalInt(&e, key));
      } else if constexpr (std::is_same_v<Item, int64_t>) {
        // Checked here because readInt would take a null as its default 0; in this list a null
        // throws.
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
    // Read in place: members without a key keep their values, and a non-object leaves the whole
    // record as it was.
    if (v && v->is_object()) readRecord(v->get_object(), out);
  }
}

// The rule is a template argument, so each field compiles just its own branch and the
// static_asserts reject a rule on an unsuitable type. `o` is there for rules that read more than
// the one value.
template <FieldSpec R, class F>
void readField(const object& o, const value* v, F& out, std::string_view key, KeyCursor& keys) {
  if constexpr (R.flat) {
    static_assert(kIsRecord<F>, "only a described record can sit flat in its parent");
    // The nested record's keys sit in the same object, so it shares the cursor and `v` is not
    // used.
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
      // Empty texts are dropped too: ["a", "", 3] gives only "a".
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
      // The bound counts kept numbers: positiveIntList with a bound of 2 reads [0, 5, -2, 7] as 5
      // and 7.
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
      // For ["a", 3], textListAny keeps "a" and "3", the second as JSON text, while anyTextList
      // keeps only "a".
      if (e.is_string()) out.emplace_back(e.get_string());
      else if constexpr (R.read == Read::textListAny) out.push_back(json::serialize(e));
    }
  } else if constexpr (R.read == Read::listOrEmpty) {
    static_assert(IsVector<F>::value);
    // Catches a present value of another kind, which the strict readers below would throw on; a
    // null pointer goes on to them and also gives an empty list.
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
      // The optional form tells a missing or non-text value (unset) from an empty text; the plain
      // form leaves that to readBoundedString.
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
        // A non-text item becomes an empty text and is not dropped, so later items keep their
        // positions: ["a", 7, "b"] gives three entries.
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
      // Used when the list is missing or not an array: {"inventoryIndex": 3} gives the single
      // entry 3. An empty array counts as a list and stays empty.
      out.push_back(readInt(one, -1, "inventoryIndex"));
    }
  } else {
    // Leaves the member untouched. A new Read value without a branch above fails to compile here.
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
    // A flat member has no key of its own, so it makes no lookup and the cursor stays where it is.
    const value* v = r.flat ? nullptr : keys.at(key);
    // The spec leaves out the key, which goes as an argument, so fields of one type with equal
    // rules share one instantiation.
    readField<FieldSpec{r.write, r.read, r.bound, r.itemDefault, r.flat}>(o, v, out.*D::pointer, key, keys);
  });
  // Runs last so that it sees all members filled; a member that throws prevents it. For a flat
  // record it runs before the parent's later members are read.
  WireHooks<T>::afterRead(o, out);
}

template <class T>
void readRecord(const object& o, T& out) {
  // A cursor belongs to one object, so each nested object starts with its own.
  KeyCursor keys(o);
  readRecord(o, out, keys);
}

}  // namespace detail
}  // namespace vorthune::codec
