#include "components/ui/social_intent_ports.h"

#include <optional>

#include "components/game/scheduler/world_states.h"
#include "sim/protocol/intent_actor_id.h"

namespace vorthune {

std::string SocialIntentPorts::actorId() const {
  return submitIntentActorId(localActorId ? std::optional<std::string>(localActorId()) : std::nullopt);
}

SocialIntentPorts& socialIntentPorts() {
  static const WorldStateSlot<SocialIntentPorts> slot;
  return slot.get();
}

}  // namespace vorthune
