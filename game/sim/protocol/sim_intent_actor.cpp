#include "sim/protocol/sim_intent_actor.h"

#include "sim/protocol/sim_intent_registry.h"

namespace vorthune {

SimIntentPtr simIntentWithActorId(const SimIntentPtr& intent, std::string_view actorId) {
  if (!intent) return intent;
  return intent_wire::codecFor(intent->kind()).withActor(intent, actorId);
}

std::shared_ptr<const GuildIntent> guildIntentWithActorId(const std::shared_ptr<const GuildIntent>& intent,
                                                          std::string_view actorId) {
  if (!intent) return intent;
  return std::static_pointer_cast<const GuildIntent>(intent_wire::codecFor(intent->kind()).withActor(intent, actorId));
}

}  // namespace vorthune
