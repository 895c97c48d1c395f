/*
 * Turns ground loot events and snapshot rows into client items and keeps one entry per loot key,
 * together with its reservation and owners. A spawn either builds an item or updates the one
 * already held; the item then goes through the ground port when its floor is the local one, or its
 * key goes into that floor's vault. Relocation is a removal followed by a spawn, and a snapshot
 * replays its rows as spawns before dropping what it no longer lists. On a floor change, the old
 * floor is stashed and the new floor's vault is taken, which attaches its items only once the
 * local floor callback reports the new floor.
 */
#include "components/game/items/ground_loot_projection.h"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <cmath>

#include "components/game/items/gold_pile.h"
#include "components/game/items/item_factory.h"
#include "sim/items/ground_loot.h"
#include "sim/items/loot_authority.h"
#include "sim/items/loot_rolls.h"
#include "sim/protocol/events.h"

namespace vorthune {

namespace {

constexpr double kProjectionTile = 16;

// Tile indices become world units at the tile's corner, so tile (3, 5) gives (48, 80).
engine::e2d::Vector2 tilePosition(int64_t x, int64_t y) {
  return {static_cast<double>(x) * kProjectionTile, static_cast<double>(y) * kProjectionTile};
}

// A positive gold value makes a spawn currency even when its flag is unset.
bool spawnIsCurrency(const GroundLootSpawnedEvent& e) { return e.isCurrency || e.gold > 0; }

// The first field holding at least 1 wins, in this order, so a pile never shows zero or a negative
// amount. With currencyAmount 0, gold 25 and count 1 the pile holds 25; with all three at 0 it
// holds 1.
int64_t pileAmount(const GroundLootSpawnedEvent& e) {
  if (e.currencyAmount >= 1) return e.currencyAmount;
  if (e.gold >= 1) return e.gold;
  if (e.count >= 1) return e.count;
  return 1;
}

}  // namespace

// ---- the world manager's ground ------------------------------------------------------

void WorldManagerGroundItems::putNetworkItemOnGround(const std::string& key, const ItemPtr& item,
                                                     engine::e2d::Vector2 at) {
  _world.putNetworkItemOnGround(key, item, at);
}
bool WorldManagerGroundItems::removeNetworkItemFromGround(const std::string& key) {
  return _world.removeNetworkItemFromGround(key);
}
// The cast gives null for an empty tile and also for a component there that is not an Item.
ItemPtr WorldManagerGroundItems::itemAt(int64_t x, int64_t y) const {
  return std::dynamic_pointer_cast<Item>(_world.getItem(GridPosition::fromXY(x, y)));
}
// Erases by tile straight from the shown map, unlike network loot, which is removed by its key.
bool WorldManagerGroundItems::removeShownItemAt(int64_t x, int64_t y) {
  return _world.groundItems.erase(GridPosition::fromXY(x, y)) != 0;
}
// The visitor runs inside the loop over the world's own map, so it must not add or remove ground
// items; collect them first and change the ground afterwards.
void WorldManagerGroundItems::forEachShownItem(const std::function<void(const ItemPtr&)>& visit) const {
  for (const auto& [tile, item] : _world.groundItems)
    if (auto i = std::dynamic_pointer_cast<Item>(item)) visit(i);
}

// ---- instance fields -----------------------------------------------------------------

void applyItemFieldsFromAuthoritySnapshot(Item& item, int64_t count, int64_t enhanceLevel,
                                          const std::optional<std::string>& itemInstanceId, int64_t materialTier,
                                          std::optional<double> wearRemainingSeconds,
                                          const std::vector<int64_t>& appliedShardClassIds,
                                          const std::optional<items::CraftedItemData>& craft) {
  // A missing or empty id leaves the item's present id in place. Craft data below is kept in the
  // same way when absent, while wear is overwritten even by an empty value.
  if (itemInstanceId && !itemInstanceId->empty()) item.instanceId = itemInstanceId;
  item.enhanceLevel = weapon_upgrade::clampEnhance(enhanceLevel);
  item.materialTier = materialTier;
  item.wearRemainingSeconds = wearRemainingSeconds;
  item.appliedShardClassIds = appliedShardClassIds;
  if (craft) item.setCraft(craft);
  // The count reaches only items that stack; others keep the count they have.
  if (item.stacks()) item.setCount(count);
}

// ---- the projection ------------------------------------------------------------------

GroundLootProjection::GroundLootProjection(LocalIdentities localIdentities, LocalFloor localFloorId,
                                           GroundItemsPort& ground)
    : _localIdentities(std::move(localIdentities)), _localFloorId(std::move(localFloorId)), _ground(ground) {}

// Builds an item without recording it anywhere. The caller still has to set the locks, store the
// entry and attach it.
ItemPtr GroundLootProjection::itemForSpawn(const GroundLootSpawnedEvent& e) const {
  const auto at = tilePosition(e.tileX, e.tileY);
  if (spawnIsCurrency(e)) {
    auto pile = ItemFactory::createCurrencyPile(pileAmount(e), GoldPile::metalForClassId(e.itemClassId), at,
                                                e.itemClassId, true);
    pile->lootKey = e.lootKey;
    return pile;
  }
  ItemFactory::Options o;
  o.position = at;
  o.count = e.count;
  o.enhanceLevel = e.enhanceLevel;
  o.materialTier = e.materialTier;
  if (e.attackElement && !e.attackElement->empty()) o.attackElement = damage_element::fromName(*e.attackElement);
  ItemPtr item = ItemFactory::create(e.itemClassId, true, o);
  item->lootKey = e.lootKey;
  // Passes the craft on even when it is absent, which the shared field copy below would skip.
  item->setCraft(e.craft);
  applyItemFieldsFromAuthoritySnapshot(*item, e.count, e.enhanceLevel, e.itemInstanceId, e.materialTier,
                                       e.wearRemainingSeconds, e.appliedShardClassIds, e.craft);
  return item;
}

// Records who may take the loot and derives the item's lock flags from it. The stored copies let a
// relocation carry the same claims over, since its event brings none.
void GroundLootProjection::trackReservation(Item& item, const GroundLootSpawnedEvent& e) {
  const std::string& key = e.lootKey;
  // Erasing on an absent value matters: a repeated spawn without a reservation or owners must
  // release the earlier claim.
  if (e.reservedFor && !e.reservedFor->empty()) _reservations.set(key, *e.reservedFor);
  else _reservations.erase(key);
  if (e.owners.empty()) _owners.erase(key);
  else _owners.set(key, e.owners);
  const std::vector<std::string> ids = _localIdentities ? _localIdentities() : std::vector<std::string>{};
  const bool reservedForOther = items::LootAuthority::reservedForAnother(e.reservedFor, ids);
  const bool ownedByOther = items::LootOwnership::ownedByAnother(ids, e.owners, 0, std::nullopt);
  item.locked = reservedForOther || ownedByOther;
  // Set only when ownership is the sole reason for the lock. Loot both reserved for and owned by
  // someone else gets locked true and lockedByOwnership false.
  item.lockedByOwnership = ownedByOther && !reservedForOther;
}

void GroundLootProjection::applySpawn(const GroundLootSpawnedEvent& e) {
  if (e.lootKey.empty()) return;
  // A repeated spawn for a known key keeps the same item object, so pointers held by others stay
  // valid.
  if (Entry* entry = _entries.find(e.lootKey)) {
    updateEntryFromSpawn(*entry, e);
    return;
  }
  ItemPtr item = itemForSpawn(e);
  trackReservation(*item, e);
  // The entry must be stored before the attach step, which looks it up by key. It starts
  // unattached and is marked attached only once the port has received the item.
  _entries.set(e.lootKey, Entry{e.lootKey, e.floorId, e.tileX, e.tileY, item, false});
  attachIfOnLocalFloor(e.lootKey);
}

void GroundLootProjection::updateEntryFromSpawn(Entry& entry, const GroundLootSpawnedEvent& e) {
  Item& item = *entry.item;
  trackReservation(item, e);
  auto* pile = dynamic_cast<GoldPile*>(&item);
  // A currency pile takes only its new amount from the event, by the same fallback order as a new
  // pile; the instance fields are for other items.
  if (!pile) {
    applyItemFieldsFromAuthoritySnapshot(item, e.count, e.enhanceLevel, e.itemInstanceId, e.materialTier,
                                         e.wearRemainingSeconds, e.appliedShardClassIds, e.craft);
  } else {
    pile->amount = pileAmount(e);
  }
  // Compares the entry's old floor, class and tile with the event's, so it has to run before the
  // fields below are overwritten. When it holds, the item stays where it is and is not taken off
  // and put back.
  if (items::groundLootHologramStaysAttached(entry.floorId, pile != nullptr, item.classId, entry.tileX, entry.tileY,
                                      e.floorId, spawnIsCurrency(e), e.itemClassId, e.tileX, e.tileY))
    return;
  const std::string key = entry.lootKey;
  entry.floorId = e.floorId;
  entry.tileX = e.tileX;
  entry.tileY = e.tileY;
  item.position = tilePosition(e.tileX, e.tileY);
  // The port must let go of the item before it is placed again, and the flag follows so that it
  // matches what the ground holds.
  if (entry.attached) {
    _ground.removeNetworkItemFromGround(key);
    entry.attached = false;
  }
  removeVaultKey(key, e.floorId);
  attachIfOnLocalFloor(key);
}

void GroundLootProjection::attachIfOnLocalFloor(const std::string& key) {
  Entry* entry = _entries.find(key);
  if (!entry) return;
  // Without a floor callback, floor 0 counts as the local one.
  const int64_t local = _localFloorId ? _localFloorId() : 0;
  // Loot of another floor only has its key noted in the vault; the item itself stays in the
  // entries.
  if (entry->floorId != local) {
    _vault[entry->floorId].add(key);
    return;
  }
  removeVaultKey(key, entry->floorId);
  // Key, ground flag and position are set before the port gets the item, so it arrives complete.
  entry->item->lootKey = key;
  entry->item->onGround = true;
  entry->item->position = tilePosition(entry->tileX, entry->tileY);
  _ground.putNetworkItemOnGround(key, entry->item, entry->item->position);
  entry->attached = true;
}

void GroundLootProjection::removeVaultKey(const std::string& key, int64_t floorId) {
  auto* set = _vault.find(floorId);
  if (!set) return;
  set->remove(key);
  // Dropping an emptied set keeps the vault's keys down to floors that still hold something.
  if (set->empty()) _vault.erase(floorId);
}

void GroundLootProjection::removeKey(const std::string& key) {
  // Taking the entry out by value keeps its item alive through the steps below, even if the ground
  // held the only other pointer.
  std::optional<Entry> entry = _entries.take(key);
  _reservations.erase(key);
  _owners.erase(key);
  // Reservation and owners are gone by now even for a key that has no entry.
  if (!entry) return;
  removeVaultKey(key, entry->floorId);
  if (entry->attached) _ground.removeNetworkItemFromGround(key);
  // Others may still hold the item, so its key, ground flag and locks are cleared to stop it
  // passing for loot on the ground.
  entry->item->lootKey.reset();
  entry->item->onGround = false;
  entry->item->locked = false;
  entry->item->lockedByOwnership = false;
}

void GroundLootProjection::applyRemoved(const LootRemovedFromGroundEvent& e) {
  if (e.lootKey.empty()) return;
  removeKey(e.lootKey);
}

void GroundLootProjection::applyRelocated(const GroundLootRelocatedEvent& e) {
  if (e.lootKey.empty()) return;
  // Reservation, owners and the old item are copied before removeKey, which erases them; the
  // pointers found here would not outlive that call.
  const std::string* reserved = _reservations.find(e.lootKey);
  const std::optional<std::string> reservedFor = reserved ? std::optional<std::string>(*reserved) : std::nullopt;
  const auto* owners = _owners.find(e.lootKey);
  const std::vector<std::string> ownersCopy = owners ? *owners : std::vector<std::string>{};
  const Entry* entry = _entries.find(e.lootKey);
  const ItemPtr old = entry ? entry->item : nullptr;
  removeKey(e.lootKey);
  GroundLootSpawnedEvent s;
  s.lootKey = e.lootKey;
  s.floorId = e.floorId;
  s.tileX = e.tileX;
  s.tileY = e.tileY;
  s.itemClassId = e.itemClassId;
  s.gold = e.gold;
  s.currencyAmount = e.currencyAmount;
  s.count = e.count;
  s.isCurrency = e.isCurrency;
  s.attackElement = e.attackElement;
  s.enhanceLevel = e.enhanceLevel;
  s.materialTier = e.materialTier;
  s.reservedFor = reservedFor;
  // Craft, instance id, wear and shards are carried over from the old item. For a key not tracked
  // before, they stay at the event's defaults.
  if (old) {
    s.craft = old->craft();
    s.itemInstanceId = old->instanceId;
    s.wearRemainingSeconds = old->wearRemainingSeconds;
    s.appliedShardClassIds = old->appliedShardClassIds;
  }
  s.owners = ownersCopy;
  // The key is no longer known here, so this builds a new item instead of updating the old one.
  applySpawn(s);
}

void GroundLootProjection::syncFromSnapshot(const boost::json::array& rows, bool full,
                                            const std::optional<std::set<int64_t>>& floors) {
  const int64_t local = _localFloorId ? _localFloorId() : 0;
  std::set<std::string> seen;
  for (const auto& row : rows) {
    const auto* o = row.if_object();
    if (!o) continue;
    int64_t floor = 0;
    if (const auto* f = o->if_contains("floorId")) {
      if (f->is_int64()) floor = f->as_int64();
      else if (f->is_double() && std::isfinite(f->as_double()) && std::fabs(f->as_double()) < 9e15)
        floor = static_cast<int64_t>(f->as_double());
    }
    if (floors && !floors->count(floor)) continue;
    // Rows of other floors are ignored, so a snapshot neither adds to nor refreshes the vaults.
    if (floor != local) continue;
    const auto* k = o->if_contains("lootKey");
    const std::string key = (k && k->is_string()) ? std::string(k->as_string()) : std::string();
    if (key.empty()) continue;
    // Noted before the row is parsed, so a malformed row still protects an item already shown
    // under that key from the removal below.
    seen.insert(key);
    try {
      applySpawn(groundLootSpawnedFromJson(*o));
    } catch (const std::exception&) {
      // A malformed row is skipped; the rest of the snapshot still applies.
    }
  }
  // Absence from the rows means removal only in a full snapshot that covers the local floor. With
  // floors {2} and local floor 3, nothing is removed.
  if (!full || (floors && !floors->count(local))) return;
  for (const auto& key : _entries.keys()) {
    const Entry* e = _entries.find(key);
    if (e && e->floorId == local && !seen.count(key)) removeKey(key);
  }
}

// Takes a floor's loot off the ground but keeps its entries, claims and items, so that
// takeVaultForFloor can show the same objects again.
void GroundLootProjection::stashVisibleFloor(int64_t floorId) {
  for (auto it = _entries.begin(); it != _entries.end(); ++it) {
    Entry& e = it.value();
    if (e.floorId != floorId) continue;
    if (e.attached) {
      _ground.removeNetworkItemFromGround(e.lootKey);
      e.item->onGround = false;
      e.attached = false;
    }
    _vault[floorId].add(e.lootKey);
  }
}

std::vector<ItemPtr> GroundLootProjection::takeVaultForFloor(int64_t floorId) {
  std::vector<ItemPtr> out;
  // The set leaves the vault before the walk, so attachIfOnLocalFloor can change the vault without
  // touching the keys being visited.
  std::optional<InsertionOrderedSet<std::string>> keys = _vault.take(floorId);
  if (!keys) return out;
  for (const auto& key : keys->values()) {
    const Entry* e = _entries.find(key);
    // Skips keys whose entry is gone or now belongs to another floor.
    if (!e || e->floorId != floorId) continue;
    out.push_back(e->item);
    // Call this after the local floor has changed: if the callback still names another floor, the
    // key goes back into the vault although the item is returned.
    attachIfOnLocalFloor(key);
  }
  return out;
}

void GroundLootProjection::dropVaultFloors(const std::vector<int64_t>& floorIds) {
  for (int64_t floor : floorIds) {
    std::optional<InsertionOrderedSet<std::string>> keys = _vault.take(floor);
    if (!keys) continue;
    for (const auto& key : keys->values()) {
      std::optional<Entry> e = _entries.take(key);
      _reservations.erase(key);
      _owners.erase(key);
      if (e) e->item->lootKey.reset();
    }
  }
}

// Vaulted floors go first; the second pass then removes entries left on floors outside the set,
// including attached ones. The local floor must be in the set for its loot to stay.
void GroundLootProjection::pruneFloors(const std::set<int64_t>& keep, bool enabled) {
  if (!enabled) return;
  for (int64_t floor : _vault.keys())
    if (!keep.count(floor)) dropVaultFloors({floor});
  for (const auto& key : _entries.keys()) {
    const Entry* e = _entries.find(key);
    if (e && !keep.count(e->floorId)) removeKey(key);
  }
}

std::vector<ItemPtr> GroundLootProjection::trackedItems() const {
  std::vector<ItemPtr> out;
  out.reserve(_entries.size());
  for (auto it = _entries.begin(); it != _entries.end(); ++it) out.push_back(it.value().item);
  return out;
}

std::string GroundLootProjection::lootKeyFor(const Item& item) const {
  // The item's own key answers first; otherwise the entries are searched by object identity, and
  // an untracked item gives an empty string.
  if (item.lootKey && !item.lootKey->empty()) return *item.lootKey;
  for (auto it = _entries.begin(); it != _entries.end(); ++it)
    if (it.value().item.get() == &item) return it.key();
  return "";
}

// An untracked item gets the local floor, so the result does not prove that the item is tracked.
int64_t GroundLootProjection::floorFor(const Item& item) const {
  for (auto it = _entries.begin(); it != _entries.end(); ++it)
    if (it.value().item.get() == &item) return it.value().floorId;
  return _localFloorId ? _localFloorId() : 0;
}

ItemPtr GroundLootProjection::itemForKey(const std::string& key) const {
  const Entry* e = _entries.find(key);
  return e ? e->item : nullptr;
}

bool GroundLootProjection::isAttached(const std::string& key) const {
  const Entry* e = _entries.find(key);
  return e && e->attached;
}

std::vector<std::string> GroundLootProjection::vaultKeys(int64_t floorId) const {
  const auto* keys = _vault.find(floorId);
  return keys ? keys->values() : std::vector<std::string>{};
}

}  // namespace vorthune
