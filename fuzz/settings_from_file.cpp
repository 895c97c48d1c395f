// Any text found as the settings file: it reads as a document or is refused;
// the values read hold no number that is not finite; and whatever the store
// writes after one change (keys of other instances kept) reads back with the
// same values. Never write what the reader refuses. What the salvage reader
// takes from a file that does not parse is valid text under the asked prefix.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/store/preferences_document.h"

namespace prefs = engine::prefs;

namespace {

bool sameValue(const prefs::Value& a, const prefs::Value& b) {
  if (a.index() != b.index()) return false;
  if (const auto* d = std::get_if<double>(&a)) {
    // The parser may move a real by one unit in the last place.
    const double e = std::get<double>(b);
    return *d == e || std::fabs(*d - e) <= 1e-15 * std::fmax(std::fabs(*d), std::fabs(e));
  }
  return a == b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // What is salvaged from a damaged file is text the store could hold.
  for (const auto& [key, value] : prefs::salvageTextEntries(text, "save_v1_")) {
    if (key.compare(0, 8, "save_v1_") != 0 || !prefs::isValidUtf8(key) || !prefs::isValidUtf8(value)) std::abort();
  }
  auto doc = prefs::parseDocument(text);
  if (!doc) return 0;
  prefs::Values values = prefs::readValues(*doc);
  for (const auto& [k, v] : values) {
    if (!prefs::isStorable(v)) std::abort();
  }

  // One change of this instance: a new key, and the first key removed.
  prefs::Changes changes;
  changes.keys["fuzz_written_v1"] = prefs::Value(int64_t(size));
  if (!doc->empty()) changes.keys[std::string(doc->begin()->key())] = std::nullopt;
  prefs::applyChanges(*doc, changes);
  for (const auto& [k, v] : changes.keys) {
    if (v) values[k] = *v;
    else values.erase(k);
  }

  const std::string written = prefs::writeDocument(*doc);
  auto back = prefs::parseDocument(written);
  if (!back) std::abort();
  const prefs::Values reread = prefs::readValues(*back);
  if (reread.size() != values.size()) std::abort();
  for (const auto& [k, v] : values) {
    auto it = reread.find(k);
    if (it == reread.end() || !sameValue(v, it->second)) std::abort();
  }
  return 0;
}
