#pragma once
// The attack intent for one melee or ranged hit of the player's own actor.
#include <cstdint>
#include <optional>
#include <string>

#include "sim/protocol/intent.h"

namespace vorthune {

struct SimHitTarget {
  std::optional<int64_t> entityId;
  std::optional<std::string> targetActorId;
};

// An "attack_entity" when the target names an entity, else an "attack_actor"
// on the target actor; always acting for "local", never with a spell.
SimIntentPtr simHitIntent(int64_t armorPenetration, std::string attackKind, std::string element,
                          std::optional<std::string> weaponFamily, const SimHitTarget& target);

}  // namespace vorthune
