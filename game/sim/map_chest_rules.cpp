/*
 * Finds the chest tiles on floor maps, offers their contents as ground loot piles and remembers
 * which piles were taken. Contents and taken keys live apart: addFloor fills the chest table once
 * per floor, take only adds a key to the taken set, and the pile queries leave out keys found
 * there. The loot key text ties the two together, so its form must stay readable by
 * mapChestLootKeyFloor, which also decides what a save keeps. restoreTaken may run before
 * addFloor, since it does not look at the chest table.
 */
#include "sim/map_chest_rules.h"

#include "imports/item_balance.h"
#include "core/cached_floor_map.h"

#include <array>
#include <charconv>
#include <climits>

namespace vorthune::items {

namespace {
// Floor ids below this one belong to dungeon instances.
constexpr int64_t kMapChestLowestStaticFloorId = -999;
}  // namespace

bool isMapChestGid(int64_t gid) {
  const auto kind = ItemBalanceData::kindFor(gid);
  return kind && *kind == ItemKind::chest;
}

const std::vector<int64_t>& mapChestStartingItems() {
  static const std::vector<int64_t> kItems{kMapChestTestWeapon};
  return kItems;
}

std::string mapChestLootKey(int64_t floorId, int64_t tileX, int64_t tileY, size_t index) {
  return "chest_" + std::to_string(floorId) + "_" + std::to_string(tileX) + "_" + std::to_string(tileY) + "_" +
         std::to_string(index);
}

bool isMapChestLootKey(std::string_view key) { return key.rfind("chest_", 0) == 0; }

std::optional<int64_t> mapChestLootKeyFloor(std::string_view key) {
  if (!isMapChestLootKey(key)) return std::nullopt;
  // "chest_<floor>_<x>_<y>_<index>", every number written by mapChestLootKey.
  std::array<int64_t, 4> parts{};
  const char* at = key.data() + 6;
  const char* end = key.data() + key.size();
  for (size_t i = 0; i < parts.size(); ++i) {
    auto [next, err] = std::from_chars(at, end, parts[i]);
    // from_chars takes a minus sign, so "chest_-3_10_4_0" gives floor -3; a blank, a plus sign or
    // a number too big for int64 ends in none.
    if (err != std::errc{} || next == at) return std::nullopt;
    at = next;
    if (i + 1 < parts.size()) {
      if (at == end || *at != '_') return std::nullopt;
      ++at;
    }
  }
  if (at != end || parts[3] < 0) return std::nullopt;
  return parts[0];
}

void MapChestLedger::addFloor(int64_t floorId, const CachedFloorMap& map) {
  // The floor counts as read even when it has no items layer, so a later call with another map for
  // the same id changes nothing.
  if (!_floorsRead.insert(floorId).second) return;
  const LayerMatrix* items = map.layer(layer_names::items);
  if (!items) return;
  auto isChest = [this](int64_t gid) { return _isChest ? _isChest(gid) : isMapChestGid(gid); };
  for (int64_t y = 0; y < items->height(); ++y)
    for (int64_t x = 0; x < items->width(); ++x) {
      const int64_t gid = items->cell(x, y);
      if (gid != 0 && isChest(gid)) _chests[{floorId, x, y}] = mapChestStartingItems();
    }
}

// Stays true for an emptied chest, since taking does not remove the tile from the table.
bool MapChestLedger::hasChestAt(int64_t floorId, int64_t tileX, int64_t tileY) const {
  return _chests.count({floorId, tileX, tileY}) != 0;
}

std::vector<GroundLootSnapshot> MapChestLedger::pilesAt(int64_t floorId, int64_t tileX, int64_t tileY) const {
  std::vector<GroundLootSnapshot> out;
  auto it = _chests.find({floorId, tileX, tileY});
  if (it == _chests.end()) return out;
  // The index runs over the full starting list, taken items included, so the keys of the remaining
  // items do not shift after a pickup.
  for (size_t i = 0; i < it->second.size(); ++i) {
    GroundLootSnapshot pile;
    pile.lootKey = mapChestLootKey(floorId, tileX, tileY, i);
    if (_taken.count(pile.lootKey)) continue;
    pile.floorId = floorId;
    pile.tileX = tileX;
    pile.tileY = tileY;
    pile.itemClassId = it->second[i];
    pile.count = 1;
    out.push_back(std::move(pile));
  }
  return out;
}

std::vector<GroundLootSnapshot> MapChestLedger::pilesOn(int64_t floorId) const {
  std::vector<GroundLootSnapshot> out;
  // Tiles sort by floor first, so the smallest x and y land on the floor's first chest and the
  // loop ends at the next floor.
  for (auto it = _chests.lower_bound({floorId, INT64_MIN, INT64_MIN});
       it != _chests.end() && std::get<0>(it->first) == floorId; ++it) {
    auto piles = pilesAt(floorId, std::get<1>(it->first), std::get<2>(it->first));
    out.insert(out.end(), piles.begin(), piles.end());
  }
  return out;
}

bool MapChestLedger::take(const std::string& lootKey) {
  if (!isMapChestLootKey(lootKey) || _taken.count(lootKey)) return false;
  // Keys are rebuilt and compared as text, so "chest_01_2_3_0" matches nothing although its
  // numbers parse.
  for (const auto& [tile, items] : _chests) {
    const auto [f, x, y] = tile;
    for (size_t i = 0; i < items.size(); ++i)
      if (mapChestLootKey(f, x, y, i) == lootKey) {
        _taken.insert(lootKey);
        return true;
      }
  }
  return false;
}

std::vector<std::string> MapChestLedger::takenOnStaticFloors() const {
  std::vector<std::string> out;
  for (const std::string& key : _taken)
    if (auto floor = mapChestLootKeyFloor(key); floor && *floor >= kMapChestLowestStaticFloorId) out.push_back(key);
  return out;
}

void MapChestLedger::restoreTaken(const std::vector<std::string>& lootKeys) {
  for (const std::string& key : lootKeys)
    if (auto floor = mapChestLootKeyFloor(key); floor && *floor >= kMapChestLowestStaticFloorId) _taken.insert(key);
}

}  // namespace vorthune::items
