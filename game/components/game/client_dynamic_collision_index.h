/*
 * Holds the claims in one main map and derives two lookups from it: creature keys by tile, for
 * single-tile checks, and claim counts by floor, for skipping empty floors. Callers report
 * positions as they change, and a new report for the same creature replaces its earlier one.
 * Pass-through flags live apart from the claims, so a flag can be set before the actor has a tile.
 */
#pragma once
// The client's picture of who blocks which tile (other players, NPCs,
// monsters), fed from simulation events and snapshots. Pass-through players
// never block; the local player's own actors are excluded by the caller.
#include <boost/json/fwd.hpp>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/ordered_map.h"

namespace vorthune {

class ClientDynamicCollisionIndex {
 public:
  struct Claim {
    int64_t floorId = 0;
    int64_t x = 0;
    int64_t y = 0;
    friend bool operator==(const Claim&, const Claim&) = default;
  };
  using TileSet = std::set<std::pair<int64_t, int64_t>>;

  void reconcileActor(const std::string& actorId, int64_t floorId, int64_t x, int64_t y);
  void reconcileNpc(int64_t floorId, const std::string& npcId, int64_t x, int64_t y);
  void reconcileMonster(bool alive, int64_t entityId, int64_t floorId, int64_t x, int64_t y);
  void removeActor(const std::string& actorId);
  void setActorPassThrough(const std::string& actorId, bool passThrough);
  void clearActors();
  // Returns true when at least one monster claim was dropped.
  bool retainLiveMonsters(const std::function<bool(int64_t entityId)>& isAlive);

  TileSet occupiedTilesOnFloor(int64_t floorId, const std::vector<std::string>& ownActorIds,
                               std::optional<int64_t> exemptX = std::nullopt,
                               std::optional<int64_t> exemptY = std::nullopt) const;
  // The exempt tile reads as free whoever stands on it. Both exempt coordinates must be given.
  bool isTileBlocked(int64_t floorId, int64_t x, int64_t y, const std::optional<std::string>& ownActorId = std::nullopt,
                     const std::vector<std::string>& otherOwnActorIds = {},
                     std::optional<int64_t> exemptX = std::nullopt, std::optional<int64_t> exemptY = std::nullopt) const;
  void replaceActorClaimsOnFloors(const std::unordered_set<std::string>& seenActorIds,
                                  const std::vector<int64_t>& floorIds);

  // Rebuilds the player claims from one snapshot's player list for the floors it covers.
  static void applyClientActorOccupancyFromSnapshotPlayers(ClientDynamicCollisionIndex& index,
                                                           const std::vector<boost::json::object>& players,
                                                           const std::vector<int64_t>& floorIds,
                                                           const std::unordered_set<std::string>& skipActorIds);

  // Takes the full key with its kind prefix, such as "actor:7", whereas isPassThrough takes the
  // bare id "7".
  const Claim* claimOf(const std::string& key) const { return _claims.find(key); }
  bool isPassThrough(const std::string& actorId) const { return _passThrough.count(actorId) != 0; }
  size_t claimCount() const { return _claims.size(); }

 private:
  struct TileKey {
    int64_t floorId, x, y;
    friend bool operator==(const TileKey&, const TileKey&) = default;
  };
  struct TileKeyHash {
    // Works in unsigned arithmetic, where overflow wraps instead of being undefined, so negative
    // coordinates hash too. Keys that compare equal hash equally, as the map requires.
    size_t operator()(const TileKey& k) const {
      uint64_t h = static_cast<uint64_t>(k.floorId) * 0x9E3779B97F4A7C15ULL;
      h ^= static_cast<uint64_t>(k.x) + 0x7F4A7C15ULL + (h << 6) + (h >> 2);
      h ^= static_cast<uint64_t>(k.y) + 0x9E3779B9ULL + (h << 6) + (h >> 2);
      return static_cast<size_t>(h);
    }
  };

  void setClaim(const std::string& key, int64_t floorId, int64_t x, int64_t y);
  void removeClaim(const std::string& key);
  bool keyBlocks(const std::string& key, const std::optional<std::string>& ownActorId,
                 const std::vector<std::string>& otherOwnActorIds) const;

  // The reference for the two lookups below: a key is present here exactly when it sits in one
  // tile list and is counted once on its floor.
  InsertionOrderedMap<std::string, Claim> _claims;
  // Emptied lists are erased, so an entry means at least one claim on that tile.
  std::unordered_map<TileKey, std::vector<std::string>, TileKeyHash> _byTile;
  // Counters are erased at zero, so the presence of a floor is itself the answer.
  std::unordered_map<int64_t, size_t> _claimsPerFloor;
  std::unordered_set<std::string> _passThrough;
};

}  // namespace vorthune
