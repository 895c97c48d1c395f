/*
 * Finds the codec entry for the intent's runtime kind, which knows the concrete class to copy.
 */
#include "sim/protocol/sim_intent_actor.h"

#include "sim/protocol/sim_intent_registry.h"

namespace vorthune {

SimIntentPtr simIntentWithActorId(const SimIntentPtr& intent, std::string_view actorId) {
  if (!intent) return intent;
  return intent_wire::codecFor(intent->kind()).withActor(intent, actorId);
}

}  // namespace vorthune
