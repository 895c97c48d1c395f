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

std::optional<FloorInterestDeliveryPlan> FloorInterestDeliveryPlan::forBatch(const std::vector<SimEventPtr>& events,
                                                                             HeadlessDungeonState& world) {
  FloorInterestDeliveryPlan plan(world);
  bool any = false;
  plan._events = events;
  plan._floors.reserve(events.size());
  for (const auto& e : events) {
    if (const auto* m = eventAs<EntitySnapshotEvent>(*e)) {
      plan._floors.push_back(m->floorId);
      plan._snapshots.push_back(plan._floors.size() - 1);
      any = true;
    } else if (const auto* n = eventAs<NpcSnapshotEvent>(*e)) {
      plan._floors.push_back(n->floorId);
      plan._snapshots.push_back(plan._floors.size() - 1);
      any = true;
    } else {
      plan._floors.push_back(std::nullopt);
    }
  }
  if (!any) return std::nullopt;
  return plan;
}

const FloorInterestDeliveryPlan::Scope& FloorInterestDeliveryPlan::scopeOf(const std::string& actorId) {
  auto it = _scopes.find(actorId);
  if (it != _scopes.end()) return it->second;
  Scope s;
  if (const HeadlessActor* a = _world->actorState(actorId)) {
    s.inWorld = true;
    s.floors = _world->deriveFloorInterestScopeFor(actorId);
    s.floorId = a->floorId;
    s.x = a->worldX;
    s.y = a->worldY;
  }
  return _scopes.emplace(actorId, std::move(s)).first->second;
}

void FloorInterestDeliveryPlan::keepAllowed(const std::string& actorId, std::vector<uint8_t>& keep) {
  const Scope& s = scopeOf(actorId);
  for (size_t i : _snapshots) {
    if (i < keep.size() && keep[i] && !allowedIn(i, s, actorId)) keep[i] = 0;
  }
}

bool FloorInterestDeliveryPlan::allowedIn(size_t index, const Scope& s, const std::string& actorId) const {
  if (!s.inWorld) return true;
  const int64_t floor = *_floors[index];
  if (!std::binary_search(s.floors.begin(), s.floors.end(), floor)) return false;
  const SimEvent& e = *_events[index];
  if (const auto* m = eventAs<EntitySnapshotEvent>(e)) {
    if (m->disposition.ownerActorId && *m->disposition.ownerActorId == actorId) return true;
    return InterestArea::contains(floor, s.floors, s.floorId, m->worldX, m->worldY, s.x, s.y);
  }
  if (const auto* n = eventAs<NpcSnapshotEvent>(e)) {
    return InterestArea::contains(floor, s.floors, s.floorId, double(n->tileX * 16), double(n->tileY * 16), s.x, s.y);
  }
  return true;
}

}  // namespace vorthune
