#pragma once
// What a spell cast costs in mana: the catalogue cost, grown with the level
// for spells with a per-level cost, then raised by the surcharges of the
// unique, crafted and rite abilities that make spells stronger or faster.
// Pure; the client prices its casts with the same functions.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sim/progression/unique_weapon_ability.h"

namespace vorthune {

struct SpellPowerMana {
  using Abilities = std::vector<AbilityRef>;
  static int64_t castBaseForLevel(int64_t spellId, int64_t fallbackCost, int64_t level);
  // The price of a cast at `level` with the caster's worn `abilities` (the
  // tree's never count): what the server charges and the hero shows.
  static int64_t castCost(int64_t spellId, int64_t fallbackCost, int64_t level, const Abilities& abilities);
  // The same price from the class ids of the equipped abilities, as the
  // client knows them; the tree's ids are left out.
  static int64_t castCostForItemClassIds(int64_t spellId, int64_t fallbackCost, int64_t level,
                                         const std::vector<int64_t>& itemClassIds);
  static double surchargePercent(int64_t spellId, const Abilities& abilities);
  static int64_t scale(int64_t spellId, int64_t cost, const Abilities& abilities);
  // "+20% mana cost of all spells", one line per label.
  static std::vector<std::string> surchargeLines(const UniqueWeaponAbility& ability);
  // Every tooltip line of an ability: its own lines, its surcharges, then the
  // requirement and stacking notes of its families when it has them.
  static std::vector<std::string> abilityLines(const UniqueWeaponAbility& ability);
};

}  // namespace vorthune
