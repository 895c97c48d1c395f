#include "components/game/items/client_bag.h"

#include <typeinfo>

namespace vorthune {

Item* Inventory::mergeTarget(const Item& item) const {
  if (!item.stacks()) return nullptr;
  for (const auto& i : items)
    if (i && i.get() != &item && typeid(*i) == typeid(item) && i->classId == item.classId) return i.get();
  return nullptr;
}

bool Inventory::addItem(const ItemPtr& item) {
  if (!item) return false;
  if (Item* stack = mergeTarget(*item)) {
    stack->mergeFrom(*item);
    return true;
  }
  if (static_cast<int64_t>(items.size()) >= capacity) return false;
  item->onGround = false;
  items.push_back(item);
  return true;
}

void Inventory::consumeStackAt(size_t index) {
  if (index >= items.size()) return;
  Item& i = *items[index];
  if (i.stacks() && i.count() > 1) {
    i.setCount(i.count() - 1);
    return;
  }
  items.erase(items.begin() + static_cast<std::ptrdiff_t>(index));
}

void Equipment::addItem(int64_t slot, const ItemPtr& item) {
  if (!item || slot < 0 || slot >= kSlotCount) return;
  ItemPtr& held = slots[static_cast<size_t>(slot)];
  item->onGround = false;
  if (held && held->stacks() && typeid(*held) == typeid(*item) && held->classId == item->classId) {
    held->mergeFrom(*item);
    return;
  }
  held = item;
}

void Equipment::replaceAllFromAuthority(const std::map<int64_t, ItemPtr>& bySlot) {
  slots = {};
  for (const auto& [slot, item] : bySlot)
    if (slot >= 0 && slot < kSlotCount) slots[static_cast<size_t>(slot)] = item;
}

}  // namespace vorthune
