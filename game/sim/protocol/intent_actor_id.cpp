/*
 * Returns an owned string, so the result does not depend on the argument's lifetime.
 */
#include "sim/protocol/intent_actor_id.h"

namespace vorthune {

std::string submitIntentActorId(const std::optional<std::string>& actorId) {
  if (actorId && !actorId->empty()) return *actorId;
  return std::string(kLocalActorId);
}

}  // namespace vorthune
