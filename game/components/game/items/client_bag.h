#pragma once
// The local character's bag and equipment slots as client items. Stacks of
// one kind and class merge; a full bag refuses an item that merges nowhere.
#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "components/game/items/item.h"

namespace vorthune {

class Inventory {
 public:
  explicit Inventory(int64_t capacity = 25) : capacity(capacity) {}
  // The stack an incoming item would merge into, none when it would not.
  Item* mergeTarget(const Item& item) const;
  bool canMerge(const Item& item) const { return mergeTarget(item) != nullptr; }
  // Merge first, then append within capacity (taken off the ground).
  bool addItem(const ItemPtr& item);
  // A stack loses one, any other item is removed.
  void consumeStackAt(size_t index);
  size_t usedSlots() const { return items.size(); }

  std::vector<ItemPtr> items;
  int64_t capacity;
};

class Equipment {
 public:
  static constexpr int64_t kSlotCount = 12;
  static constexpr int64_t kAmmoSlot = 6;
  ItemPtr at(int64_t slot) const {
    return slot >= 0 && slot < kSlotCount ? slots[static_cast<size_t>(slot)] : nullptr;
  }
  // A stack of the same kind and class merges into the slot's stack.
  void addItem(int64_t slot, const ItemPtr& item);
  // Every slot from the map; keys outside the slots are ignored.
  void replaceAllFromAuthority(const std::map<int64_t, ItemPtr>& bySlot);

  std::array<ItemPtr, kSlotCount> slots{};
};

}  // namespace vorthune
