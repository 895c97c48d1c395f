/*
 * Keeps at most one pinned actor id and tells the listeners after a change, so a call that alters
 * nothing stays silent.
 */
#include "components/game/spells/friend_heal_pin.h"

#include <algorithm>

namespace vorthune {

void FriendHealPin::toggle(const std::string& actorId) {
  if (actorId.empty()) return;
  if (_pinned == actorId)
    _pinned.reset();
  else
    _pinned = actorId;
  notifyListeners();
}

void FriendHealPin::retainMembers(const std::vector<std::string>& memberActorIds) {
  if (!_pinned) return;
  // An empty list also unpins, as no id is found in it.
  if (std::find(memberActorIds.begin(), memberActorIds.end(), *_pinned) == memberActorIds.end()) unpin();
}

void FriendHealPin::unpin() {
  if (!_pinned) return;
  _pinned.reset();
  notifyListeners();
}

FriendHealPin& friendHealPin() {
  static FriendHealPin* pin = new FriendHealPin();  // lives for the whole run
  return *pin;
}

}  // namespace vorthune
