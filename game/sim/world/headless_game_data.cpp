/*
 * Hands out the one shared data object and pairs a collision store with its authority map.
 */
#include "sim/world/headless_game_data.h"

namespace vorthune {

HeadlessGameData& HeadlessGameData::shared() {
  static HeadlessGameData data;
  return data;
}

std::shared_ptr<FloorAuthorityMap> HeadlessGameData::companionAuthorityMap(
    const std::shared_ptr<FloorCollisionStore>& store) {
  // Compares pointers, so an equal copy of the shared store still gets a map of its own.
  if (store == shared().collision) return shared().authority;
  auto map = std::make_shared<FloorAuthorityMap>();
  map->bindCollisionStore(store);
  map->mirrorAllFrom(*store);
  return map;
}

}  // namespace vorthune
