#pragma once
// Doors are a floor's dynamic tiles. Clients learn their state from one delta
// per floor (revision and every door's gid) inside the server's snapshot,
// apply it only when its revision follows the one they hold, and ask for a
// fresh snapshot on a gap. Also the identity of a loaded floor runtime.
#include <boost/json/fwd.hpp>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/cached_floor_map.h"

namespace vorthune {

struct FloorDoorState {
  int64_t x = 0;
  int64_t y = 0;
  int64_t gid = 0;  // 6101 closed, 6102 open
  friend bool operator==(const FloorDoorState&, const FloorDoorState&) = default;
  boost::json::object toJson() const;
  // None when "x", "y" or "gid" is missing or null; codec::WireError when one
  // is present but not a number.
  static std::optional<FloorDoorState> fromJson(const boost::json::object& o);
};

struct FloorDynamicDelta {
  int64_t floorId = 0;
  int64_t revision = 0;
  std::vector<FloorDoorState> doors;
  friend bool operator==(const FloorDynamicDelta&, const FloorDynamicDelta&) = default;
  // {"floorId", "revision", "doors"} in this order; "doors" always present.
  boost::json::object toJson() const;
  // None when "floorId" or "revision" is missing or null; codec::WireError
  // for a present value of the wrong kind (a non-list "doors" included).
  static std::optional<FloorDynamicDelta> fromJson(const boost::json::object& o);
};

// The "floorDynamics" list of a snapshot: null gives no deltas; non-maps and
// deltas that read as none are skipped. Throws codec::WireError like fromJson.
std::vector<FloorDynamicDelta> floorDynamicsFromWire(const boost::json::value* v);

enum class FloorDynamicApplyDecision { applied, duplicate, stale, needsRecovery, wrongRuntime };

FloorDynamicApplyDecision decideDynamicApply(int64_t currentRevision, int64_t incomingRevision,
                                             bool snapshotOnShownFloor, bool deltaForShownFloor);

// Writes one door into a floor's tile layers (closed in "obstacles", open in
// "overlay", created when missing). False, and nothing written, for a gid that
// is not a door gid or a cell outside "obstacles": door states can come from a
// peer, and the caller logs what it skipped.
bool applyDoorGidToLayers(LayerMap& layers, int64_t gid, int64_t x, int64_t y);

struct FloorRuntimeKey {
  int64_t floorId = 0;
  std::string mapPath;  // asset path, or "proc://<instance id>/floor/<i>.json"
  friend bool operator==(const FloorRuntimeKey&, const FloorRuntimeKey&) = default;
  size_t hash() const;
};

}  // namespace vorthune

template <>
struct std::hash<vorthune::FloorRuntimeKey> {
  size_t operator()(const vorthune::FloorRuntimeKey& k) const { return k.hash(); }
};
