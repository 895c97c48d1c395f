#pragma once
// Who stands on which tile, per floor: at most one claim per tile, plus
// pass-through marks that block nobody. Players idle for a minute turn
// pass-through (IdlePassThroughTracker).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/tile_geometry.h"
#include "sim/tile_table.h"

namespace vorthune {

// The occupant id of a monster.
std::string monsterOccupantId(int64_t entityId);
// The entity id a monster occupant id was made from (exactly as
// monsterOccupantId writes it), or none.
std::optional<int64_t> monsterOccupantEntity(std::string_view occupantId);

// Who is on one tile: the solid claim and the pass-through marks.
struct TileOccupants {
  bool claimed = false;
  std::string claim;
  std::optional<int64_t> claimMonster;  // the claim's monster entity id
  std::vector<std::string> marks;       // pass-through occupants, each once
};

// What the walk test needs to know of a tile, one word a tile of the floor
// (OccupantCells): a monster's claim answers from the word alone, so the
// chase steps of a crowd read a dense array instead of probing the table.
struct OccupantCell {
  static constexpr uint32_t kNobody = 0;
  // Ask the table: pass-through marks alone, a claim that is no monster's,
  // a monster id the word cannot hold, or a floor past the cells' cap.
  static constexpr uint32_t kAskTable = 1;
  static constexpr uint32_t kFirstMonster = 2;  // kFirstMonster + id: held by that monster
  static constexpr int64_t kMostMonsterId = int64_t{UINT32_MAX} - kFirstMonster;

  static uint32_t of(const TileOccupants& t) {
    if (t.claimed && t.claimMonster && *t.claimMonster >= 0 && *t.claimMonster <= kMostMonsterId)
      return static_cast<uint32_t>(*t.claimMonster) + kFirstMonster;
    return kAskTable;
  }
};
using OccupantCells = TileCells<uint32_t, OccupantCell::kAskTable>;

class FloorOccupancyGrid {
 public:
  std::optional<std::string> occupantAt(int64_t floorId, int64_t x, int64_t y) const;
  // The same without a copy, for the hot walk tests (null: no solid occupant).
  const std::string* solidOccupantAt(int64_t floorId, int64_t x, int64_t y) const { return claimAt(floorId, x, y); }
  // The tile's occupants, or null for a tile nobody stands on.
  const TileOccupants* occupantsAt(int64_t floorId, int64_t x, int64_t y) const { return _tiles.find(floorId, x, y); }
  const TileTable<TileOccupants>& tiles() const { return _tiles; }
  // The floor's occupant cells (null: nobody ever stood on it).
  const OccupantCells::Floor* cells(int64_t floorId) const { return _cells.floor(floorId); }
  std::optional<FloorTile> locationOf(const std::string& id) const;
  bool isPassThrough(const std::string& id) const { return _passLocations.count(id) != 0; }
  bool hasPassThroughAt(int64_t floorId, int64_t x, int64_t y,
                        const std::optional<std::string>& exceptOccupantId = std::nullopt) const;
  bool isMonster(const std::string& id) const { return kindOf(id) == Kind::monster; }
  bool isNpc(const std::string& id) const { return kindOf(id) == Kind::npc; }

  bool tryMoveOccupant(int64_t floorId, const std::string& id, int64_t x, int64_t y, bool monster = false,
                       bool npc = false);
  // tryMoveOccupant(floorId, monsterOccupantId(entityId), x, y, true), for a
  // monster's step: its usual step, onto a tile nobody holds, is answered
  // from the cells and the entity id without building or hashing its text.
  bool tryMoveMonster(int64_t floorId, int64_t entityId, int64_t x, int64_t y);
  void claimForSpawn(int64_t floorId, const std::string& id, int64_t x, int64_t y, bool npc = false);
  void claimForTeleport(int64_t floorId, const std::string& id, int64_t x, int64_t y);
  void reconcileAuthoritativeOccupancy(int64_t floorId, const std::string& id, int64_t x, int64_t y,
                                       bool monster = false);
  void claimPassThrough(int64_t floorId, const std::string& id, int64_t x, int64_t y);
  bool trySolidify(const std::string& id);
  bool release(const std::string& id);
  void clearFloor(int64_t floorId);

 private:
  // Only a claim has a kind: a pass-through mark or a release drops it.
  enum class Kind : uint8_t { other, monster, npc };
  struct Located {
    FloorTile at;
    Kind kind = Kind::other;
  };
  static Kind kindFrom(bool monster, bool npc) { return monster ? Kind::monster : npc ? Kind::npc : Kind::other; }
  Kind kindOf(const std::string& id) const {
    const Located* l = located(id);
    return l ? l->kind : Kind::other;
  }
  // A claimant's entry: a monster's kept by its entity id, any other by its
  // text (see _monsterLocations).
  const Located* located(const std::string& id) const;
  Located* located(const std::string& id) {
    return const_cast<Located*>(static_cast<const FloorOccupancyGrid&>(*this).located(id));
  }
  void setLocated(const std::string& id, const Located& l);
  void eraseLocated(const std::string& id);

  void displacingClaim(int64_t floorId, const std::string& id, int64_t x, int64_t y, bool monster, bool npc);
  bool removeMark(const std::string& id);
  void addMark(int64_t floorId, int64_t x, int64_t y, const std::string& id);
  const std::string* claimAt(int64_t floorId, int64_t x, int64_t y) const;
  void setClaim(int64_t floorId, int64_t x, int64_t y, const std::string& id);
  void moveClaim(const FloorTile& from, const FloorTile& to, const std::string& id);
  void dropClaim(int64_t floorId, int64_t x, int64_t y);
  void refreshCell(int64_t floorId, int64_t x, int64_t y, const TileOccupants& t) {
    _cells.set(floorId, x, y, OccupantCell::of(t));
  }

  TileOccupants& tileAt(int64_t floorId, int64_t x, int64_t y);
  void eraseTile(int64_t floorId, int64_t x, int64_t y);

  TileTable<TileOccupants> _tiles;
  OccupantCells _cells;  // the tiles of _tiles, as OccupantCell::of them
  // Each claimant's tile and kind: a step finds and updates its entry once.
  // A monster's ("monster:<id>", exactly as monsterOccupantId writes it) is
  // keyed by the id, so that the crowd's steps hash no text.
  std::unordered_map<std::string, Located> _locations;
  std::unordered_map<int64_t, Located> _monsterLocations;
  std::unordered_map<std::string, FloorTile> _passLocations;
};

// The tile a creature holds once its move start is accepted: the destination.
inline TileXY occupancyTileForAcceptedMoveStart(int64_t toX, int64_t toY) { return {toX, toY}; }

enum class IdlePassThroughChange { none, becomePassThrough, trySolid };

class IdlePassThroughTracker {
 public:
  static constexpr double kIdleSeconds = 60.0;

  IdlePassThroughChange observe(const std::string& actorId, int64_t floorId, bool isPassThrough, int64_t x, int64_t y,
                                double now);
  void forget(const std::string& actorId) { _records.erase(actorId); }
  bool tracks(const std::string& actorId) const { return _records.count(actorId) != 0; }

 private:
  struct Record {
    int64_t floorId;
    double since;
    int64_t x, y;
  };
  std::unordered_map<std::string, Record> _records;
};

}  // namespace vorthune
