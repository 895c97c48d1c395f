#pragma once
// Spawn nodes of hand-made floors (read from a floor's zones document) and
// the shared rules about them, used by the world model and by the client's
// wild monster spawner; and the one-pass plan of a generated floor's
// monsters from its spawn zones.
#include <boost/json/fwd.hpp>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dungeon/dungeon_random.h"
#include "sim/map_spawn_nodes.h"
#include "core/tile_geometry.h"

namespace vorthune {

enum class FloorPopulation { full, topUp, sealed };

namespace spawn_node_rules {
// Seasonal events: whether a node's event is active. A client spawner is
// given its test (none: every event is active); a world asks the calendar.
using SeasonTest = std::function<bool(const std::optional<std::string>& eventId)>;
bool spawnNodeInSeason(const MapSpawnNode& node, const SeasonTest& inSeason);
bool spawnNodeInSeason(const MapSpawnNode& node);
bool spawnNodesAllowedOnFloor(int64_t floorId);
bool spawnNodeMayPlaceOnFloor(int64_t floorId, bool inBounds, bool walkable);
bool spawnSpriteAllowedOnFloor(std::optional<int64_t> instanceBossCreatureId, const std::vector<int64_t>& floorRoster,
                               int64_t floorId, int64_t spriteId);
std::string spawnNodeKey(int64_t floorId, int64_t index);
// The index of a two-part key (the floor part is not read).
std::optional<int64_t> spawnNodeIndexFromKey(std::string_view key);
// Floor and index of a key whose two parts are both decimal integers.
std::optional<std::pair<int64_t, int64_t>> parseSpawnNodeKey(std::string_view key);
const MapSpawnNode* spawnNodeForKey(const std::optional<std::string>& key, const std::vector<MapSpawnNode>* nodes);
FloorPopulation floorPopulationFor(int64_t floorId, bool restored);
bool spawnNodeTimedRespawnAllowed(bool floorChangeInFlight, int64_t spawnerFloorId, int64_t viewedFloorId);
// The respawn wait of a wild (zone) spawn, from a uniform draw in [0, 1):
// 70 to 90 seconds.
double wildRespawnCooldownSeconds(double unitDraw);
// Wild spawns stay this many tiles (Chebyshev) away from where the hero
// stands when the floor is filled.
inline constexpr int64_t kWildSpawnClearance = 4;
}  // namespace spawn_node_rules

struct PlannedMonster {
  int64_t creatureId = 0;
  int64_t tileX = 0;
  int64_t tileY = 0;
  bool operator==(const PlannedMonster&) const = default;
};

struct SpawnPlanFloor {
  int64_t width = 0;
  int64_t height = 0;
  // Gid of the obstacles layer at a tile (none outside it).
  std::function<std::optional<int64_t>(int64_t x, int64_t y)> obstacleAt;
  const std::vector<int64_t>* zoneMap = nullptr;  // y * width + x
  int64_t startX = 0, startY = 0;
};
std::vector<PlannedMonster> planFloor(const std::vector<int64_t>& creatureIds, const SpawnPlanFloor& floor,
                                      int64_t monstersPerZone, const std::vector<TileXY>& reservedTiles,
                                      DungeonRandom& random);

}  // namespace vorthune
