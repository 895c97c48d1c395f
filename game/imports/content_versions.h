#pragma once
// Content versions of the loaded catalogues, from each document's
// "configVersion"; a world compares them with its own (the world step owns the
// comparison, this only records them).
#include <boost/json/fwd.hpp>
#include <cstdint>

namespace vorthune {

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

  // A number (truncated) or integer text; 0 when absent or not a version.
  static int64_t read(const boost::json::value& doc);

 private:
  static inline int64_t _items = 0, _armorItems = 0, _monsters = 0, _spells = 0, _maps = 0;
};

}  // namespace vorthune
