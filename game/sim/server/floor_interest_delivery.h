#pragma once
// Which monster and NPC snapshots a receiver needs: those on a floor of its
// interest scope within 768 units (48 tiles) of it. Every other event passes.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sim/protocol/event.h"

namespace vorthune {

class HeadlessDungeonState;

struct InterestArea {
  static constexpr double kRadiusSquared = 589824;  // 768 units
  static bool contains(int64_t eventFloorId, const std::vector<int64_t>& scope, int64_t actorFloorId, double eventX,
                       double eventY, double actorX, double actorY);
};

struct FloorInterestAuthority {
  using StaticMapPath = std::function<std::optional<std::string>(int64_t floorId)>;
  // A reason code ("invalid_map_path", "floor_mismatch",
  // "unauthorized_instance") or nothing when the request is valid.
  static std::optional<std::string> validateRequest(int64_t actorFloorId, const std::vector<int64_t>& instanceFloorIds,
                                                    int64_t requestedFloorId, const std::string& mapPath,
                                                    const StaticMapPath& staticMapPath);
};

class FloorInterestDeliveryPlan {
 public:
  // None when the batch holds no entity or NPC snapshot.
  static std::optional<FloorInterestDeliveryPlan> forBatch(const std::vector<SimEventPtr>& events,
                                                           HeadlessDungeonState& world);
  // Clears keep[i] for every snapshot of the batch this receiver must not
  // get (the receiver's scope is looked up once, not once per event).
  void keepAllowed(const std::string& actorId, std::vector<uint8_t>& keep);

 private:
  explicit FloorInterestDeliveryPlan(HeadlessDungeonState& world) : _world(&world) {}
  struct Scope {
    bool inWorld = false;
    std::vector<int64_t> floors;
    int64_t floorId = 0;
    double x = 0, y = 0;
  };
  const Scope& scopeOf(const std::string& actorId);
  bool allowedIn(size_t index, const Scope& s, const std::string& actorId) const;
  std::vector<size_t> _snapshots;  // the indices of the batch's snapshots
  HeadlessDungeonState* _world;
  std::vector<SimEventPtr> _events;
  std::vector<std::optional<int64_t>> _floors;
  std::map<std::string, Scope> _scopes;
};

}  // namespace vorthune
