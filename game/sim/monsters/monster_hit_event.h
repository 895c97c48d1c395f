#pragma once
// The damage event of a monster's hit on a player, from what the hit did.
#include <string>

#include "sim/combat/actor_hit_apply.h"
#include "sim/protocol/event_combat.h"

namespace vorthune {

inline ActorDamagedEvent monsterHitEvent(const std::string& actorId, const ActorHitApply& hit, int64_t sourceEntityId,
                                         std::string element) {
  ActorDamagedEvent e = damagedEventOf(actorId, hit);
  e.denyDeathProc = hit.denyDeathProc;
  e.sourceEntityId = sourceEntityId;
  e.element = std::move(element);
  return e;
}

}  // namespace vorthune
