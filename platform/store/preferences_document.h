#pragma once
// The text of the preferences file: reading it into typed values, and merging
// one instance's changes into what is on disk. Pure functions: no files, no
// threads, so the reader can be fuzzed on its own.
#include <boost/json/object.hpp>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/intl/utf8.h"

namespace engine::prefs {

using Value = std::variant<std::string, int64_t, double, bool, std::vector<std::string>>;
using Values = std::map<std::string, Value>;

// What one instance changed since it read the file: a key set to a value, or
// removed (nullopt). `cleared` drops every key first.
struct Changes {
  bool cleared = false;
  std::map<std::string, std::optional<Value>> keys;
  bool empty() const { return !cleared && keys.empty(); }
  // Puts `newer` on top of these changes.
  void absorb(Changes&& newer);
};

using engine::isValidUtf8;
// A value the file can hold: finite numbers, UTF-8 text.
bool isStorable(const Value& v);

// The document as an object; nullopt when the text is not a JSON object.
std::optional<boost::json::object> parseDocument(std::string_view text);
// The values this store understands. Other kinds (null, objects, mixed lists)
// and numbers that are not finite (the parser reads 0e400 as NaN and 1e400 as
// infinity) are left out, so the key's default applies.
Values readValues(const boost::json::object& doc);
// `changes` applied to `doc`; keys of other instances and other kinds are kept.
// Numbers that are not finite are dropped (null inside a list) wherever they
// are, since JSON cannot hold them and a file holding them would not read back.
void applyChanges(boost::json::object& doc, const Changes& changes);
std::string writeDocument(const boost::json::object& doc);

// What still reads of a document that does not parse: each text value whose
// key begins with `prefix`, in the file's order. Every candidate is found by
// its key's opening quote and read on its own, so a cut or stray bytes cost
// only the entries they hit, never the ones after them.
std::vector<std::pair<std::string, std::string>> salvageTextEntries(std::string_view text, std::string_view prefix);

}  // namespace engine::prefs
