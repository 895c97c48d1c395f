/*
 * Narrows a batch of events to what one receiver may get. forBatch reads each event once and
 * stores an optional rule at the same index; an event without a rule passes to everyone.
 * keepAllowed then finds where the receiver stands and clears the flags its rules refuse, and
 * filter turns those flags into a list. The plan points at the world, which must outlive it, and
 * fits only the batch it was built from, since rules and events are matched by index.
 */
#include "sim/server/night_reign_delivery.h"

#include <algorithm>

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
    // A null event keeps its empty rule, so the indexes stay aligned.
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
        // With nobody on the event floor there is no one to withhold other floors' snapshots from,
        // so they get no rule, and a batch of only such snapshots needs no plan.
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

namespace {

// Where a receiver stands, looked up once per receiver and batch.
struct NightReignReceiver {
  bool onFloor = false;
  std::optional<int64_t> quadrant;
};

NightReignReceiver nightReignReceiverOf(const HeadlessDungeonState& world, const std::string& actorId) {
  const HeadlessActor* a = world.actorState(actorId);
  NightReignReceiver r;
  // An actor the world does not know counts as off the floor: it gets other floors' snapshots but
  // no event floor snapshots or markers.
  r.onFloor = a && a->floorId == NightReignRules::kFloorId;
  if (r.onFloor) r.quadrant = NightReignRules::quadrantOf(a->tileX(), a->tileY());
  return r;
}

}  // namespace

bool NightReignDeliveryPlan::decide(const Rule& rule, const std::string& actorId, bool onFloor,
                                    std::optional<int64_t> quadrant) {
  switch (rule.kind) {
    case Kind::actor: return rule.actorId == actorId;
    case Kind::onEventFloor: return onFloor;
    case Kind::offEventFloor: return !onFloor;
    // An empty quadrant equals no number, so a receiver without one gets no markers.
    case Kind::quadrant: return onFloor && quadrant == rule.quadrant;
  }
  return false;
}

void NightReignDeliveryPlan::keepAllowed(const std::string& actorId, std::vector<uint8_t>& keep) const {
  const NightReignReceiver r = nightReignReceiverOf(*_world, actorId);
  // Flags are only ever cleared, so a refusal already in `keep` stands. The shorter of the two
  // lists ends the loop.
  for (size_t i = 0; i < keep.size() && i < _rules.size(); ++i)
    if (keep[i] && _rules[i] && !decide(*_rules[i], actorId, r.onFloor, r.quadrant)) keep[i] = 0;
}

std::vector<SimEventPtr> NightReignDeliveryPlan::filter(const std::vector<SimEventPtr>& events,
                                                        const std::string& actorId) const {
  std::vector<uint8_t> keep(events.size(), 1);
  keepAllowed(actorId, keep);
  if (std::find(keep.begin(), keep.end(), 0) == keep.end()) return events;
  std::vector<SimEventPtr> out;
  for (size_t i = 0; i < events.size(); ++i)
    if (keep[i]) out.push_back(events[i]);
  return out;
}

}  // namespace vorthune
