/*
 * Counts the clocks of worn rings and the worn pet down inside the player's equipment map, and
 * copies them out on request. A tick writes the remaining seconds back into the map entry, so a
 * later read of the clocks sees the result. A ring that runs out loses its entry, while a pet that
 * runs out stays worn at 0.
 */
#include "sim/items/equipped_wear.h"

#include <algorithm>
#include <cmath>

#include "imports/item_balance.h"
#include "sim/items/gear_classes.h"
#include "sim/items/pets.h"

namespace vorthune::items {

WornClocks EquippedWear::clocksOf(const EquipmentMap& equipment) {
  WornClocks out;
  size_t i = 0;
  for (int64_t slot : {GearSlots::kRingSlots[0], GearSlots::kRingSlots[1], kPetSlot}) {
    if (auto it = equipment.find(slot); it != equipment.end())
      out[i] = WornClock{slot, it->second.itemClassId, it->second.wearRemainingSeconds};
    // Advances for an empty slot too, so the pet stays at index 2 when no ring is worn.
    ++i;
  }
  return out;
}

EquippedWearOutcome EquippedWear::tick(EquipmentMap& equipment, int64_t hitPoints, double dt) {
  EquippedWearOutcome out;
  if (hitPoints < 1 || !(dt > 0) || !std::isfinite(dt)) return out;
  for (int64_t slot : GearSlots::kRingSlots) {
    auto it = equipment.find(slot);
    if (it == equipment.end()) continue;
    const ItemBalanceEntry* row = ItemBalanceData::entryFor(it->second.itemClassId);
    if (!row || row->wearDurationSeconds <= 0) continue;
    // A stored clock that is not a number counts as used up, never as new.
    const double stored = it->second.wearRemainingSeconds.value_or(double(row->wearDurationSeconds));
    const double left = std::isnan(stored) ? 0.0 : stored - dt;
    // With 0.5 seconds left and a step of 1 the ring goes at once; the erase invalidates the
    // iterator, so nothing may use it afterwards.
    if (left <= 0) {
      equipment.erase(it);
      out.ringUsedUp = true;
    } else {
      it->second.wearRemainingSeconds = left;
    }
  }
  if (auto it = equipment.find(kPetSlot); it != equipment.end() && PetCatalog::forItem(it->second.itemClassId)) {
    const double fed = PetCatalog::fedSeconds(it->second.wearRemainingSeconds);
    if (fed > 0) {
      const double now = std::max(fed - dt, 0.0);
      it->second.wearRemainingSeconds = now;
      out.petStarved = now <= 0;
    }
  }
  return out;
}

}  // namespace vorthune::items
