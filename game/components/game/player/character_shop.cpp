// Selling from the bag. With a simulation the hero only asks: the sale
// intent names the row by index, instance id and class, and the simulation
// prices it, removes what it sold and reports the gold. Without one the hero
// sells by the same price rules itself.
#include "components/game/items/item.h"
#include "components/game/player/character.h"
#include "sim/protocol/intent_shop.h"
#include "sim/shop/shop_sell_rules.h"

namespace vorthune {

namespace {

// The row as the price rules read it.
shop_sell::WholeItem characterShopWholeItem(const Item& item) {
  return {item.classId, shop_sell::groupOf(item.classId), item.enhanceLevel, !item.appliedShardClassIds.empty(),
          item.craft().has_value()};
}

}  // namespace

bool Character::_submitSale(int64_t slot, bool sellAll) {
  const ItemPtr before = slot >= 0 && slot < int64_t(inventory.items.size()) ? inventory.items[size_t(slot)] : nullptr;
  const int64_t goldBefore = gold;
  auto intent = std::make_shared<SellInventorySlotIntent>();
  intent->actorId = "local";
  intent->inventoryIndex = slot;
  intent->sellAll = sellAll;
  if (before) {
    intent->itemInstanceId = before->instanceId;
    intent->itemClassId = before->classId;
  }
  _submit(intent);
  // A remote world answers later; the local one has already applied its
  // events, so an unchanged row and balance mean nothing was sold.
  if (ports.remoteSessionConnected && ports.remoteSessionConnected()) return true;
  const ItemPtr now = slot >= 0 && slot < int64_t(inventory.items.size()) ? inventory.items[size_t(slot)] : nullptr;
  return !(now == before && gold <= goldBefore);
}

bool Character::sellInventorySlot(int64_t slot) {
  if (_hasSubmitter()) return _submitSale(slot, false);
  if (slot < 0 || slot >= int64_t(inventory.items.size()) || !inventory.items[size_t(slot)]) return false;
  const ItemPtr item = inventory.items[size_t(slot)];
  if (shop_sell::sellsAsUnit(item->classId)) {
    const int64_t price = shop_sell::unitPrice(item->classId, shop_sell::groupOf(item->classId));
    if (price < 1 || item->count() < 1) return false;
    if (item->count() <= 1) {
      if (!inventory.removeItemAt(slot)) return false;
    } else {
      item->setCount(item->count() - 1);
    }
    addGold(price);
    notifyEquipmentUI();
    return true;
  }
  const int64_t price = shop_sell::itemPrice(characterShopWholeItem(*item));
  if (price <= 0) return false;
  if (!inventory.removeItemAt(slot)) return false;
  addGold(price);
  notifyEquipmentUI();
  return true;
}

bool Character::sellAllInInventorySlot(int64_t slot) {
  if (_hasSubmitter()) return _submitSale(slot, true);
  if (slot < 0 || slot >= int64_t(inventory.items.size()) || !inventory.items[size_t(slot)]) return false;
  const ItemPtr stack = inventory.items[size_t(slot)];
  // Potions, arrows, runes, dungeon and rank scrolls sell as a whole stack; any
  // other row (gems and enhance scrolls included) one unit per request.
  const Item* s = stack.get();
  const bool wholeStack = dynamic_cast<const HealingItem*>(s) || dynamic_cast<const Ammunition*>(s) ||
                          dynamic_cast<const ElementalRune*>(s) || dynamic_cast<const DungeonScroll*>(s) ||
                          dynamic_cast<const RankRevealScroll*>(s);
  if (!wholeStack) return sellInventorySlot(slot);
  bool sold = false;
  while (slot < int64_t(inventory.items.size()) && inventory.items[size_t(slot)] == stack && sellInventorySlot(slot))
    sold = true;
  return sold;
}

}  // namespace vorthune
