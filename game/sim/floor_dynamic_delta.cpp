/*
 * Carries door changes of a floor over the wire, judges whether an incoming revision fits the
 * current one, and writes a door's gid into the tile layers. Decoding has two levels of failure: a
 * missing key drops the entry, while a value of the wrong kind throws and ends the whole decode.
 */
#include "sim/floor_dynamic_delta.h"

#include <boost/json.hpp>
#include <functional>

#include "core/codec/wire_error.h"
#include "core/codec/wire_values.h"
#include "core/game_ids.h"

namespace vorthune {

namespace {

// A present number (or null: absent) converted by truncation; any other kind
// fails the decode.
std::optional<int64_t> intKey(const boost::json::object& o, std::string_view key) {
  const boost::json::value* v = o.if_contains(key);
  if (!v || v->is_null()) return std::nullopt;
  if (!v->is_number()) throw codec::WireError(key, "a number");
  return codec::readOptionalInt(v, key);
}

}  // namespace

boost::json::object FloorDoorState::toJson() const { return {{"x", x}, {"y", y}, {"gid", gid}}; }

std::optional<FloorDoorState> FloorDoorState::fromJson(const boost::json::object& o) {
  // All three keys are read before any is tested, so a wrong kind in gid throws even when x is
  // missing.
  auto x = intKey(o, "x");
  auto y = intKey(o, "y");
  auto gid = intKey(o, "gid");
  if (!x || !y || !gid) return std::nullopt;
  return FloorDoorState{*x, *y, *gid};
}

boost::json::object FloorDynamicDelta::toJson() const {
  boost::json::array list;
  list.reserve(doors.size());
  for (const FloorDoorState& d : doors) list.emplace_back(d.toJson());
  boost::json::object o;
  o["floorId"] = floorId;
  o["revision"] = revision;
  o["doors"] = std::move(list);
  return o;
}

std::optional<FloorDynamicDelta> FloorDynamicDelta::fromJson(const boost::json::object& o) {
  auto floorId = intKey(o, "floorId");
  auto revision = intKey(o, "revision");
  const boost::json::value* doors = o.if_contains("doors");
  // Tested ahead of the missing keys, so a malformed list fails even in a delta that would be
  // dropped. An absent or null list means no doors.
  if (doors && !doors->is_null() && !doors->is_array()) throw codec::WireError("doors", "a list");
  if (!floorId || !revision) return std::nullopt;
  FloorDynamicDelta d{*floorId, *revision, {}};
  if (doors && doors->is_array()) {
    for (const boost::json::value& e : doors->as_array()) {
      if (!e.is_object()) continue;
      if (auto door = FloorDoorState::fromJson(e.as_object())) d.doors.push_back(*door);
    }
  }
  return d;
}

std::vector<FloorDynamicDelta> floorDynamicsFromWire(const boost::json::value* v) {
  std::vector<FloorDynamicDelta> out;
  if (!v || !v->is_array()) return out;
  for (const boost::json::value& e : v->as_array()) {
    if (!e.is_object()) continue;
    if (auto d = FloorDynamicDelta::fromJson(e.as_object())) out.push_back(std::move(*d));
  }
  return out;
}

FloorDynamicApplyDecision decideDynamicApply(int64_t current, int64_t incoming, bool snapshotOnShownFloor,
                                             bool deltaForShownFloor) {
  // The floor mismatch comes first because revisions of different floors cannot be compared.
  if (deltaForShownFloor && !snapshotOnShownFloor) return FloorDynamicApplyDecision::wrongRuntime;
  if (incoming < current) return FloorDynamicApplyDecision::stale;
  if (incoming == current) return FloorDynamicApplyDecision::duplicate;
  // incoming > current here, so the difference cannot overflow when compared as unsigned.
  if (static_cast<uint64_t>(incoming) - static_cast<uint64_t>(current) > 1) {
    return FloorDynamicApplyDecision::needsRecovery;
  }
  return FloorDynamicApplyDecision::applied;
}

bool applyDoorGidToLayers(LayerMap& layers, int64_t gid, int64_t x, int64_t y) {
  if (!isDoorGid(gid)) return false;
  LayerMatrix* obstacles = findLayer(layers, layer_names::obstacles);
  if (!obstacles || !obstacles->contains(x, y)) return false;
  auto clearDoor = [x, y](LayerMatrix* layer) {
    if (layer && layer->contains(x, y) && isDoorGid(layer->cell(x, y))) layer->cell(x, y) = 0;
  };
  // A closed door lives in the obstacles layer and an open one in the overlay. Each branch clears
  // door gids from the layers it leaves, so the door isn't present twice; cells that hold
  // something else are kept.
  if (!isOpenDoorGid(gid)) {
    obstacles->cell(x, y) = gid;
    clearDoor(findLayer(layers, layer_names::items));
    clearDoor(findLayer(layers, layer_names::overlay));
    return true;
  }
  LayerMatrix* overlay = findLayer(layers, layer_names::overlay);
  if (!overlay) {
    // A missing overlay is created at the size of the obstacles layer, so the door's tile fits in
    // it.
    overlay = &layers.emplace(std::string(layer_names::overlay), LayerMatrix(obstacles->width(), obstacles->height()))
                   .first->second;
  }
  if (overlay->contains(x, y)) overlay->cell(x, y) = gid;
  clearDoor(findLayer(layers, layer_names::items));
  int64_t& cell = obstacles->cell(x, y);
  // Removes the closed door's gid so it stops standing as an obstacle; -1 and -2 are left as they
  // are.
  if (cell != -1 && cell != -2) cell = 0;
  return true;
}

size_t FloorRuntimeKey::hash() const {
  // Unsigned arithmetic wraps on overflow, so any floor id and path give a defined hash.
  return std::hash<int64_t>()(floorId) * 31 + std::hash<std::string>()(mapPath);
}

}  // namespace vorthune
