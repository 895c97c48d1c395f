/*
 * Parses the preferences text into a JSON object, reads typed values out of it, and merges changes
 * back into such an object for writing. readValues copies out the kinds it knows, while
 * applyChanges edits the parsed object itself, so entries that readValues skips, such as nested
 * objects, are still there for writeDocument. salvageTextEntries takes raw text instead, for input
 * on which parseDocument returns nullopt.
 */
#include "platform/store/preferences_document.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>
#include <cmath>
#include <limits>

namespace engine::prefs {
namespace {

boost::json::value toJson(const Value& v) {
  return std::visit(
      [](const auto& x) -> boost::json::value {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::vector<std::string>>) {
          boost::json::array a;
          for (const auto& s : x) a.emplace_back(s);
          return a;
        } else {
          return boost::json::value(x);
        }
      },
      v);
}

bool isNonFinite(const boost::json::value& v) { return v.is_double() && !std::isfinite(v.get_double()); }

void dropNonFinite(boost::json::value& v);

void dropNonFinite(boost::json::object& o) {
  for (auto it = o.begin(); it != o.end();) {
    if (isNonFinite(it->value())) {
      // erase returns the entry to look at next, so stepping forward here as well would leave one
      // unchecked.
      it = o.erase(it);
    } else {
      dropNonFinite(it->value());
      ++it;
    }
  }
}

void dropNonFinite(boost::json::value& v) {
  if (auto* o = v.if_object()) {
    dropNonFinite(*o);
  } else if (auto* a = v.if_array()) {
    // Null keeps the positions, and keeps a list that held a number from
    // reading back as a list of text.
    for (auto& e : *a) {
      if (isNonFinite(e)) e = nullptr;
      else dropNonFinite(e);
    }
  }
}

// The JSON string literal that opens at `at`, decoded; none when it is cut,
// holds a raw control character or a bad escape.
std::optional<std::string> stringLiteralAt(std::string_view text, size_t& at) {
  if (at >= text.size() || text[at] != '"') return std::nullopt;
  size_t i = at + 1;
  while (i < text.size() && text[i] != '"') {
    if (static_cast<unsigned char>(text[i]) < 0x20) return std::nullopt;
    // An escape counts as two bytes, so an escaped quote does not end the literal: in "a\"b" the
    // index goes 1, 2, 4, 5 and stops at the closing quote. A backslash as the last byte pushes it
    // past the end, which counts as cut.
    i += text[i] == '\\' ? 2 : 1;
  }
  if (i >= text.size()) return std::nullopt;
  boost::system::error_code ec;
  boost::json::value v = boost::json::parse(text.substr(at, i + 1 - at), ec);
  if (ec || !v.is_string()) return std::nullopt;
  at = i + 1;
  return std::string(v.get_string());
}

void skipSpace(std::string_view text, size_t& at) {
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) ++at;
}

}  // namespace

// A newer clear drops the older keys but not the keys that came with it: {a=1} under {cleared,
// b=2} gives {cleared, b=2}. A removal stays as a nullopt entry, because applyChanges still has to
// erase that key from the document.
void Changes::absorb(Changes&& newer) {
  if (newer.cleared) {
    cleared = true;
    keys.clear();
  }
  for (auto& [k, v] : newer.keys) keys.insert_or_assign(k, std::move(v));
}


bool isStorable(const Value& v) {
  if (const auto* d = std::get_if<double>(&v)) return std::isfinite(*d);
  if (const auto* s = std::get_if<std::string>(&v)) return isValidUtf8(*s);
  if (const auto* l = std::get_if<std::vector<std::string>>(&v)) {
    for (const auto& s : *l) {
      if (!isValidUtf8(s)) return false;
    }
  }
  return true;
}

std::optional<boost::json::object> parseDocument(std::string_view text) {
  boost::system::error_code ec;
  boost::json::value doc = boost::json::parse(text, ec);
  if (ec || !doc.is_object()) return std::nullopt;
  return std::move(doc.get_object());
}

// An unsigned number above the int64_t range is capped: 9223372036854775808 reads as
// 9223372036854775807.
Values readValues(const boost::json::object& doc) {
  Values out;
  for (const auto& [k, v] : doc) {
    std::string key(k);
    if (v.is_string()) out[key] = std::string(v.get_string());
    else if (v.is_bool()) out[key] = v.get_bool();
    else if (v.is_int64()) out[key] = v.get_int64();
    else if (v.is_uint64()) out[key] = int64_t(std::min<uint64_t>(v.get_uint64(), std::numeric_limits<int64_t>::max()));
    else if (v.is_double() && std::isfinite(v.get_double())) out[key] = v.get_double();
    else if (v.is_array()) {
      std::vector<std::string> list;
      bool ok = true;
      for (const auto& e : v.get_array()) {
        if (!e.is_string()) {
          ok = false;
          break;
        }
        list.emplace_back(e.get_string());
      }
      // An empty array reads as an empty list; one element that is not text leaves the whole key
      // out.
      if (ok) out[key] = std::move(list);
    }
  }
  return out;
}

void applyChanges(boost::json::object& doc, const Changes& changes) {
  if (changes.cleared) doc.clear();
  for (const auto& [k, v] : changes.keys) {
    if (v) doc[k] = toJson(*v);
    else doc.erase(k);
  }
  dropNonFinite(doc);
}

std::string writeDocument(const boost::json::object& doc) { return boost::json::serialize(doc); }

std::vector<std::pair<std::string, std::string>> salvageTextEntries(std::string_view text, std::string_view prefix) {
  std::vector<std::pair<std::string, std::string>> out;
  const std::string opening = "\"" + std::string(prefix);
  // The search resumes one byte after the last opening quote, so a damaged literal cannot swallow
  // its neighbours. Values can match too, but fail at the colon: with prefix w. in
  // "k":"w.1","w.2":"x", w.1 is followed by a comma and skipped, and w.2 gives a pair.
  for (size_t start = text.find(opening); start != std::string_view::npos; start = text.find(opening, start + 1)) {
    size_t at = start;
    auto key = stringLiteralAt(text, at);
    if (!key || key->compare(0, prefix.size(), prefix) != 0) continue;
    skipSpace(text, at);
    if (at >= text.size() || text[at] != ':') continue;
    ++at;
    skipSpace(text, at);
    auto value = stringLiteralAt(text, at);
    if (value) out.emplace_back(std::move(*key), std::move(*value));
  }
  return out;
}

}  // namespace engine::prefs
