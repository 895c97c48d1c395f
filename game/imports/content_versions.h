#pragma once
// Protocol and content versions. A world admits clients by their protocol
// version and tells them the "configVersion" of each catalogue it loaded.
#include <boost/json/fwd.hpp>
#include <cstdint>
#include <optional>

namespace vorthune {

// The simulation protocol version: this side speaks 1 and accepts 1 and up.
struct ClientSimVersion {
  static constexpr int64_t kCurrent = 1;
  static constexpr int64_t kMinimum = 1;
  // A finite, whole, non-negative number; nothing for anything else (a
  // text, 1.5, -1, null, absent).
  static std::optional<int64_t> tryParse(const boost::json::value* value);
  static bool requiresStoreUpdate(const boost::json::value* value) {
    auto v = tryParse(value);
    return !v || *v < kMinimum;
  }
};

struct ContentVersionSet {
  int64_t spells = 0, items = 0, monsters = 0, maps = 0;
  bool operator==(const ContentVersionSet&) const = default;
  boost::json::object toJson() const;
  // A non-object gives all four 0; each key through ClientSimVersion::tryParse.
  static ContentVersionSet fromJson(const boost::json::value& value);
};

class LoadedContentVersions {
 public:
  static void noteItems(const boost::json::value& doc) { _items = read(doc); }
  static void noteArmorItems(const boost::json::value& doc) { _armorItems = read(doc); }
  static void noteMonsters(const boost::json::value& doc) { _monsters = read(doc); }
  static void noteSpells(const boost::json::value& doc) { _spells = read(doc); }
  static void noteMaps(const boost::json::value& doc) { _maps = read(doc); }

  static int64_t items() { return _items; }
  static int64_t armorItems() { return _armorItems; }
  static int64_t monsters() { return _monsters; }
  static int64_t spells() { return _spells; }
  static int64_t maps() { return _maps; }
  static void reset() { _items = _armorItems = _monsters = _spells = _maps = 0; }
  // Items report the larger of the item and armour catalogues.
  static ContentVersionSet snapshot();

  // "configVersion" read as a protocol version is (3.0 is 3; the text "3",
  // 3.5 and -3 are 0); 0 when absent or not an object.
  static int64_t read(const boost::json::value& doc);

 private:
  static inline int64_t _items = 0, _armorItems = 0, _monsters = 0, _spells = 0, _maps = 0;
};

}  // namespace vorthune
