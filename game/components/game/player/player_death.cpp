/*
 * Flips the death flag and tells listeners: markDead notifies on every call, clear only when the
 * flag was up. Flag and respawn port live in world state slots.
 */
#include "components/game/player/player_death.h"

#include "components/game/scheduler/world_states.h"

namespace vorthune {

void PlayerDeathState::markDead() {
  _dead = true;
  notifyListeners();
}

void PlayerDeathState::clear() {
  if (!_dead) return;
  _dead = false;
  notifyListeners();
}

PlayerDeathState& playerDeath() {
  static const WorldStateSlot<PlayerDeathState> slot;
  return slot.get();
}

std::function<void()>& deathOverlayRespawn() {
  static const WorldStateSlot<std::function<void()>> slot;
  return slot.get();
}

}  // namespace vorthune
