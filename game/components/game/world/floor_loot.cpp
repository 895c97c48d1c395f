/*
 * Moves ground items between the world and a per-floor store around a floor change. Stashing
 * copies the world's items, clears the ground, lets the projection put its own loot in its vault
 * and hands the rest to the store; restoring empties the vault and then the store back onto the
 * ground. Two smaller helpers remove blood stains and choose the bat that answers a fetch event.
 */
#include "components/game/world/floor_loot.h"

#include <algorithm>
#include <set>

#include "components/game/animation/blood_stain.h"
#include "components/game/creatures/loot_bat.h"
#include "components/game/items/ground_loot_projection.h"
#include "components/game/map/world_manager.h"
#include "sim/protocol/event_items.h"

namespace vorthune {

void FloorLootStore::keep(int64_t floorId, const std::vector<ItemPtr>& items,
                          const std::function<bool(const ClientItem&)>& tracked) {
  // Merged with what the floor kept already: a floor change that was cut
  // short before its return stashes the floor again, and a replace would
  // lose the items of the first stash.
  std::vector<ItemPtr> own;
  if (const auto* prior = _kept.find(floorId)) own = *prior;
  // Items are compared by pointer, not content: two equal but separate items both stay, while one
  // already kept from an earlier stash is not added again.
  const std::set<const ClientItem*> known = [&] {
    std::set<const ClientItem*> k;
    for (const auto& i : own) k.insert(i.get());
    return k;
  }();
  for (const auto& item : items)
    if (item && !(tracked && tracked(*item)) && !known.count(item.get())) own.push_back(item);
  _kept.erase(floorId);
  _kept.set(floorId, std::move(own));
}

std::vector<FloorLootStore::ItemPtr> FloorLootStore::take(int64_t floorId) {
  const auto* kept = _kept.find(floorId);
  if (!kept) return {};
  // Copied before the erase, because `kept` points into the entry that the erase destroys.
  std::vector<ItemPtr> out = *kept;
  _kept.erase(floorId);
  return out;
}

void FloorLootStore::drop(const std::set<int64_t>& floorIds) {
  for (int64_t id : floorIds) _kept.erase(id);
}

void FloorLootStore::keepOnly(const std::set<int64_t>& floorIds) {
  // The ids are gathered first so that nothing is erased while the keys are being walked.
  std::vector<int64_t> gone;
  for (const auto& floor : _kept.keys())
    if (!floorIds.count(floor)) gone.push_back(floor);
  for (int64_t id : gone) _kept.erase(id);
}

size_t FloorLootStore::keptCount(int64_t floorId) const {
  const auto* kept = _kept.find(floorId);
  return kept ? kept->size() : 0;
}

void stashFloorLoot(WorldManager& world, GroundLootProjection* projection, FloorLootStore& store, int64_t floorId) {
  std::vector<FloorLootStore::ItemPtr> items;
  items.reserve(world.groundItems.size());
  for (const auto& [tile, item] : world.groundItems) items.push_back(item);
  // The map's order is not the order they were put down: keep them by tile
  // so that a return lays them out the same way every time.
  std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
    // Row first, then column: an item at (5, 2) comes before one at (1, 3).
    return a->position.y != b->position.y ? a->position.y < b->position.y : a->position.x < b->position.x;
  });
  world.clearGroundItems();
  // Stays empty without a projection, so the store then keeps every item.
  std::set<const ClientItem*> tracked;
  if (projection) {
    projection->stashVisibleFloor(floorId);
    for (const auto& item : projection->trackedItems()) tracked.insert(item.get());
  }
  store.keep(floorId, items, [&](const ClientItem& item) { return tracked.count(&item) != 0; });
}

void restoreFloorLoot(WorldManager& world, GroundLootProjection* projection, FloorLootStore& store, int64_t floorId) {
  if (projection) projection->takeVaultForFloor(floorId);
  // Taking empties the store's entry, so a second restore without a new stash puts nothing down
  // twice.
  for (const auto& item : store.take(floorId)) world.putItemOnGround(item, item->position);
}

size_t clearBloodStains(std::initializer_list<engine::e2d::Component*> parents) {
  // Collected before removal, since removing a stain while walking its parent's children could
  // upset the iteration.
  std::vector<std::shared_ptr<engine::e2d::Component>> stains;
  for (auto* parent : parents) {
    if (!parent) continue;
    for (const auto& child : parent->children()) {
      if (dynamic_cast<const BloodStain*>(child.get())) stains.push_back(child);
    }
  }
  for (auto& stain : stains) stain->removeFromParent();
  return stains.size();
}

LootBat* lootBatFor(const BatPetFetchEvent& e, int64_t currentFloorId, const LootBatRoute& route) {
  // An event for another floor ends here, before the route is asked about the actor.
  if (e.floorId != currentFloorId) return nullptr;
  return route.isOwnActor(e.actorId) ? route.localBat() : route.remoteBat(e.actorId);
}

}  // namespace vorthune
