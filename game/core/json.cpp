/*
 * Looks up, converts, parses and writes JSON while keeping NaN and infinity out of members and
 * elements. Lookups and converters chain through pointers: a missing field is nullptr, which the
 * converters answer with none. Parsing cleans the new tree in place with dropNonFinite, and
 * serializing cleans a copy when the written text calls for it. Stored text gets a second parse,
 * after its bare non-finite words are rewritten as numbers.
 */
#include "core/json.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <cmath>
#include <limits>
#include <utility>

#include "core/numbers.h"

namespace vorthune::json {

const value* field(const object& o, std::string_view key) { return o.if_contains(key); }

const value* field(const value& o, std::string_view key) {
  const auto* obj = o.if_object();
  return obj ? obj->if_contains(key) : nullptr;
}

std::optional<int64_t> asInt(const value* v) {
  if (!v) return std::nullopt;
  if (v->is_int64()) return v->get_int64();
  if (v->is_uint64()) return clampToInt(v->get_uint64());
  if (v->is_double()) {
    double d = v->get_double();
    // truncateToInt would turn NaN into 0, which callers couldn't tell from a real 0. Infinity
    // goes on and clamps to an end of the range.
    if (std::isnan(d)) return std::nullopt;
    return truncateToInt(d);
  }
  return std::nullopt;
}

std::optional<double> asDouble(const value* v) {
  if (!v) return std::nullopt;
  if (v->is_double()) {
    double d = v->get_double();
    if (!std::isfinite(d)) return std::nullopt;
    return d;
  }
  // Integers beyond 2^53 may lose their low digits here, as a double can't hold them all.
  if (v->is_int64()) return double(v->get_int64());
  if (v->is_uint64()) return double(v->get_uint64());
  return std::nullopt;
}

std::optional<bool> asBool(const value* v) {
  if (v && v->is_bool()) return v->get_bool();
  return std::nullopt;
}

std::optional<std::string> asString(const value* v) {
  if (v && v->is_string()) return std::string(v->get_string());
  return std::nullopt;
}

const array* arrayOf(const value* v) { return v ? v->if_array() : nullptr; }

const object* objectOf(const value* v) { return v ? v->if_object() : nullptr; }

value number(double d) { return std::isfinite(d) ? value(d) : value(0.0); }

namespace json_detail {

bool isNonFinite(const value& v) { return v.is_double() && !std::isfinite(v.get_double()); }

}  // namespace json_detail

bool dropNonFinite(object& o) {
  bool dropped = false;
  for (auto it = o.begin(); it != o.end();) {
    if (json_detail::isNonFinite(it->value())) {
      // stable_erase returns the position of the next member, so this branch must not advance the
      // iterator as well.
      it = o.stable_erase(it);  // keeps the order of the other members
      dropped = true;
    } else {
      // The recursive call stands left of the `||` so that it always runs; the other way round,
      // cleaning would stop after the first dropped number.
      dropped = dropNonFinite(it->value()) || dropped;
      ++it;
    }
  }
  return dropped;
}

bool dropNonFinite(value& v) {
  if (auto* o = v.if_object()) return dropNonFinite(*o);
  bool dropped = false;
  if (auto* a = v.if_array()) {
    for (auto& e : *a) {
      if (json_detail::isNonFinite(e)) {
        // [1, 1e400, 3] becomes [1, null, 3].
        e = nullptr;
        dropped = true;
      } else {
        dropped = dropNonFinite(e) || dropped;
      }
    }
  }
  return dropped;
}

std::optional<value> parse(std::string_view text, std::string* error) {
  boost::system::error_code ec;
  value v = boost::json::parse(text, ec);
  if (ec) {
    if (error) *error = ec.message();
    return std::nullopt;
  }
  dropNonFinite(v);
  return v;
}

namespace json_detail {

// The text with every bare NaN, Infinity or -Infinity outside a string
// spelled as a number the parser reads as that value (0e400, 1e400,
// -1e400), so that the parse drops it as it drops those.
std::string nonFiniteAsNumbers(std::string_view text) {
  static constexpr std::pair<std::string_view, std::string_view> kSpellings[] = {
      {"-Infinity", "-1e400"}, {"Infinity", "1e400"}, {"NaN", "0e400"}};
  std::string out;
  out.reserve(text.size());
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      out.push_back(c);
      // The character after a backslash is copied unexamined, so an escaped quote doesn't end the
      // string and words inside strings stay untouched.
      if (c == '\\' && i + 1 < text.size()) {
        out.push_back(text[++i]);
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') inString = true;
    const std::string_view rest = text.substr(i);
    bool replaced = false;
    for (const auto& [word, number] : kSpellings) {
      if (rest.starts_with(word)) {
        out.append(number);
        // One less than the word's length, because the loop's own increment takes the last step:
        // [NaN,1] becomes [0e400,1].
        i += word.size() - 1;
        replaced = true;
        break;
      }
    }
    if (!replaced) out.push_back(c);
  }
  return out;
}

}  // namespace json_detail

std::optional<value> parseStored(std::string_view text, std::string* error) {
  // Well-formed text returns here without a rewrite. Success is told by the result and not by
  // `error`, which keeps the first parse's message even when the second one succeeds.
  if (auto v = parse(text, error)) return v;
  if (!mayHoldNonFinite(text)) return std::nullopt;
  return parse(json_detail::nonFiniteAsNumbers(text), error);
}

bool mayHoldNonFinite(std::string_view written) {
  // The serializer spells them NaN, Infinity and -Infinity.
  return written.find("NaN") != std::string_view::npos || written.find("Infinity") != std::string_view::npos;
}

namespace json_detail {

// The common case pays one scan of the text; a copy is cleaned only when
// the text may hold such a number.
template <class V>
std::string serializeFinite(const V& v) {
  std::string out = boost::json::serialize(v);
  if (!mayHoldNonFinite(out)) return out;
  // Copied because dropNonFinite edits in place and the caller's document must stay as it is.
  V clean = v;
  // When the match was only a word inside a string, nothing is dropped and the first text is
  // returned.
  return dropNonFinite(clean) ? boost::json::serialize(clean) : out;
}

}  // namespace json_detail

std::string serialize(const value& v) { return json_detail::serializeFinite(v); }
std::string serialize(const object& o) { return json_detail::serializeFinite(o); }

}  // namespace vorthune::json
