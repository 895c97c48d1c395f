#pragma once
// A map keyed by tile key text ("<floorId>:<x>:<y>", as the world model's
// overlays keep them) that iterates in insertion order like any world-model
// map, and answers "is there an entry on this tile?" from packed integers,
// without building the key: the walk test asks that for every neighbour.
#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ordered_map.h"
#include "sim/tile_table.h"

namespace vorthune {

// The tile a key names when it is exactly the text "<floorId>:<x>:<y>" of
// three decimal integers; other keys name no tile.
std::optional<TileKey3> parseTileKey(std::string_view key);

template <class V>
class TileKeyedMap {
  using Map = InsertionOrderedMap<std::string, V>;

 public:
  using iterator = typename Map::iterator;
  using const_iterator = typename Map::const_iterator;

  size_t size() const { return _map.size(); }
  bool empty() const { return _map.empty(); }
  bool contains(const std::string& key) const { return _map.contains(key); }
  bool containsTile(int64_t floorId, int64_t x, int64_t y) const {
    const TilePresence::Floor* p = _presence.floor(floorId);
    return p && p->maybe(x, y) && _tiles.contains(floorId, x, y);
  }
  V* find(const std::string& key) { return _map.find(key); }
  const V* find(const std::string& key) const { return _map.find(key); }
  V& at(const std::string& key) { return _map.at(key); }
  const V& at(const std::string& key) const { return _map.at(key); }

  V& set(const std::string& key, V v) {
    if (!_map.contains(key)) index(key);
    return _map.set(key, std::move(v));
  }
  V& operator[](const std::string& key) {
    if (!_map.contains(key)) index(key);
    return _map[key];
  }
  V& putIfAbsent(const std::string& key, V v) {
    if (!_map.contains(key)) index(key);
    return _map.putIfAbsent(key, std::move(v));
  }
  bool erase(const std::string& key) {
    if (!_map.erase(key)) return false;
    unindex(key);
    return true;
  }
  std::optional<V> take(const std::string& key) {
    std::optional<V> out = _map.take(key);
    if (out) unindex(key);
    return out;
  }
  void clear() {
    _map.clear();
    _tiles.clear();
    _presence.clear();
  }
  std::vector<std::string> keys() const { return _map.keys(); }
  // The tiles of the keys that name one.
  const TileTable<char>& tiles() const { return _tiles; }
  const TilePresence::Floor* presence(int64_t floorId) const { return _presence.floor(floorId); }

  iterator begin() { return _map.begin(); }
  iterator end() { return _map.end(); }
  const_iterator begin() const { return _map.begin(); }
  const_iterator end() const { return _map.end(); }

 private:
  void index(const std::string& key) {
    if (auto t = parseTileKey(key)) {
      _tiles(t->floorId, t->x, t->y) = 1;
      _presence.set(t->floorId, t->x, t->y);
    }
  }
  void unindex(const std::string& key) {
    if (auto t = parseTileKey(key)) {
      _tiles.erase(t->floorId, t->x, t->y);
      _presence.clear(t->floorId, t->x, t->y);
    }
  }

  Map _map;
  TileTable<char> _tiles;
  TilePresence _presence;
};

}  // namespace vorthune
