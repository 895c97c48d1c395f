/*
 * Decides by revision whether a door delta may be applied, and writes one door gid into a floor's
 * layers in place. It keeps no state, so the caller holds the current revision.
 */
#include "sim/floor_dynamics.h"

#include "core/game_ids.h"

namespace vorthune {

FloorDynamicApplyDecision decideDynamicApply(int64_t current, int64_t incoming, bool actorOnViewedFloor,
                                             bool isViewedFloor) {
  if (isViewedFloor && !actorOnViewedFloor) return FloorDynamicApplyDecision::wrongRuntime;
  if (incoming < current) return FloorDynamicApplyDecision::stale;
  if (incoming == current) return FloorDynamicApplyDecision::duplicate;
  // Only the direct successor applies: holding 7, an incoming 8 is applied, 7 is a duplicate, 6 is
  // stale and 9 needs recovery.
  if (incoming > current + 1) return FloorDynamicApplyDecision::needsRecovery;
  return FloorDynamicApplyDecision::applied;
}

bool applyDoorGidToLayers(LayerMap& layers, int64_t gid, int64_t x, int64_t y) {
  if (!isDoorGid(gid)) return false;
  LayerMatrix* obstacles = findLayer(layers, layer_names::obstacles);
  if (!obstacles || !obstacles->contains(x, y)) return false;
  auto clearDoor = [&](std::string_view name) {
    LayerMatrix* m = findLayer(layers, name);
    if (m && m->contains(x, y) && isDoorGid(m->cell(x, y))) m->cell(x, y) = 0;
  };
  if (isClosedDoorGid(gid)) {
    obstacles->cell(x, y) = gid;
    clearDoor(layer_names::items);
    clearDoor(layer_names::overlay);
    return true;
  }
  LayerMatrix* overlay = findLayer(layers, layer_names::overlay);
  if (!overlay) {
    overlay = &layers.emplace(std::string(layer_names::overlay), LayerMatrix(obstacles->width(), obstacles->height()))
                   .first->second;
  }
  if (overlay->contains(x, y)) overlay->cell(x, y) = gid;
  clearDoor(layer_names::items);
  const int64_t o = obstacles->cell(x, y);
  // Opening a door leaves -1 and -2 in "obstacles" as they are. Any other value becomes 0, or a
  // closed gid would stay there beside the open one in "overlay".
  if (o != -1 && o != -2) obstacles->cell(x, y) = 0;
  return true;
}

}  // namespace vorthune
