#pragma once
// A per-tile overlay map (walk blocks, magic walls) that answers "nothing
// here" without a hash lookup: a presence grid per floor (one byte per tile,
// TilePresence) sits in front of the insertion-ordered map. The walk test
// finds a floor's grid once and reads it for every tile a path looks at.
#include <cstdint>
#include <utility>
#include <vector>

#include "core/ordered_map.h"
#include "core/tile_geometry.h"
#include "sim/tile_table.h"
#include "sim/world/terrain_epoch.h"

namespace vorthune {

template <class V>
class TileOverlayMap {
  using Map = InsertionOrderedMap<FloorTile, V, FloorTileHash>;

 public:
  TileOverlayMap() = default;
  TileOverlayMap(const TileOverlayMap&) = default;
  TileOverlayMap& operator=(const TileOverlayMap&) = default;
  // The map moved from is left empty, with an epoch of its own: it must not
  // pass for the tiles it handed on.
  TileOverlayMap(TileOverlayMap&& o) : _map(std::move(o._map)), _presence(std::move(o._presence)), _epoch(o._epoch) {
    o.forget();
  }
  TileOverlayMap& operator=(TileOverlayMap&& o) {
    if (this != &o) {
      _map = std::move(o._map);
      _presence = std::move(o._presence);
      _epoch = o._epoch;
      o.forget();
    }
    return *this;
  }

  bool empty() const { return _map.empty(); }
  size_t size() const { return _map.size(); }
  bool contains(const FloorTile& t) const {
    if (_map.empty()) return false;
    return containsOn(_presence.floor(t.floorId), t);
  }
  // With the floor's grid found once (`presence(t.floorId)`).
  bool containsOn(const TilePresence::Floor* floor, const FloorTile& t) const {
    if (!floor || !floor->maybe(t.x, t.y)) return false;
    // A set byte is the tile itself, except on a floor past the grid's cap.
    return !floor->everywhere || _map.contains(t);
  }
  // The tiles of one floor that hold an entry (null: none ever did).
  const TilePresence::Floor* presence(int64_t floorId) const {
    return _map.empty() ? nullptr : _presence.floor(floorId);
  }
  V* find(const FloorTile& t) { return contains(t) ? _map.find(t) : nullptr; }
  const V* find(const FloorTile& t) const { return contains(t) ? _map.find(t) : nullptr; }
  // The terrain epoch of the last change of the tiles held (0: none ever).
  uint64_t epoch() const { return _epoch; }
  V& set(const FloorTile& t, V v) {
    _epoch = nextTerrainEpoch();
    _presence.set(t.floorId, t.x, t.y);
    return _map.set(t, std::move(v));
  }
  V& operator[](const FloorTile& t) {
    if (V* v = _map.find(t)) return *v;
    return set(t, V{});
  }
  bool erase(const FloorTile& t) {
    if (!_map.erase(t)) return false;
    _epoch = nextTerrainEpoch();
    _presence.clear(t.floorId, t.x, t.y);
    return true;
  }
  void clear() {
    if (!_map.empty()) _epoch = nextTerrainEpoch();
    _map.clear();
    _presence.clear();
  }
  std::vector<FloorTile> keys() const { return _map.keys(); }

  // Values may change in place; keys never do, so the grid stays right.
  auto begin() { return _map.begin(); }
  auto end() { return _map.end(); }
  auto begin() const { return _map.begin(); }
  auto end() const { return _map.end(); }

 private:
  void forget() {
    _map.clear();
    _presence.clear();
    _epoch = nextTerrainEpoch();
  }

  Map _map;
  TilePresence _presence;
  uint64_t _epoch = 0;
};

}  // namespace vorthune
