#include "sim/server/admin_invisibility.h"

#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

std::set<std::string> AdminInvisibility::hiddenActorIds(const HeadlessDungeonState& world) {
  std::set<std::string> out;
  for (const auto& [id, actor] : world.actors) {
    if (actor.invisible) out.insert(id);
  }
  return out;
}

const EncodedEvents& AdminInvisibility::filterWire(const EncodedEvents& events, const std::set<std::string>& hidden,
                                                   const std::string& receiverActorId, EncodedEvents& scratch) {
  if (hidden.empty()) return events;
  auto isHidden = [&](const EncodedSimEvent* e) {
    if (e->actorId.empty() || e->actorId == receiverActorId || !hidden.count(e->actorId)) return false;
    const auto kind = e->event->kind();
    return kind != SimEventKind::chat && kind != SimEventKind::actorLeft;
  };
  size_t first = 0;
  while (first < events.size() && !isHidden(events[first])) ++first;
  if (first == events.size()) return events;
  scratch.assign(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(first));
  for (size_t i = first + 1; i < events.size(); ++i) {
    if (!isHidden(events[i])) scratch.push_back(events[i]);
  }
  return scratch;
}

}  // namespace vorthune
