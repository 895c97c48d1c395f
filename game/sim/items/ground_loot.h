#pragma once
// Piles of loot on the ground: the pile record, the per-world store indexed
// by tile and by floor, the free-tile searches that spread new piles, the
// move of a closed instance's loot to the city, and who may take a pile.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/ordered_map.h"
#include "sim/protocol/crafted_item_data.h"
#include "sim/protocol/loot_filter_config.h"

namespace vorthune::items {

struct GroundLootSnapshot {
  std::string lootKey;
  int64_t floorId = 0, tileX = 0, tileY = 0;
  int64_t itemClassId = 0;
  int64_t gold = 0;
  int64_t currencyAmount = 0;
  int64_t count = 1;
  bool isCurrency = false;
  std::optional<std::string> attackElement;
  int64_t enhanceLevel = 0;
  int64_t materialTier = 0;
  std::optional<double> placedAtSimSeconds;
  std::optional<std::string> boundPlayerName;
  std::optional<std::string> reservedFor;
  std::optional<CraftedItemData> craft;
  std::optional<std::string> itemInstanceId;
  std::optional<int64_t> wearRemainingSeconds;
  std::vector<int64_t> appliedShardClassIds;
  std::vector<std::string> owners;
  std::optional<double> ownedUntilSimSeconds;
  bool operator==(const GroundLootSnapshot&) const = default;
};

class GroundLootStore {
 public:
  const GroundLootSnapshot* find(const std::string& key) const { return _records.find(key); }
  void set(const std::string& key, GroundLootSnapshot record);
  std::optional<GroundLootSnapshot> remove(const std::string& key);
  bool containsKey(const std::string& key) const { return _records.contains(key); }
  std::vector<std::string> keys() const { return _records.keys(); }
  size_t length() const { return _records.size(); }
  // Records of one tile or floor in bucket order; collect before changing the store.
  std::vector<const GroundLootSnapshot*> at(int64_t floorId, int64_t tileX, int64_t tileY) const;
  std::vector<const GroundLootSnapshot*> onFloor(int64_t floorId) const;
  const GroundLootSnapshot* firstAt(int64_t floorId, int64_t tileX, int64_t tileY) const;
  bool tileHasLoot(int64_t floorId, int64_t tileX, int64_t tileY) const;
  const InsertionOrderedMap<std::string, GroundLootSnapshot>& records() const { return _records; }
  // The floors whose piles changed since the last call (a server keeps the
  // ground of those floors beside its sheets).
  std::set<int64_t> takeChangedFloors() { return std::exchange(_changedFloors, {}); }
  bool changedSinceTaken() const { return !_changedFloors.empty(); }

 private:
  using TileKey = std::tuple<int64_t, int64_t, int64_t>;
  void unindex(const std::string& key, const GroundLootSnapshot& r);
  InsertionOrderedMap<std::string, GroundLootSnapshot> _records;
  std::map<TileKey, InsertionOrderedSet<std::string>> _tileIndex;
  std::map<int64_t, InsertionOrderedSet<std::string>> _floorIndex;
  std::set<int64_t> _changedFloors;
};

using TileFreeTest = std::function<bool(int64_t tileX, int64_t tileY)>;
std::optional<std::pair<int64_t, int64_t>> firstFreeGroundLootTileExpanding(const TileFreeTest& free, int64_t x,
                                                                            int64_t y);
// Stair item gids come from the map rules; this names the fixed fixture gids and takes them as a test.
bool isMapFixtureItemGid(int64_t gid, const std::function<bool(int64_t)>& isStairItemGid = {});

// One pile moved from a closed instance to the city; the caller reports it.
struct RelocatedPile {
  std::string lootKey;
  int64_t fromFloorId = 0, fromTileX = 0, fromTileY = 0;
  GroundLootSnapshot pile;  // as now stored
};
struct LootDestination {
  int64_t floorId = 0, tileX = 0, tileY = 0;
};
// Placement: the world's tile search around a tile on a floor.
using LootTilePlacer = std::function<std::pair<int64_t, int64_t>(int64_t floorId, int64_t tileX, int64_t tileY)>;
std::vector<RelocatedPile> relocateEphemeralInstanceLootToCity(GroundLootStore& store, const LootTilePlacer& place,
                                                               LootDestination destination,
                                                               const std::set<int64_t>& closedFloorIds);

// Within 40 world units of the pile's tile corner, on the actor's floor.
struct PickupActorPosition {
  int64_t floorId = 0;
  double worldX = 0, worldY = 0;
};
const GroundLootSnapshot* resolveGroundLootForPickup(const PickupActorPosition& actor, int64_t tileX, int64_t tileY,
                                                     const std::optional<std::string>& lootKey,
                                                     const GroundLootStore& store);

struct LootOwnership {
  using PartyOf = std::function<std::vector<std::string>(const std::string& actorId)>;
  using IsPlayer = std::function<bool(const std::string& actorId)>;
  static std::vector<std::string> ownerActorIds(const InsertionOrderedMap<std::string, int64_t>& damageByActor,
                                                const PartyOf& partyOf, const IsPlayer& isPlayer,
                                                const std::string& killerId);
  static bool isOwned(double now, std::optional<double> ownedUntil, const std::vector<std::string>& owners);
  static bool ownedByAnother(const std::vector<std::string>& candidateKeys, const std::vector<std::string>& owners,
                             double nowSimSeconds, std::optional<double> ownedUntilSimSeconds);
};

struct LootFilterRules {
  using KnowsRecipe = std::function<bool(const std::set<int64_t>& known, int64_t classId)>;
  static bool passes(const GroundLootSnapshot& pile, const LootFilterConfig& filter,
                     const std::set<int64_t>* knownRecipes, const KnowsRecipe& knowsRecipe = {});
};

}  // namespace vorthune::items
