// Bag room and grants: whether a player can take a ground pile (with the
// other piles of the same pickup), whether a reward or a shop cart fits,
// the plain grant of one item class, the purse, and the bag's sheet form.
#include "core/game_ids.h"

#include <set>

#include <boost/json/value.hpp>
#include "core/world_sim_log.h"
#include "imports/item_balance.h"
#include "imports/shop_import.h"
#include "sim/items/bag_rules.h"
#include "sim/items/inventory_sync.h"
#include "sim/items/item_row.h"
#include "sim/quests/quest_authority.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

namespace {
// Either sign is enough: the pile's own currency flag or a coin item class.
bool isCoinPile(const items::GroundLootSnapshot& p) { return p.isCurrency || isCoinItemClass(p.itemClassId); }

bool bagHolds(const HeadlessActor& a, int64_t classId) {
  for (const HeadlessInventoryEntry& e : a.inventory)
    if (e.itemClassId == classId) return true;
  return false;
}
}  // namespace

bool HeadlessDungeonState::isStackableItem(int64_t classId) { return items::headlessStackableItem(classId); }

// Adds up what is carried, this pile, and the pending piles of the same carry kind, then compares
// the sum with the cap. Kinds are compared, not classes, so different potions can share one cap.
// Carrying 40 with a pile of 10 and 5 pending is judged as 55. Items without a carry kind pass.
bool HeadlessDungeonState::potionGrantFits(const HeadlessActor& a, const items::GroundLootSnapshot& pile,
                                           const std::vector<items::GroundLootSnapshot>& pending) const {
  const auto kind = items::InventoryPotionPolicy::carryKindFor(pile.itemClassId);
  if (!kind) return true;
  int64_t total = items::addCounts(items::InventoryPotionPolicy::carriedCount(a.inventory, *kind), pile.count);
  for (const items::GroundLootSnapshot& p : pending) {
    if (items::InventoryPotionPolicy::carryKindFor(p.itemClassId) == kind) total = items::addCounts(total, p.count);
  }
  return total <= items::kPotionCap;
}

// Slots the bag would fill once the pending piles are in it. A stackable class costs one slot at
// most, and none if the bag has it; other items cost one per unit. With 10 rows, a pending pile of
// 3 unstackable items and two piles of one new stackable class give 10 + 3 + 1 = 14.
int64_t HeadlessDungeonState::slotsUsed(const HeadlessActor& a,
                                        const std::vector<items::GroundLootSnapshot>& pending) const {
  int64_t used = int64_t(a.inventory.size());
  std::vector<int64_t> claimed;
  for (const items::GroundLootSnapshot& p : pending) {
    if (isCoinPile(p)) continue;
    if (isStackableItem(p.itemClassId)) {
      const bool known = bagHolds(a, p.itemClassId) ||
                         std::find(claimed.begin(), claimed.end(), p.itemClassId) != claimed.end();
      claimed.push_back(p.itemClassId);
      if (!known) used = items::addCounts(used, 1);
    } else {
      // A pile with count zero or less still counts as one slot.
      used = items::addCounts(used, std::max<int64_t>(p.count, 1));
    }
  }
  return used;
}

// Pending holds piles already accepted in the same pickup but not yet in the bag; the pile under
// test should not be among them, or it would be counted twice against the potion cap. Coins pass
// before the actor lookup because they need no room.
bool HeadlessDungeonState::canAcceptItem(const std::string& actorId, const items::GroundLootSnapshot& pile,
                                         const std::vector<items::GroundLootSnapshot>& pending) const {
  if (isCoinPile(pile)) return true;
  const HeadlessActor* a = actors.find(actorId);
  if (!a) return false;
  if (!potionGrantFits(*a, pile, pending)) return false;
  auto ammo = a->equipment.find(items::kAmmoSlot);
  const std::optional<int64_t> ammoClass =
      ammo == a->equipment.end() ? std::nullopt : std::optional<int64_t>(ammo->second.itemClassId);
  // Asked before the slot count, since ammunition bound for the ammo slot can be taken with a full
  // bag.
  if (items::ammoGrantGoesToAmmoSlot(ammoClass, pile.itemClassId)) return true;
  if (slotsUsed(*a, pending) < a->inventorySize()) return true;
  if (!isStackableItem(pile.itemClassId)) return false;
  // With no free slot, a stackable pile can still join a row the bag has, or one that a pending
  // pile of its class will open.
  if (bagHolds(*a, pile.itemClassId)) return true;
  for (const items::GroundLootSnapshot& p : pending)
    if (p.itemClassId == pile.itemClassId) return true;
  return false;
}

// Checks the slots first and the potion cap second; both must pass. The row count is handed over
// beside the set of classes because several rows may hold the same class, which the set would
// count once.
bool HeadlessDungeonState::canFitRewardQuantities(const std::string& actorId,
                                                  const InsertionOrderedMap<int64_t, int64_t>& reward) const {
  const HeadlessActor* a = actors.find(actorId);
  if (!a) return false;
  std::set<int64_t> held;
  for (const auto& row : a->inventory) held.insert(row.itemClassId);
  if (!QuestAuthority::canFitRewardQuantitiesInInventory(held, a->inventorySize(), &isStackableItem, reward,
                                                         int64_t(a->inventory.size())))
    return false;
  return items::InventoryPotionPolicy::canGrantQuantities(a->inventory, reward);
}

bool HeadlessDungeonState::canFitRewardItem(const std::string& actorId, int64_t classId) const {
  InsertionOrderedMap<int64_t, int64_t> one;
  one.set(classId, 1);
  return canFitRewardQuantities(actorId, one);
}

// Tells whether the vendor offers everything in the cart and the bag can take it. An empty cart,
// an unknown actor or vendor, an item not offered, or a quantity outside 1 to 99 refuses the whole
// cart.
bool HeadlessDungeonState::canFitCart(const std::string& actorId, const InsertionOrderedMap<int64_t, int64_t>& cart,
                                      const std::string& vendorId) const {
  const HeadlessActor* a = actors.find(actorId);
  if (!a || cart.empty()) return false;
  int64_t needed = 0;
  std::vector<int64_t> claimed;
  for (const auto& [classId, quantity] : cart) {
    if (quantity < 1 || quantity > 99) return false;
    const ShopVendorDef* vendor = ShopBalanceData::vendor(vendorId);
    if (!vendor || !vendor->offersByItem.contains(classId)) return false;
    // Counts new slots unit by unit. Five of a stackable class the bag lacks need one slot,
    // because the first unit claims the class and the rest skip; two unstackable items need two.
    // The cart then needs 3 free slots.
    for (int64_t unit = 0; unit < quantity; ++unit) {
      const bool stackable = isStackableItem(classId);
      if (stackable && (bagHolds(*a, classId) || std::find(claimed.begin(), claimed.end(), classId) != claimed.end())) {
        continue;
      }
      ++needed;
      if (stackable) claimed.push_back(classId);
    }
  }
  if (a->inventorySize() - int64_t(a->inventory.size()) < needed) return false;
  // A cart past the potion cap would take the gold and then drop the potions.
  return items::InventoryPotionPolicy::canGrantQuantities(a->inventory, cart);
}

// Returns the whole count or 0, with no partial figure. The bag is untouched when the actor is
// unknown, the class or count is not positive, or the potion policy refuses.
int64_t HeadlessDungeonState::grantItemToActor(const std::string& actorId, int64_t classId, int64_t count) {
  HeadlessActor* a = actors.find(actorId);
  if (!a || classId <= 0 || count <= 0) return 0;
  if (!items::InventoryPotionPolicy::canAddToInventory(count, a->inventory, classId)) return 0;
  items::ItemActorRef owner{a->name, a->accountId, a->inventory, a->equipment, a->storyFlags};
  items::BagGrantOptions options;
  // Points at a local, so the options must not be kept beyond this call.
  options.bindUniqueTo = &owner;
  items::applyBagItemGrant(a->inventory, classId, count, &HeadlessDungeonState::isStackableItem, options);
  return count;
}

// An unknown actor reads as 0, the same as an empty purse, so the result does not tell whether the
// actor exists.
int64_t HeadlessDungeonState::gold(const std::string& actorId) const {
  const HeadlessActor* a = actors.find(actorId);
  return a ? a->gold : 0;
}

int64_t HeadlessDungeonState::vyreCoins(const std::string& actorId) const {
  const HeadlessActor* a = actors.find(actorId);
  return a ? a->vyreCoins : 0;
}

void HeadlessDungeonState::replaceActorInventory(HeadlessActor& a, const std::vector<HeadlessInventoryEntry>& bag) {
  a.inventory.assign(bag.begin(), bag.end());
}

}  // namespace vorthune
