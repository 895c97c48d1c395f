#include "sim/server/floor_interest_delivery.h"

#include <algorithm>

#include "sim/protocol/event_presence.h"
#include "sim/protocol/event_quest.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

bool InterestArea::contains(int64_t eventFloorId, const std::vector<int64_t>& scope, int64_t actorFloorId,
                            double eventX, double eventY, double actorX, double actorY) {
  if (eventFloorId != actorFloorId && !std::binary_search(scope.begin(), scope.end(), eventFloorId)) return false;
  const double dx = actorX - eventX, dy = actorY - eventY;
  return dx * dx + dy * dy <= kRadiusSquared;
}

std::optional<std::string> FloorInterestAuthority::validateRequest(int64_t actorFloorId,
                                                                   const std::vector<int64_t>& instanceFloorIds,
                                                                   int64_t requestedFloorId, const std::string& mapPath,
                                                                   const StaticMapPath& staticMapPath) {
  if (mapPath.empty()) return "invalid_map_path";
  if (requestedFloorId != actorFloorId) return "floor_mismatch";
  bool procedural = false;
  if (mapPath.rfind("proc://", 0) == 0) {
    const size_t slash = mapPath.find('/', 7);
    procedural = (slash == std::string::npos ? mapPath.size() : slash) > 7;
  }
  const bool ownInstance =
      std::find(instanceFloorIds.begin(), instanceFloorIds.end(), requestedFloorId) != instanceFloorIds.end();
  if (!procedural && !ownInstance) {
    auto path = staticMapPath ? staticMapPath(requestedFloorId) : std::nullopt;
    if (!path || *path != mapPath) return "invalid_map_path";
    return std::nullopt;
  }
  if (!ownInstance) return "unauthorized_instance";
  return std::nullopt;
}

const std::vector<int64_t>& FloorInterestScopes::of(HeadlessDungeonState& world, const std::string& actorId,
                                                    int64_t floorId, int64_t tick) {
  // Actors that left stop being asked for; a bounded map forgets them.
  if (tick != _tick && _entries.size() > 4096) _entries.clear();
  _tick = tick;
  Entry& e = _entries[actorId];
  if (e.tick != tick || e.floorId != floorId) {
    e.floors = world.deriveFloorInterestScopeFor(actorId);
    e.tick = tick;
    e.floorId = floorId;
  }
  return e.floors;
}

std::optional<FloorInterestDeliveryPlan> FloorInterestDeliveryPlan::forBatch(const std::vector<SimEventPtr>& events,
                                                                             HeadlessDungeonState& world,
                                                                             FloorInterestScopes& scopes,
                                                                             int64_t tick) {
  FloorInterestDeliveryPlan plan(world, scopes, tick);
  plan._floors.reserve(events.size());
  for (const auto& e : events) {
    std::optional<int64_t> floor;
    if (const auto* m = eventAs<EntitySnapshotEvent>(*e)) {
      floor = m->floorId;
    } else if (const auto* n = eventAs<NpcSnapshotEvent>(*e)) {
      floor = n->floorId;
    } else if (const auto* step = eventAs<MoveStartedEvent>(*e)) {
      floor = step->floorId;
    }
    if (floor) plan._filtered.push_back(plan._floors.size());
    plan._floors.push_back(floor);
  }
  if (plan._filtered.empty()) return std::nullopt;
  plan._events = events;
  return plan;
}

void FloorInterestDeliveryPlan::keepAllowed(const std::string& actorId, std::vector<uint8_t>& keep) {
  const HeadlessActor* a = _world->actorState(actorId);
  if (!a) return;  // not in the world: every event of the batch
  const Scope s{&_scopes->of(*_world, actorId, a->floorId, _tick), a->floorId, a->worldX, a->worldY};
  for (size_t i : _filtered) {
    if (i < keep.size() && keep[i] && !allowedIn(i, s, actorId)) keep[i] = 0;
  }
}

bool FloorInterestDeliveryPlan::allowedIn(size_t index, const Scope& s, const std::string& actorId) const {
  const int64_t floor = *_floors[index];
  if (!std::binary_search(s.floors->begin(), s.floors->end(), floor)) return false;
  const SimEvent& e = *_events[index];
  if (const auto* m = eventAs<EntitySnapshotEvent>(e)) {
    if (m->disposition.ownerActorId && *m->disposition.ownerActorId == actorId) return true;
    return InterestArea::contains(floor, *s.floors, s.floorId, m->worldX, m->worldY, s.x, s.y);
  }
  if (const auto* n = eventAs<NpcSnapshotEvent>(e)) {
    return InterestArea::contains(floor, *s.floors, s.floorId, double(n->tileX * 16), double(n->tileY * 16), s.x, s.y);
  }
  return true;
}

}  // namespace vorthune
