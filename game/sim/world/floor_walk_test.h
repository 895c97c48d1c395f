#pragma once
// The walk test of the world model (`canWalkTile`) over one floor's
// indexes: the walk cells of the collision store (obstacles and stairs, one
// byte per cell), the packed walk-block overlay tiles and the packed
// occupants. No string is built or copied. `FloorWalkTest` finds a floor's
// indexes once for the many tests of a path search; the world model's
// `canWalkTile` runs the same test.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sim/world/floor_collision_store.h"
#include "sim/world/floor_occupancy_grid.h"
#include "sim/tile_table.h"

namespace vorthune {

// Who the walk test lets through, and whether stairs count as walkable.
struct WalkExceptions {
  bool allowStairs = true;
  std::optional<std::string> actorId;
  std::optional<int64_t> monsterId;
  std::optional<std::string> npcId;
};

// One floor's indexes, found once.
struct FloorWalkIndexes {
  int64_t floorId = 0;
  const FloorCollisionStore* collision = nullptr;
  const FloorWalkCells* cells = nullptr;  // null: the floor has no obstacle layer
  const TileTable<char>* blockOverlays = nullptr;
  const TilePresence::Floor* overlaid = nullptr;  // null: no overlay on this floor
  const TileTable<TileOccupants>* occupants = nullptr;
  const TilePresence::Floor* occupied = nullptr;  // null: nobody on this floor

  bool inBounds(int64_t x, int64_t y) const { return !cells || cells->inBounds(x, y); }

  // The static tests and the overlays (the corner-cut test); occupants aside.
  [[gnu::always_inline]] bool canCornerCut(int64_t x, int64_t y, bool allowStairs) const {
    if (cells) [[likely]] {
      if (!cells->inBounds(x, y)) return false;
      const uint8_t stop = allowStairs ? FloorWalkCells::kBlocked : FloorWalkCells::kBlocked | FloorWalkCells::kStair;
      if (cells->at(x, y) & stop) return false;
    } else if (!allowStairs && collision->isStairTile(floorId, x, y)) {
      return false;  // a floor without an obstacle layer has no static obstacles
    }
    return !overlaid || !overlaid->maybe(x, y) || !blockOverlays->contains(floorId, x, y);
  }

  [[gnu::always_inline]] bool canWalk(int64_t x, int64_t y, const WalkExceptions& except) const {
    if (!canCornerCut(x, y, except.allowStairs)) return false;
    if (!occupied || !occupied->maybe(x, y)) return true;
    const TileOccupants* here = occupants->find(floorId, x, y);
    return !here || admits(*here, except);
  }

  // A held tile admits only the excepted actor, monster ("monster:<id>") or
  // NPC ("npc:<id>"); a tile with only pass-through occupants admits actors.
  static bool admits(const TileOccupants& here, const WalkExceptions& except) {
    if (!here.claimed) return except.actorId || here.marks.empty();
    if (except.actorId && here.claim == *except.actorId) return true;
    if (except.monsterId && here.claimMonster == except.monsterId) return true;
    if (except.npcId) {
      constexpr std::string_view kNpc = "npc:";
      const std::string_view h = here.claim;
      return h.size() == kNpc.size() + except.npcId->size() && h.substr(0, kNpc.size()) == kNpc &&
             h.substr(kNpc.size()) == *except.npcId;
    }
    return false;
  }
};

// The walk test of one walker on one floor; it holds pointers into the world
// model, so it lives only while the model is not changed.
class FloorWalkTest {
 public:
  FloorWalkTest(const FloorWalkIndexes& indexes, WalkExceptions except)
      : _indexes(indexes), _except(std::move(except)) {}
  bool inBounds(int64_t x, int64_t y) const { return _indexes.inBounds(x, y); }
  [[gnu::always_inline]] bool operator()(int64_t x, int64_t y) const { return _indexes.canWalk(x, y, _except); }

 private:
  FloorWalkIndexes _indexes;
  WalkExceptions _except;
};

}  // namespace vorthune
