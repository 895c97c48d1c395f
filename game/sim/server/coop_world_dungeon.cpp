#include "sim/server/coop_world_dungeon.h"

#include "sim/hidden_pocket.h"
#include "sim/map_signs.h"
#include "sim/map_spawn_nodes.h"
#include "sim/tile_map_loader.h"
#include "sim/world/floor_altar_tables.h"
#include "sim/world/headless_dungeon_state.h"
#include "sim/world/world_neighbours.h"

namespace vorthune {

std::unique_ptr<HeadlessDungeonState> createCoopDungeon(const CoopWorldContent& content,
                                                        WorldNeighbours* neighbours) {
  HeadlessDungeonState::Options options;
  options.neighbours = neighbours;
  options.staticFloorRegistry = content.registry.floors;
  auto world = std::make_unique<HeadlessDungeonState>(std::move(options));
  for (const auto& floor : content.registry.floors) {
    auto text = content.mapTexts.find(floor.map);
    if (text == content.mapTexts.end()) throw std::runtime_error("Missing world file: " + floor.map);
    // A floor without its walls would let players walk through them and
    // off the map: the world does not start on such a bundle.
    if (!world->ensureFloorMap(floor.id, parseTiledMapJson(text->second), floor.levelGates)) {
      throw std::runtime_error("Map " + floor.map + " for floor " + std::to_string(floor.id) +
                               " has no obstacles layer");
    }
    for (const auto& stair : floor.stairs) world->authority().markStair(floor.id, stair.x, stair.y);
  }
  for (const auto& [floorId, zone] : content.zonesByFloor) {
    const boost::json::value doc(zone);
    world->spawnNodesByFloor.set(floorId, parseMapSpawnNodes(doc));
    world->bootstrappedSpawnFloors.remove(floorId);
    world->signsByFloor.set(floorId, parseMapSigns(doc));
    loadFloorAltars(*world, floorId, zone);
    auto pockets = hidden_pocket::parseHiddenPockets(doc, floorId);
    if (!pockets.empty()) world->hiddenPocketsByFloor.set(floorId, std::move(pockets));
  }
  return world;
}

}  // namespace vorthune
