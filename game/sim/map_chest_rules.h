#pragma once
// The chests a floor's map places: a tile of the items layer whose catalogue
// item is a chest. Each holds the map chest's starting items until a player
// takes them; the ledger keeps what every chest of the world still holds.
// A taken item is a pickup of the chest's pile (its loot key), so the loot
// rules check reach and bag room as for any pile on the ground.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "sim/items/ground_loot.h"

namespace vorthune {
class CachedFloorMap;
}

namespace vorthune::items {

// Every map chest starts with the test weapon, the catalogue's "Test Axe".
inline constexpr int64_t kMapChestTestWeapon = 342;
const std::vector<int64_t>& mapChestStartingItems();

// "chest_<floor>_<x>_<y>_<index>".
std::string mapChestLootKey(int64_t floorId, int64_t tileX, int64_t tileY, size_t index);
bool isMapChestLootKey(std::string_view key);
// The floor a chest loot key names; none for any other text.
std::optional<int64_t> mapChestLootKeyFloor(std::string_view key);

// Whether a gid of the items layer is a chest: the catalogue's kind of the class.
bool isMapChestGid(int64_t gid);

class MapChestLedger {
 public:
  // Whether a gid of the items layer is a chest (the catalogue's kind).
  using IsChestGid = std::function<bool(int64_t gid)>;
  explicit MapChestLedger(IsChestGid isChest = {}) : _isChest(std::move(isChest)) {}

  // Reads the floor's chests once; a floor read before keeps what was taken.
  void addFloor(int64_t floorId, const CachedFloorMap& map);
  bool hasChestAt(int64_t floorId, int64_t tileX, int64_t tileY) const;
  // What the chests of the floor still hold, one pile per item.
  std::vector<GroundLootSnapshot> pilesOn(int64_t floorId) const;
  std::vector<GroundLootSnapshot> pilesAt(int64_t floorId, int64_t tileX, int64_t tileY) const;
  // Marks the pile taken; false for a key of no chest or one already taken.
  bool take(const std::string& lootKey);
  // What was taken from the chests of the world's own floors, in key order:
  // the form a save keeps. The floors of dungeon instances are built anew
  // for every run, so their chests are never kept.
  std::vector<std::string> takenOnStaticFloors() const;
  // A saved list back: its chests stay emptied also before their floor is
  // read. Keys of no map chest, or of an instance floor, are skipped.
  void restoreTaken(const std::vector<std::string>& lootKeys);

 private:
  using Tile = std::tuple<int64_t, int64_t, int64_t>;
  IsChestGid _isChest;
  std::set<int64_t> _floorsRead;
  std::map<Tile, std::vector<int64_t>> _chests;  // the starting items of each chest
  std::set<std::string> _taken;
};

}  // namespace vorthune::items
