/*
 * Copies combat numbers field by field, from the authority's event into the client's sheet and
 * from that sheet into the simulation's snapshot. The player's id is `actorId` in the event and
 * the snapshot but `peerId` in the sheet.
 */
#include "net/client/net_combat_sheet.h"

#include "sim/protocol/event_combat.h"

namespace vorthune {

// Carries only part of the sheet: armor, resistances, mana, leech and the PvP flag are among what
// stays behind. A field added to the sheet reaches the snapshot only when it is copied here too.
CombatSheetSnapshot NetCombatSheet::snapshot() const {
  CombatSheetSnapshot s;
  s.actorId = peerId;
  s.level = level;
  s.totalDamage = totalDamage;
  s.physicalDamageRating = physicalDamageRating;
  s.rankDamageBoostPercent = rankDamageBoostPercent;
  s.elementProficiency = elementProficiency;
  s.proficiencyProgress = proficiencyProgress;
  s.armorPenetration = armorPenetration;
  s.expMultiplier = expMultiplier;
  s.walkSpeedPxPerSec = walkSpeedPxPerSec;
  return s;
}

NetCombatSheet NetCombatSheet::fromCombatState(const CombatStateEvent& e) {
  NetCombatSheet s;
  s.peerId = e.actorId;
  s.level = e.level;
  s.totalDamage = e.totalDamage;
  s.physicalDamageRating = e.physicalDamageRating;
  s.rankDamageBoostPercent = e.rankDamageBoostPercent;
  s.elementProficiency = e.elementProficiency;
  s.proficiencyProgress = e.proficiencyProgress;
  s.armorPenetration = e.armorPenetration;
  s.armor = e.armor;
  s.physicalResistancePercent = e.physicalResistancePercent;
  s.expMultiplier = e.expMultiplier;
  s.walkSpeedPxPerSec = e.walkSpeedPxPerSec;
  s.mana = e.mana;
  s.maxMana = e.maxMana;
  s.magicShieldActive = e.magicShieldActive;
  s.damageToManaPercent = e.damageToManaPercent;
  s.pvpEnabled = e.pvpEnabled;
  s.lifeStealPercent = e.lifeStealPercent;
  s.manaLeechPercent = e.manaLeechPercent;
  s.healingReceivedPercent = e.healingReceivedPercent;
  s.stunResistancePercent = e.stunResistancePercent;
  return s;
}

}  // namespace vorthune
