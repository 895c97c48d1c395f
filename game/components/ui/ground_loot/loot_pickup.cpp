/*
 * Checks reach, reservation and bag space in that order, shows the banner of the first check that
 * fails, and otherwise submits one intent naming the tile and the loot key.
 */
#include "components/ui/ground_loot/loot_pickup.h"

#include <cmath>

#include "components/game/items/client_bag.h"
#include "components/game/items/gold_pile.h"
#include "components/game/items/item.h"
#include "core/game_ids.h"
#include "sim/protocol/intent_items.h"

namespace vorthune {

bool pickupGroundLoot(const Item& item, GroundLootWorld& world) {
  if (!item.onTheGround()) return false;
  auto say = [&](const char* text) {
    world.banner(text);
    return false;
  };
  // Distance first, then the reservation, then the bag.
  if (!world.characterNextTo(item.position.x, item.position.y)) return say("Too far away");
  if (item.locked)
    return say(item.lockedByOwnership ? "This dropped for another player"
                                      : "This loot belongs to another player for a few seconds");
  // Money skips the bag check below, so a full bag never blocks it.
  const bool currency = dynamic_cast<const GoldPile*>(&item) != nullptr || coinMetalOf(item.classId).has_value();
  const Inventory* bag = world.bag();
  // A negative capacity counts as 0, and a full bag still passes when the item can merge into it.
  if (!currency && bag && bag->usedSlots() >= size_t(std::max<int64_t>(bag->capacity, 0)) && !bag->canMerge(item))
    return say("Inventory full");
  auto i = std::make_shared<PickupLootIntent>();
  i->actorId = "local";
  // Flooring before the cast keeps negative positions on the right tile: -8 / 16 gives -1, where
  // the cast alone would give 0.
  i->tileX = int64_t(std::floor(item.position.x / 16));
  i->tileY = int64_t(std::floor(item.position.y / 16));
  i->lootKey = item.lootKey;
  world.submit(i);
  return true;
}

}  // namespace vorthune
