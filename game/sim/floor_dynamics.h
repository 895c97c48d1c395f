#pragma once
// Door states of a floor as the authority replicates them: the key of a
// materialised floor, the delta with its revision, the rule that decides
// whether a delta applies, and how a door gid lands in a floor's layers.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sim/cached_floor_map.h"

namespace vorthune {

struct FloorRuntimeKey {
  int64_t floorId = 0;
  std::string mapPath;
  bool operator==(const FloorRuntimeKey&) const = default;
};

struct FloorRuntimeKeyHash {
  size_t operator()(const FloorRuntimeKey& k) const {
    return std::hash<int64_t>()(k.floorId) * 31u ^ std::hash<std::string>()(k.mapPath);
  }
};

struct FloorDoorState {
  int64_t x = 0, y = 0, gid = 0;
};

struct FloorDynamicDelta {
  int64_t floorId = 0;
  int64_t revision = 0;
  std::vector<FloorDoorState> doors;
};

enum class FloorDynamicApplyDecision { applied, duplicate, stale, needsRecovery, wrongRuntime };

FloorDynamicApplyDecision decideDynamicApply(int64_t current, int64_t incoming, bool actorOnViewedFloor,
                                             bool isViewedFloor);

// Writes one door gid into "obstacles" (closed) or "overlay" (open) and
// clears the door's other places. False, and nothing written, for a gid that
// is not a door gid or a cell outside the obstacles rows: replicated door
// states are peer input.
bool applyDoorGidToLayers(LayerMap& layers, int64_t gid, int64_t x, int64_t y);

}  // namespace vorthune
