#pragma once
// Copies of an intent that act for another actor.
#include <memory>
#include <string_view>

#include "sim/protocol/intent.h"

namespace vorthune {

// An intent equal to `intent` with the acting actor replaced (for a despawn,
// the requester; its bot stays). The party-member and friend teleports, the
// friend-teleport answer, the experience grant and the three quest intents
// come back as the very same value.
SimIntentPtr simIntentWithActorId(const SimIntentPtr& intent, std::string_view actorId);

}  // namespace vorthune
