#include "sim/server/night_reign_delivery.h"

#include "sim/protocol/events.h"
#include "sim/quests/night_reign_rules.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

std::optional<NightReignDeliveryPlan> NightReignDeliveryPlan::forBatch(const std::vector<SimEventPtr>& events,
                                                                       const HeadlessDungeonState& world) {
  NightReignDeliveryPlan plan(world);
  plan._rules.resize(events.size());
  std::optional<bool> anyoneOnFloor;  // looked up once, on first need
  bool any = false;
  for (size_t i = 0; i < events.size(); ++i) {
    const SimEventPtr& e = events[i];
    if (!e) continue;
    std::optional<Rule> rule;
    if (auto r = eventAs<NightReignResultEvent>(*e)) rule = Rule{Kind::actor, r->actorId};
    else if (auto w = eventAs<NightReignWaveIncomingEvent>(*e)) rule = Rule{Kind::actor, w->actorId};
    else if (auto run = eventAs<NightReignRunEvent>(*e)) rule = Rule{Kind::actor, run->actorId};
    else if (auto en = eventAs<NightReignEnlistmentEvent>(*e)) rule = Rule{Kind::actor, en->actorId};
    else if (auto m = eventAs<NightReignMarkersEvent>(*e)) rule = Rule{Kind::quadrant, "", m->tierIndex};
    else if (auto s = eventAs<EntitySnapshotEvent>(*e)) {
      if (s->floorId == NightReignRules::kFloorId) {
        rule = Rule{Kind::onEventFloor};
      } else {
        if (!anyoneOnFloor) {
          anyoneOnFloor = false;
          for (const auto& [id, a] : world.actors)
            if (a.floorId == NightReignRules::kFloorId) anyoneOnFloor = true;
        }
        if (*anyoneOnFloor) rule = Rule{Kind::offEventFloor};
      }
    }
    any = any || rule.has_value();
    plan._rules[i] = std::move(rule);
  }
  if (!any) return std::nullopt;
  return plan;
}

bool NightReignDeliveryPlan::allows(size_t index, const std::string& actorId) const {
  if (index >= _rules.size() || !_rules[index]) return true;
  const Rule& r = *_rules[index];
  if (r.kind == Kind::actor) return r.actorId == actorId;
  const HeadlessActor* a = _world->actorState(actorId);
  const bool onFloor = a && a->floorId == NightReignRules::kFloorId;
  switch (r.kind) {
    case Kind::onEventFloor: return onFloor;
    case Kind::offEventFloor: return !onFloor;
    case Kind::quadrant: return onFloor && NightReignRules::quadrantOf(a->tileX(), a->tileY()) == r.quadrant;
    case Kind::actor: break;
  }
  return false;
}

void NightReignDeliveryPlan::keepAllowed(const std::string& actorId, std::vector<uint8_t>& keep) const {
  for (size_t i = 0; i < keep.size() && i < _rules.size(); ++i)
    if (keep[i] && !allows(i, actorId)) keep[i] = 0;
}

std::vector<SimEventPtr> NightReignDeliveryPlan::filter(const std::vector<SimEventPtr>& events,
                                                        const std::string& actorId) const {
  std::vector<SimEventPtr> out;
  bool copied = false;
  for (size_t i = 0; i < events.size(); ++i) {
    if (allows(i, actorId)) {
      if (copied) out.push_back(events[i]);
      continue;
    }
    if (!copied) {
      out.assign(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(i));
      copied = true;
    }
  }
  return copied ? out : events;
}

}  // namespace vorthune
