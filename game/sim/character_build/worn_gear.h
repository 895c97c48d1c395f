#pragma once
// Small reads of a player's worn gear shared by the build rules.
#include <algorithm>
#include <cstdint>

#include "imports/item_balance.h"
#include "sim/progression/character_progress.h"
#include "sim/world/headless_actor.h"

namespace vorthune::worn_gear {

inline const HeadlessInventoryEntry* inSlot(const HeadlessActor& a, int64_t slot) {
  auto it = a.equipment.find(slot);
  return it == a.equipment.end() ? nullptr : &it->second;
}

inline const ItemBalanceEntry* rowOf(const HeadlessInventoryEntry* e) {
  return e ? ItemBalanceData::entryFor(e->itemClassId) : nullptr;
}

// The entry of a slot when its catalogue kind is weapon.
inline const HeadlessInventoryEntry* weaponIn(const HeadlessActor& a, int64_t slot) {
  const HeadlessInventoryEntry* e = inSlot(a, slot);
  const ItemBalanceEntry* row = rowOf(e);
  return row && row->kind == ItemKind::weapon ? e : nullptr;
}

inline int64_t levelOf(const HeadlessActor& a) {
  return std::max<int64_t>(1, CharacterProgress::levelFromExperience(a.experience));
}

inline const items::CraftedItemData* craftOf(const HeadlessInventoryEntry& e) {
  return e.craft ? &*e.craft : nullptr;
}

}  // namespace vorthune::worn_gear
