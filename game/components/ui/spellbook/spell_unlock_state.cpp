/*
 * Keeps a first-in, first-out queue of spell ids: add skips an id already waiting, dismiss drops
 * the oldest, clear empties it, and listeners hear only of real changes.
 */
#include "components/ui/spellbook/spell_unlock_state.h"

#include <algorithm>

#include "components/game/scheduler/world_states.h"

namespace vorthune {

VORTHUNE_WORLD_STATE(SpellUnlockState, spellUnlockState)

void SpellUnlockState::add(int64_t spellId) {
  if (std::find(pending.begin(), pending.end(), spellId) != pending.end()) return;
  pending.push_back(spellId);
  notifyListeners();
}

void SpellUnlockState::dismiss() {
  if (pending.empty()) return;
  pending.erase(pending.begin());
  notifyListeners();
}

void SpellUnlockState::clear() {
  if (pending.empty()) return;
  pending.clear();
  notifyListeners();
}

}  // namespace vorthune
