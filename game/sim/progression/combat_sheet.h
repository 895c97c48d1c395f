#pragma once
// A player's combat sheet as the world model keeps it: level and damage
// values, proficiency by element, penetration, the ring experience
// multiplier, walk speed and the ring regeneration values.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "imports/item_services.h"  // DamageElement

namespace vorthune {

struct CombatSheetSnapshot {
  std::string actorId;
  int64_t level = 1;
  int64_t totalDamage = 6;
  std::optional<int64_t> equippedWeaponDamage;
  int64_t equippedDamageBonus = 0;
  int64_t physicalDamageRating = 0;
  int64_t rankDamageBoostPercent = 0;
  std::map<std::string, int64_t> elementProficiency;  // element name -> points
  std::map<std::string, double> proficiencyProgress;
  int64_t armorPenetration = 0;
  int64_t expMultiplier = 1;
  double walkSpeedPxPerSec = 0;
  double regenHpPercentPerTick = 0;
  double regenManaPercentPerTick = 0;
  int64_t regenHpPerTick = 0;
  int64_t regenManaPerTick = 0;

  // The sheet of an actor no rebuild has reached yet: the bare-handed damage
  // of its level, everything else neutral. The world model and the client
  // bridge both answer with it.
  static CombatSheetSnapshot defaultFor(std::string actorId, int64_t level) {
    CombatSheetSnapshot s;
    s.actorId = std::move(actorId);
    s.level = level;
    s.totalDamage = bareHandedDamage(level);
    s.expMultiplier = 1;
    return s;
  }
  // The level share of melee damage: max(level, 1) div 5 + 5.
  static int64_t bareHandedDamage(int64_t level) { return (level < 1 ? 1 : level) / 5 + 5; }

  // Physical reads the damage rating, the rest their entry (0 when missing).
  int64_t proficiencyFor(DamageElement element) const {
    if (element == DamageElement::physical) return physicalDamageRating;
    auto it = elementProficiency.find(std::string(damage_element::name(element)));
    return it == elementProficiency.end() ? 0 : it->second;
  }
  bool operator==(const CombatSheetSnapshot&) const = default;
};

}  // namespace vorthune
