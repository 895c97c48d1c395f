/*
 * Counts unanswered casts per spell and remembers which spells show a guessed cooldown. An answer
 * settles the guess once no cast is left pending: with two casts out, the first answer returns
 * false and the second decides.
 */
#include "components/game/spells/provisional_cooldowns.h"

namespace vorthune {

void ProvisionalCooldowns::predicted(int64_t id) {
  ++_pending[id];
  _guessed.insert(id);
}

int64_t ProvisionalCooldowns::pending(int64_t id) const {
  const auto it = _pending.find(id);
  return it == _pending.end() ? 0 : it->second;
}

void ProvisionalCooldowns::_answered(int64_t id) {
  const auto it = _pending.find(id);
  if (it == _pending.end()) return;
  if (it->second <= 1)
    _pending.erase(it);
  else
    --it->second;
}

bool ProvisionalCooldowns::accepted(int64_t id) {
  _answered(id);
  if (pending(id) > 0) return false;
  return _guessed.erase(id) != 0;
}

bool ProvisionalCooldowns::rejected(int64_t id, std::string_view reason) {
  _answered(id);
  if (pending(id) > 0) return false;
  // Nothing is erased when drop or clear already forgot the guess, so a late refusal withdraws
  // nothing.
  if (_guessed.erase(id) == 0) return false;
  return !_keepsGuess(reason);
}

void ProvisionalCooldowns::drop(int64_t id) {
  _pending.erase(id);
  _guessed.erase(id);
}

void ProvisionalCooldowns::clear() {
  _pending.clear();
  _guessed.clear();
}

}  // namespace vorthune
