#pragma once
// A player's combat numbers as the authority reported them, for the
// character panel.
#include <cstdint>
#include <map>
#include <string>

#include "sim/progression/combat_sheet.h"

namespace vorthune {

struct CombatStateEvent;

struct NetCombatSheet {
  std::string peerId;
  int64_t level = 1;
  int64_t totalDamage = 1;
  int64_t physicalDamageRating = 0;
  int64_t rankDamageBoostPercent = 0;
  std::map<std::string, int64_t> elementProficiency;
  std::map<std::string, double> proficiencyProgress;
  int64_t armorPenetration = 0;
  int64_t armor = 0;
  double physicalResistancePercent = 0;
  int64_t expMultiplier = 1;
  double walkSpeedPxPerSec = 0;
  int64_t mana = 0;
  int64_t maxMana = 0;
  bool magicShieldActive = false;
  double damageToManaPercent = 0;
  bool pvpEnabled = true;
  double lifeStealPercent = 0;
  double manaLeechPercent = 0;
  double healingReceivedPercent = 0;
  double stunResistancePercent = 0;

  bool operator==(const NetCombatSheet&) const = default;
  // The event's numbers (its regeneration fields are no part of a sheet).
  static NetCombatSheet fromCombatState(const CombatStateEvent& event);
  // The simulation's sheet of these numbers (what the offense card reads).
  CombatSheetSnapshot snapshot() const;
};

}  // namespace vorthune
