/*
 * Tells which events of hidden actors are kept from other receivers, by looking up the event's
 * actor in the set the world maintains.
 */
#include "sim/server/admin_invisibility.h"

#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

const std::set<std::string>& AdminInvisibility::hiddenActorIds(const HeadlessDungeonState& world) {
  return world.invisibleActorIds();
}

bool AdminInvisibility::cutForOthers(const EncodedSimEvent& event, const std::set<std::string>& hidden) {
  // An event without an actor is never cut.
  if (hidden.empty() || event.actorId.empty()) return false;
  const auto kind = event.event->kind();
  return kind != SimEventKind::chat && kind != SimEventKind::actorLeft && hidden.count(event.actorId);
}

}  // namespace vorthune
