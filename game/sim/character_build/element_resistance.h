#pragma once
// What raises the six element resistances above what the combat skills give:
// the element-resistance percent of the necklace and both rings, the forge's
// share (the elemental resistance passive in force and the Colossus rite),
// and the cap every such resistance is held to. The world's combat sheet and
// the hero of a world without a simulation both add them from here.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "imports/item_balance.h"
#include "sim/character_build/unique_item_rules.h"
#include "sim/progression/passive_families.h"

namespace vorthune::element_resistance {

inline constexpr double kCapPercent = 75;
// Both rings, then the necklace.
inline constexpr int64_t kGearBonusSlots[] = {4, 5, 0};

// A resistance with its bonuses: NaN reads 0, the rest is held to 0..75.
inline double clamped(double percent) { return std::isnan(percent) ? 0 : std::clamp(percent, 0.0, kCapPercent); }

// What one worn piece in a bonus slot adds to every element: its catalogue
// "elementResistancePercent"; a forged piece adds nothing here (its rites
// count through the forge's share), an unknown class 0.
inline double gearBonusOf(int64_t itemClassId, bool forged) {
  if (forged) return 0;
  const ItemBalanceEntry* row = ItemBalanceData::entryFor(itemClassId);
  return row ? row->elementResistancePercent : 0;
}

// The forge's share over the worn abilities: the elemental resistance
// passive in force plus the Colossus percent for the maximum hit points.
// Without a forge in force the Colossus adds nothing.
inline double forgeBonusOf(const std::vector<const UniqueWeaponAbility*>& worn, int64_t maxHitPoints) {
  double v = PassiveFamilies::inForce(worn, PassiveFamily::elementalResistance);
  if (ForgeRites* rites = BuildForgePort::current().rites) v += rites->colossusPercent(worn, maxHitPoints);
  return v;
}

}  // namespace vorthune::element_resistance
