#pragma once
// The walk test of the world model (`canWalkTile`) over one floor's
// indexes: the packed walk cells of the authority map (obstacles and stairs,
// one byte per cell), the walk-block overlays behind a byte-per-tile
// presence grid of the floor, and the occupants behind a word per tile that
// answers a monster's claim without the table (OccupantCell). No
// string is built or copied. `walkIndexes` finds a floor's indexes once
// for the many tests of a path search; the world model's `canWalkTile` runs
// the same test.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/tile_geometry.h"
#include "sim/tile_table.h"
#include "sim/world/floor_authority_map.h"
#include "sim/world/floor_occupancy_grid.h"
#include "sim/world/tile_overlay_map.h"

namespace vorthune {

class HeadlessDungeonState;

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
  const FloorWalkCells* cells = nullptr;  // null: an unknown floor, which blocks nothing
  const TileOverlayMap<double>* blockOverlays = nullptr;
  const TileTable<TileOccupants>* occupants = nullptr;
  const OccupantCells::Floor* occupied = nullptr;  // null: nobody on this floor
  const TilePresence::Floor* blocked = nullptr;   // the overlays' tiles; null: none on this floor

  bool inBounds(int64_t x, int64_t y) const { return !cells || cells->inBounds(x, y); }

  // The static tests and the overlays (the corner-cut test); occupants aside.
  [[gnu::always_inline]] bool canCornerCut(int64_t x, int64_t y, bool allowStairs) const {
    if (cells) [[likely]] {
      if (!cells->inBounds(x, y)) return false;
      const uint8_t stop = allowStairs ? FloorWalkCells::kBlocked : FloorWalkCells::kBlocked | FloorWalkCells::kStair;
      if (cells->at(x, y) & stop) return false;
    }
    return !blocked || !blockOverlays->containsOn(blocked, FloorTile{floorId, x, y});
  }

  [[gnu::always_inline]] bool canWalk(int64_t x, int64_t y, const WalkExceptions& except) const {
    return canCornerCut(x, y, except.allowStairs) && occupantsAdmit(x, y, except);
  }
  // canWalk's part past canCornerCut: the tile's occupants let the walker in.
  [[gnu::always_inline]] bool occupantsAdmit(int64_t x, int64_t y, const WalkExceptions& except) const {
    if (!occupied) return true;
    const uint32_t cell = occupied->at(x, y);
    return cell == OccupantCell::kNobody || admitsCell(cell, x, y, except);
  }

  // canCornerCut of the eight neighbours of (x, y), bit k for the search's
  // neighbour k; a cell holding any of the bits `alsoStop` refuses too (a
  // monster's doors). Inside the floor the 3 x 3 block is read by rows; only
  // the tiles that may hold an overlay ask the overlay table.
  [[gnu::always_inline]] unsigned canCornerCutNeighbours(int64_t x, int64_t y, bool allowStairs,
                                                         uint8_t alsoStop = 0) const {
    const uint8_t stop =
        (allowStairs ? FloorWalkCells::kBlocked : FloorWalkCells::kBlocked | FloorWalkCells::kStair) | alsoStop;
    unsigned open = 0xFFu;
    if (cells) [[likely]] {
      if (x < 1 || y < 1 || x >= cells->width - 1 || y >= cells->height - 1) [[unlikely]]
        open = cellNeighboursOneByOne(x, y, stop);
      else
        open = ~nonZeroBytes(neighbourBytes(cells->cells.data() + (y - 1) * cells->width + (x - 1), cells->width) &
                             (stop * kEveryByte)) &
               0xFFu;
    }
    if (blocked && open) [[unlikely]]
      open = overlaysLeave(open, x, y);
    return open;
  }

  // canWalk of the eight neighbours of (x, y), bit k for the search's
  // neighbour k: canCornerCutNeighbours, then only the tiles an occupant
  // holds ask its claim. A call of its own: inline, the occupants' pass
  // crowded the search's registers on the floors that have them.
  unsigned canWalkNeighbours(int64_t x, int64_t y, const WalkExceptions& except) const {
    unsigned open = canCornerCutNeighbours(x, y, except.allowStairs);
    if (!occupied || !open) return open;
    uint32_t around[8];
    occupied->neighbours(x, y, around);
    unsigned held = 0;
    for (int k = 0; k < 8; ++k) held |= static_cast<unsigned>(around[k] != OccupantCell::kNobody) << k;
    for (unsigned maybe = open & held; maybe; maybe &= maybe - 1) {
      const int k = __builtin_ctz(maybe);
      if (!admitsCell(around[k], x + kNeighbourDx[k], y + kNeighbourDy[k], except)) open &= ~(1u << k);
    }
    return open;
  }

  // Whether the tile's occupants (`cell` not kNobody) let the walker in: a
  // monster's claim from the word alone, unless the walker names an actor
  // (whose id could be that claim's text).
  [[gnu::always_inline]] bool admitsCell(uint32_t cell, int64_t x, int64_t y, const WalkExceptions& except) const {
    if (cell >= OccupantCell::kFirstMonster && !except.actorId) [[likely]]
      return except.monsterId && *except.monsterId == int64_t{cell - OccupantCell::kFirstMonster};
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

 private:
  // The bits of `open` whose tiles no walk-block overlay covers.
  [[gnu::noinline]] unsigned overlaysLeave(unsigned open, int64_t x, int64_t y) const {
    for (unsigned maybe = open & presentNeighbours(*blocked, x, y); maybe; maybe &= maybe - 1) {
      const int k = __builtin_ctz(maybe);
      if (blockOverlays->containsOn(blocked, FloorTile{floorId, x + kNeighbourDx[k], y + kNeighbourDy[k]}))
        open &= ~(1u << k);
    }
    return open;
  }
  // The cells' part of canCornerCutNeighbours at the floor's edge.
  [[gnu::noinline]] unsigned cellNeighboursOneByOne(int64_t x, int64_t y, uint8_t stop) const {
    unsigned open = 0;
    for (int k = 0; k < 8; ++k) {
      const int64_t nx = x + kNeighbourDx[k], ny = y + kNeighbourDy[k];
      open |= static_cast<unsigned>(cells->inBounds(nx, ny) && !(cells->at(nx, ny) & stop)) << k;
    }
    return open;
  }
  static constexpr uint64_t kEveryByte = 0x0101010101010101ULL;
  static_assert(kNeighbourDx[0] == -1 && kNeighbourDx[2] == 1 && kNeighbourDy[2] == -1 && kNeighbourDx[3] == -1 &&
                    kNeighbourDx[4] == 1 && kNeighbourDy[4] == 0 && kNeighbourDx[5] == -1 && kNeighbourDy[7] == 1,
                "the packing below follows the search's neighbour order, row by row");
  // The bytes of the eight neighbours of a 3 x 3 block (`topLeft` its first
  // byte, rows `stride` bytes apart), byte k for neighbour k. Reads no byte
  // outside the block.
  [[gnu::always_inline]] static uint64_t neighbourBytes(const uint8_t* topLeft, int64_t stride) {
    auto row = [](const uint8_t* p) { return uint64_t{p[0]} | uint64_t{p[1]} << 8 | uint64_t{p[2]} << 16; };
    const uint8_t* mid = topLeft + stride;
    return row(topLeft) | uint64_t{mid[0]} << 24 | uint64_t{mid[2]} << 32 | row(mid + stride) << 40;
  }
  // Bit k set where byte k is not zero: each byte's top bit says so (no
  // carry crosses a byte), and one multiply gathers the eight.
  [[gnu::always_inline]] static unsigned nonZeroBytes(uint64_t b) {
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
    const uint64_t top = (((b & kLow7) + kLow7) | b) >> 7 & kEveryByte;
    return static_cast<unsigned>((top * 0x0102040810204080ULL) >> 56);
  }
  // Bit k: neighbour k may hold an overlay.
  [[gnu::always_inline]] static unsigned presentNeighbours(const TilePresence::Floor& p, int64_t x, int64_t y) {
    const uint64_t dx = static_cast<uint64_t>(x - 1 - p.ox), dy = static_cast<uint64_t>(y - 1 - p.oy);
    if (p.w >= 3 && p.h >= 3 && dx <= p.w - 3 && dy <= p.h - 3) [[likely]]
      return nonZeroBytes(neighbourBytes(p.cells.data() + dy * p.w + dx, static_cast<int64_t>(p.w)));
    unsigned m = 0;
    for (int k = 0; k < 8; ++k) m |= static_cast<unsigned>(p.maybe(x + kNeighbourDx[k], y + kNeighbourDy[k])) << k;
    return m;
  }
};

// blocksProjectileTile for the tiles of one line on one floor: the floor's
// cells found once, and no wall lookup while no magic wall stands. A chasing
// monster walks such a line every step. Valid while the model is unchanged.
struct FloorProjectileTest {
  int64_t floorId = 0;
  const FloorWalkCells* cells = nullptr;          // null: an unknown floor, which blocks nothing
  const TileOverlayMap<double>* walls = nullptr;  // null: no magic wall anywhere
  [[gnu::always_inline]] bool operator()(int64_t x, int64_t y) const {
    if (walls && walls->contains(FloorTile{floorId, x, y})) return true;
    return cells && (!cells->inBounds(x, y) || (cells->at(x, y) & FloorWalkCells::kStopsProjectile));
  }
};

// inSanctuary for the tiles of one floor: whether the floor may hold
// sanctuary ground is asked once, not per tile.
struct FloorSanctuaryTest {
  const HeadlessDungeonState* state = nullptr;
  int64_t floorId = 0;
  bool floorMayHold = false;
  // Whether a quest master stands on the floor: most floors hold no
  // sanctuary at all, and walks ask every tile.
  bool questMasters = false;
  bool operator()(int64_t x, int64_t y) const { return anyOnFloor() && ask(x, y); }
  bool anyOnFloor() const { return floorMayHold || questMasters; }

 private:
  bool ask(int64_t x, int64_t y) const;
};

}  // namespace vorthune
