#pragma once
// The world model's offline hunts: who auto-accepts party invites, the hunt
// each absent player has left running and who of them sleeps.
// HeadlessDungeonState holds it; the auto-hunt rules reach it through the state.
#include <string>

#include "core/ordered_map.h"
#include "sim/world/auto_hunt_session.h"

namespace vorthune {

struct WorldHuntPart {
  InsertionOrderedSet<std::string> autoAcceptPartyInviteIds;
  // Offline hunts by actor, in start order (a new start replaces in place),
  // and the hunters announced asleep and not yet woken.
  InsertionOrderedMap<std::string, AutoHuntSession> autoHuntSessions;
  InsertionOrderedSet<std::string> autoHuntAsleepIds;
  // A hunt sleeps from its start: what the world server's
  // "--test-only-hunts-asleep-at-once" sets.
  bool huntsAsleepAtOnce = false;
};

}  // namespace vorthune
