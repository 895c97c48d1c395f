#pragma once
// Who stands on which tile, per floor: at most one claim per tile, plus
// pass-through marks that block nobody. Players idle for a minute turn
// pass-through (IdlePassThroughTracker).
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "sim/tile_geometry.h"

namespace vorthune {

// The occupant id of a monster.
std::string monsterOccupantId(int64_t entityId);

struct MonsterPlacement {
  int64_t entityId = 0;
  int64_t floorId = 0;
  int64_t x = 0;
  int64_t y = 0;
};

class FloorOccupancyGrid {
 public:
  std::optional<std::string> occupantAt(int64_t floorId, int64_t x, int64_t y) const;
  // The same without a copy, for the hot walk tests (null: no solid occupant).
  const std::string* solidOccupantAt(int64_t floorId, int64_t x, int64_t y) const { return claimAt(floorId, x, y); }
  std::optional<FloorTile> locationOf(const std::string& id) const;
  bool isPassThrough(const std::string& id) const { return _passLocations.count(id) != 0; }
  bool hasPassThroughAt(int64_t floorId, int64_t x, int64_t y,
                        const std::optional<std::string>& exceptOccupantId = std::nullopt) const;
  bool isMonster(const std::string& id) const { return _monsters.count(id) != 0; }
  bool isNpc(const std::string& id) const { return _npcs.count(id) != 0; }

  bool tryMoveOccupant(int64_t floorId, const std::string& id, int64_t x, int64_t y, bool monster = false,
                       bool npc = false);
  void claimForSpawn(int64_t floorId, const std::string& id, int64_t x, int64_t y, bool npc = false);
  void claimForTeleport(int64_t floorId, const std::string& id, int64_t x, int64_t y);
  void reconcileAuthoritativeOccupancy(int64_t floorId, const std::string& id, int64_t x, int64_t y,
                                       bool monster = false);
  void claimPassThrough(int64_t floorId, const std::string& id, int64_t x, int64_t y);
  bool trySolidify(const std::string& id);
  bool release(const std::string& id);
  void replaceMonsters(const std::vector<MonsterPlacement>& monsters);
  void clearFloor(int64_t floorId);

 private:
  struct TileKey {
    int64_t x, y;
    friend bool operator==(const TileKey&, const TileKey&) = default;
  };
  struct TileKeyHash {
    size_t operator()(const TileKey& k) const {
      return std::hash<uint64_t>()(static_cast<uint64_t>(k.x) * 0x9E3779B97F4A7C15ULL ^ static_cast<uint64_t>(k.y));
    }
  };
  static TileKey key(int64_t x, int64_t y) { return {x, y}; }
  void displacingClaim(int64_t floorId, const std::string& id, int64_t x, int64_t y, bool monster, bool npc);
  void applyKind(const std::string& id, bool monster, bool npc);
  bool removeMark(const std::string& id);
  const std::string* claimAt(int64_t floorId, int64_t x, int64_t y) const;

  using FloorClaims = std::unordered_map<TileKey, std::string, TileKeyHash>;
  const FloorClaims* claimsOn(int64_t floorId) const;
  void eraseClaimsFloor(std::unordered_map<int64_t, FloorClaims>::iterator it);

  std::unordered_map<int64_t, FloorClaims> _claims;
  // Walk tests of one step mostly ask about one floor: its claims, kept
  // until that floor's entry is erased (nodes never move on a rehash).
  // A copied or moved grid starts without it.
  struct LastFloor {
    int64_t floorId = 0;
    const FloorClaims* claims = nullptr;
    LastFloor() = default;
    LastFloor(const LastFloor&) {}
    LastFloor& operator=(const LastFloor&) {
      claims = nullptr;
      return *this;
    }
  };
  mutable LastFloor _last;
  std::unordered_map<std::string, FloorTile> _locations;
  std::unordered_set<std::string> _monsters;
  std::unordered_set<std::string> _npcs;
  std::unordered_map<int64_t, std::unordered_map<TileKey, std::unordered_set<std::string>, TileKeyHash>> _marks;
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
