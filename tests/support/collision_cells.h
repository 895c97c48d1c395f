#pragma once
// Reads one cell of the collision store the way the authority map mirrors it:
// through the per-floor cell maps, 0 or false where the floor has none.
#include <cstdint>

#include "sim/world/floor_collision_store.h"

namespace vorthune::test {

inline int64_t gidIn(const FloorCollisionStore::CellMap* cells, int64_t x, int64_t y) {
  const int64_t* gid = cells ? cells->find(FloorCollisionStore::cellKey(x, y)) : nullptr;
  return gid ? *gid : 0;
}

inline bool keyIn(const FloorCollisionStore::CellSet* cells, int64_t x, int64_t y) {
  return cells && cells->contains(FloorCollisionStore::cellKey(x, y));
}

inline int64_t doorGidAt(const FloorCollisionStore& s, int64_t floorId, int64_t x, int64_t y) {
  return gidIn(s.doorsOf(floorId), x, y);
}
inline int64_t stashGidAt(const FloorCollisionStore& s, int64_t floorId, int64_t x, int64_t y) {
  return gidIn(s.stashesOf(floorId), x, y);
}
inline bool isNonPvpTile(const FloorCollisionStore& s, int64_t floorId, int64_t x, int64_t y) {
  return keyIn(s.nonPvpOf(floorId), x, y);
}
inline bool isStairTile(const FloorCollisionStore& s, int64_t floorId, int64_t x, int64_t y) {
  return keyIn(s.stairsOf(floorId), x, y);
}

}  // namespace vorthune::test

#include <optional>

#include "sim/world/floor_authority_map.h"

namespace vorthune::test {

// Whether the walk test finds the obstacle layer open on the tile; nothing
// for a floor not registered or a tile off the map.
inline std::optional<bool> walkableCell(const FloorAuthorityMap& m, int64_t floorId, int64_t x, int64_t y) {
  const FloorWalkCells* w = m.walkCells(floorId);
  if (!w || !w->inBounds(x, y)) return std::nullopt;
  return !(w->at(x, y) & FloorWalkCells::kBlocked);
}

}  // namespace vorthune::test
