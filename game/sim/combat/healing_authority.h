#pragma once
// A player drinks a healing item from the bag. Refusals are silent (no
// events, nothing changed): a full player keeps the potion.
#include <cstdint>
#include <functional>
#include <optional>

#include "sim/protocol/intent_combat.h"
#include "sim/world/world_state_fwd.h"

namespace vorthune {

class Rng;

struct HealingAuthority {
  // The arena and the regeneration cut of the rites (none: no match, no cut).
  struct Rules {
    std::function<bool(const HeadlessActor&)> arenaMatchActive;
    std::function<int64_t(const HeadlessActor&, int64_t manaGain)> cutManaGain;
  };
  static SimEvents applyUseHealingItem(const UseHealingItemIntent& intent, HeadlessDungeonState& world, Rng& random,
                                       const Rules& rules = {});
  static int64_t _roll(Rng& random, int64_t fixed, std::optional<int64_t> min, std::optional<int64_t> max);
};

}  // namespace vorthune
