/*
 * Builds the intent for one weapon hit in one of two forms, chosen by whether the target carries
 * an entity id. Both forms stamp the local actor as attacker and take over the caller's strings by
 * move.
 */
#include "sim/protocol/sim_hit_intent.h"

#include "sim/protocol/intent_actor_id.h"
#include "sim/protocol/intent_combat.h"

namespace vorthune {

SimIntentPtr simHitIntent(int64_t armorPenetration, std::string attackKind, std::string element,
                          std::optional<std::string> weaponFamily, const SimHitTarget& target) {
  // The entity id wins when both ids are set, and targetActorId is then ignored.
  if (target.entityId) {
    return makeIntent(AttackEntityIntent{.actorId = std::string(kLocalActorId),
                                         .entityId = *target.entityId,
                                         .attackKind = std::move(attackKind),
                                         .element = std::move(element),
                                         .armorPenetration = armorPenetration,
                                         .weaponFamily = std::move(weaponFamily)});
  }
  // With neither id set an intent is still made, with an empty targetActorId.
  return makeIntent(AttackActorIntent{.actorId = std::string(kLocalActorId),
                                      .targetActorId = target.targetActorId.value_or(""),
                                      .attackKind = std::move(attackKind),
                                      .element = std::move(element),
                                      .armorPenetration = armorPenetration,
                                      .weaponFamily = std::move(weaponFamily)});
}

}  // namespace vorthune
