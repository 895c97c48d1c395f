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

#include "sim/path_search.h"
#include "sim/tile_table.h"
#include "sim/world/floor_collision_store.h"
#include "sim/world/floor_occupancy_grid.h"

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

  // canWalk of the eight neighbours of (x, y), bit k for the search's
  // neighbour k. Inside the floor the 3 x 3 block is read by rows; only the
  // tiles that may hold an overlay or an occupant ask the tables.
  unsigned canWalkNeighbours(int64_t x, int64_t y, const WalkExceptions& except) const {
    if (!cells || x < 1 || y < 1 || x >= cells->width - 1 || y >= cells->height - 1) [[unlikely]] {
      unsigned open = 0;
      for (int k = 0; k < 8; ++k) open |= static_cast<unsigned>(canWalk(x + kNeighbourDx[k], y + kNeighbourDy[k], except)) << k;
      return open;
    }
    const uint8_t stop =
        except.allowStairs ? FloorWalkCells::kBlocked : FloorWalkCells::kBlocked | FloorWalkCells::kStair;
    unsigned open = blockMask(cells->cells.data() + (y - 1) * cells->width + (x - 1), cells->width,
                              [stop](uint8_t c) { return (c & stop) == 0; });
    if (overlaid && open) {
      for (unsigned maybe = open & presentNeighbours(*overlaid, x, y); maybe; maybe &= maybe - 1) {
        const int k = __builtin_ctz(maybe);
        if (blockOverlays->contains(floorId, x + kNeighbourDx[k], y + kNeighbourDy[k])) open &= ~(1u << k);
      }
    }
    if (occupied && open) {
      for (unsigned maybe = open & presentNeighbours(*occupied, x, y); maybe; maybe &= maybe - 1) {
        const int k = __builtin_ctz(maybe);
        const TileOccupants* here = occupants->find(floorId, x + kNeighbourDx[k], y + kNeighbourDy[k]);
        if (here && !admits(*here, except)) open &= ~(1u << k);
      }
    }
    return open;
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

 private:
  // Bit k: `test` of neighbour k's byte, `centre` pointing at the block's
  // top-left byte of a grid `stride` bytes wide.
  template <class Test>
  [[gnu::always_inline]] static unsigned blockMask(const uint8_t* topLeft, int64_t stride, Test test) {
    unsigned m = 0;
    [&]<int... K>(std::integer_sequence<int, K...>) {
      ((m |= static_cast<unsigned>(test(topLeft[(kNeighbourDy[K] + 1) * stride + kNeighbourDx[K] + 1])) << K), ...);
    }(std::make_integer_sequence<int, 8>{});
    return m;
  }
  // Bit k: neighbour k may hold an entry.
  [[gnu::always_inline]] static unsigned presentNeighbours(const TilePresence::Floor& p, int64_t x, int64_t y) {
    const uint64_t dx = static_cast<uint64_t>(x - 1 - p.ox), dy = static_cast<uint64_t>(y - 1 - p.oy);
    if (p.w >= 3 && p.h >= 3 && dx <= p.w - 3 && dy <= p.h - 3) [[likely]]
      return blockMask(p.cells.data() + dy * p.w + dx, static_cast<int64_t>(p.w), [](uint8_t c) { return c != 0; });
    unsigned m = 0;
    for (int k = 0; k < 8; ++k) m |= static_cast<unsigned>(p.maybe(x + kNeighbourDx[k], y + kNeighbourDy[k])) << k;
    return m;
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
  // The test of the eight neighbours at once (see NeighbourWalkTest).
  unsigned neighbours(int64_t x, int64_t y) const { return _indexes.canWalkNeighbours(x, y, _except); }

 private:
  FloorWalkIndexes _indexes;
  WalkExceptions _except;
};

}  // namespace vorthune
