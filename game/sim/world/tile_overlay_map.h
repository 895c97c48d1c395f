#pragma once
// A per-tile overlay map (walk blocks, magic walls) that answers "nothing
// here" without a hash lookup for almost every tile: a small counting filter
// over the tiles it holds sits in front of the insertion-ordered map. The walk
// test asks it for every tile a path or placement looks at.
#include <array>
#include <cstdint>
#include <vector>

#include "core/ordered_map.h"
#include "sim/tile_geometry.h"

namespace vorthune {

template <class V>
class TileOverlayMap {
  using Map = InsertionOrderedMap<FloorTile, V, FloorTileHash>;

 public:
  bool empty() const { return _map.empty(); }
  size_t size() const { return _map.size(); }
  bool contains(const FloorTile& t) const { return !_map.empty() && _counts[slot(t)] != 0 && _map.contains(t); }
  V* find(const FloorTile& t) { return contains(t) ? _map.find(t) : nullptr; }
  const V* find(const FloorTile& t) const { return contains(t) ? _map.find(t) : nullptr; }
  V& set(const FloorTile& t, V v) {
    if (!_map.contains(t)) ++_counts[slot(t)];
    return _map.set(t, std::move(v));
  }
  V& operator[](const FloorTile& t) {
    if (V* v = _map.find(t)) return *v;
    return set(t, V{});
  }
  bool erase(const FloorTile& t) {
    if (!_map.erase(t)) return false;
    --_counts[slot(t)];
    return true;
  }
  void clear() {
    _map.clear();
    _counts.fill(0);
  }
  std::vector<FloorTile> keys() const { return _map.keys(); }

  // Values may change in place; keys never do, so the filter stays right.
  auto begin() { return _map.begin(); }
  auto end() { return _map.end(); }
  auto begin() const { return _map.begin(); }
  auto end() const { return _map.end(); }

 private:
  static constexpr size_t kSlots = 4096;
  static size_t slot(const FloorTile& t) {
    const uint64_t h = static_cast<uint64_t>(t.x) * 0x9E3779B97F4A7C15ULL ^
                       static_cast<uint64_t>(t.y) * 0xC2B2AE3D27D4EB4FULL ^
                       static_cast<uint64_t>(t.floorId) * 0x165667B19E3779F9ULL;
    return static_cast<size_t>(h >> 52);  // the top 12 bits mix every input bit
  }
  Map _map;
  std::array<uint32_t, kSlots> _counts{};
};

}  // namespace vorthune
