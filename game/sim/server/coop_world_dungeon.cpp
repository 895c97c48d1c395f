#include "sim/server/coop_world_dungeon.h"

#include <algorithm>
#include <optional>

#include "core/world_sim_log.h"
#include "imports/catalog_json.h"
#include "imports/creature_balance.h"
#include "sim/hidden_pocket.h"
#include "sim/map_signs.h"
#include "sim/monsters/spawn_zones.h"
#include "sim/tile_map_loader.h"
#include "sim/world/floor_altar_tables.h"
#include "sim/world/headless_dungeon_state.h"
#include "sim/world/world_neighbours.h"

namespace vorthune {

namespace {
// A floor's wild spawns from its zones and roster; a creature the catalogue
// does not know, in the roster or at a node, stops the world from starting.
WildSpawnFloor wildSpawnFloorOf(const DungeonFloor& floor, SpawnZones zones) {
  WildSpawnFloor w;
  w.floorId = floor.id;
  w.zones = std::move(zones);
  w.roster = floor.creatures;
  std::vector<int64_t> named = floor.creatures;
  for (const MapSpawnNode& n : w.zones.spawnNodes) named.push_back(n.creatureId);
  for (int64_t id : named)
    if (!CreatureBalanceData::entryFor(id))
      throw std::runtime_error("Spawn zones of floor " + std::to_string(floor.id) + " (" + floor.zones +
                               ") name a missing creature: " + std::to_string(id));
  w.reserved.push_back({floor.startX, floor.startY});
  for (const auto& stair : floor.stairs) w.reserved.push_back({stair.x, stair.y});
  return w;
}
}  // namespace

std::unique_ptr<HeadlessDungeonState> createCoopDungeon(const CoopWorldContent& content,
                                                        WorldNeighbours* neighbours) {
  HeadlessDungeonState::Options options;
  options.neighbours = neighbours;
  options.staticFloorRegistry = content.registry.floors;
  auto world = std::make_unique<HeadlessDungeonState>(std::move(options));
  for (const auto& floor : content.registry.floors) {
    // A floor without its walls would let players walk through them and
    // off the map, one without its ground is no floor: the world does not
    // start on such a bundle. Its "water" layer, when missing, is made from
    // the ground's water tiles as the map loads; the log says so.
    BuiltLayers built;
    CachedFloorMap map = parseTiledMapJson(content.worldFile(floor.map), &built);
    for (const std::string& layer : built)
      WorldSimLog::info("Map " + floor.map + " for floor " + std::to_string(floor.id) + " has no " + layer +
                        " layer; built it from the ground's water tiles");
    if (!map.layer(layer_names::ground)) {
      throw std::runtime_error("Map " + floor.map + " for floor " + std::to_string(floor.id) + " has no ground layer");
    }
    if (!world->ensureFloorMap(floor.id, std::move(map), floor.levelGates)) {
      throw std::runtime_error("Map " + floor.map + " for floor " + std::to_string(floor.id) +
                               " has no obstacles layer");
    }
    for (const auto& stair : floor.stairs) world->authority().markStair(floor.id, stair.x, stair.y);
  }
  for (const auto& floor : content.registry.floors) {
    std::optional<std::string> text =
        floor.zones.empty() || !content.readFile ? std::nullopt : content.readFile(floor.zones);
    if (!text) continue;
    const boost::json::value doc = catalog::decode(*text, floor.zones);
    text.reset();
    if (!doc.is_object()) continue;
    const int64_t floorId = floor.id;
    const boost::json::object& zone = doc.get_object();
    SpawnZones zones = parseSpawnZones(doc);
    world->setSpawnNodes(floorId, zones.spawnNodes);
    world->signsByFloor.set(floorId, parseMapSigns(doc));
    loadFloorAltars(*world, floorId, zone);
    auto pockets = hidden_pocket::parseHiddenPockets(doc, floorId);
    if (!pockets.empty()) world->hiddenPocketsByFloor.set(floorId, std::move(pockets));
    WildSpawnFloor wild = wildSpawnFloorOf(floor, std::move(zones));
    if (!wild.roster.empty()) world->wildSpawns.setFloor(std::move(wild));
  }
  return world;
}

}  // namespace vorthune
