/*
 * Fills a fresh damage event from one applied hit, carrying the total and the mana paid but not
 * the separate hit point part.
 */
#include "sim/combat/actor_hit_apply.h"

#include "sim/protocol/event_combat.h"

namespace vorthune {

ActorDamagedEvent damagedEventOf(const std::string& actorId, const ActorHitApply& hit) {
  ActorDamagedEvent e;
  e.actorId = actorId;
  e.damageDealt = hit.damageDealt;
  e.hp = hit.hp;
  e.maxHp = hit.maxHp;
  e.mana = hit.mana;
  e.maxMana = hit.maxMana;
  e.manaPaid = hit.manaPaid;
  e.magicShieldActive = hit.magicShieldActive;
  return e;
}

}  // namespace vorthune
