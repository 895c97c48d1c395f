#pragma once
// A player drinks a healing item from the bag. Refusals are silent (no
// events, nothing changed): a full player keeps the potion, and no potion is
// drunk in an arena match. A drought on the drinker cuts the mana it gives.
#include <cstdint>
#include <optional>

#include "sim/protocol/intent_combat.h"
#include "sim/world/world_state_fwd.h"

namespace vorthune {

class Rng;

struct HealingAuthority {
  static SimEvents applyUseHealingItem(const UseHealingItemIntent& intent, HeadlessDungeonState& world, Rng& random);
  static int64_t _roll(Rng& random, int64_t fixed, std::optional<int64_t> min, std::optional<int64_t> max);
};

}  // namespace vorthune
