/*
 * Hands out the shared ports from one world-state slot, derives the acting player's id through
 * submitIntentActorId with or without a world, and passes intents on only while a runtime is set.
 */
#include "components/ui/social_intent_ports.h"

#include <optional>

#include "components/game/scheduler/world_states.h"
#include "sim/client_runtime.h"
#include "sim/protocol/intent_actor_id.h"

namespace vorthune {

std::string SocialIntentPorts::actorId() const {
  return submitIntentActorId(world ? std::optional<std::string>(world->localActorId()) : std::nullopt);
}

void SocialIntentPorts::send(const SimIntentPtr& intent) const {
  if (runtime) runtime->submitIntent(intent);
}

SocialIntentPorts& socialIntentPorts() {
  static const WorldStateSlot<SocialIntentPorts> slot;
  return slot.get();
}

}  // namespace vorthune
