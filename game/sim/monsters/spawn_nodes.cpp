/*
 * Answers stateless questions about spawn nodes (season, floor, key, respawn) and plans a
 * generated floor's monsters in one pass. Keys are built as "floor:index" and read back by the
 * parsers, which return nothing for bad text instead of throwing. Floor id -999 is the dividing
 * line for several rules: ids below it are limited to a boss and a roster, and are sealed once
 * restored. The plan depends on its inputs and on the order of draws from the random source passed
 * in.
 */
#include "sim/monsters/spawn_nodes.h"

#include <boost/json.hpp>
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <map>

#include "core/numbers.h"
#include "sim/npcs/seasonal_events.h"

namespace vorthune {

namespace bj = boost::json;

namespace {
// The whole text must be one integer: from_chars takes a leading minus but no plus sign or space,
// reports overflow through ec, and the end test refuses trailing characters, so "12a" gives
// nothing.
std::optional<int64_t> decimal(std::string_view s) {
  if (s.empty()) return std::nullopt;
  int64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}
}  // namespace

namespace spawn_node_rules {

double wildRespawnCooldownSeconds(double unitDraw) { return (unitDraw * 60 - 30 + 240) / 3; }

bool spawnNodeInSeason(const MapSpawnNode& node, const SeasonTest& inSeason) {
  if (!node.event) return true;
  return !inSeason || inSeason(node.event);
}

bool spawnNodeInSeason(const MapSpawnNode& node) { return SeasonalEvents::allows(node.event); }

bool spawnNodesAllowedOnFloor(int64_t floorId) { return floorId >= -999; }

bool spawnNodeMayPlaceOnFloor(int64_t floorId, bool inBounds, bool walkable) {
  return spawnNodesAllowedOnFloor(floorId) && inBounds && walkable;
}

bool spawnSpriteAllowedOnFloor(std::optional<int64_t> boss, const std::vector<int64_t>& roster, int64_t floorId,
                               int64_t spriteId) {
  if (floorId >= -999) return true;
  if (boss && *boss == spriteId) return true;
  return std::find(roster.begin(), roster.end(), spriteId) != roster.end();
}

std::string spawnNodeKey(int64_t floorId, int64_t index) {
  return std::to_string(floorId) + ":" + std::to_string(index);
}

// Exactly one colon is required, so "7:3" gives 3 while "7" and "7:3:1" give nothing. A negative
// index is refused here, though parseSpawnNodeKey lets it through.
std::optional<int64_t> spawnNodeIndexFromKey(std::string_view key) {
  const size_t colon = key.find(':');
  if (colon == std::string_view::npos || key.find(':', colon + 1) != std::string_view::npos) return std::nullopt;
  const auto index = decimal(key.substr(colon + 1));
  if (!index || *index < 0) return std::nullopt;
  return index;
}

std::optional<std::pair<int64_t, int64_t>> parseSpawnNodeKey(std::string_view key) {
  const size_t colon = key.find(':');
  if (colon == std::string_view::npos || key.find(':', colon + 1) != std::string_view::npos) return std::nullopt;
  const auto floor = decimal(key.substr(0, colon));
  const auto index = decimal(key.substr(colon + 1));
  if (!floor || !index) return std::nullopt;
  return std::pair{*floor, *index};
}

// The pointer refers into the caller's vector and lasts as long as that element does. The key's
// floor is not compared with anything, so the caller must pass the nodes of the right floor.
const MapSpawnNode* spawnNodeForKey(const std::optional<std::string>& key, const std::vector<MapSpawnNode>* nodes) {
  if (!key || !nodes) return nullptr;
  const auto index = spawnNodeIndexFromKey(*key);
  if (!index || *index >= int64_t(nodes->size())) return nullptr;
  return &(*nodes)[size_t(*index)];
}

FloorPopulation floorPopulationFor(int64_t floorId, bool restored) {
  if (!restored) return FloorPopulation::full;
  return floorId < -999 ? FloorPopulation::sealed : FloorPopulation::topUp;
}

bool spawnNodeTimedRespawnAllowed(bool floorChangeInFlight, int64_t spawnerFloorId, int64_t viewedFloorId) {
  return !floorChangeInFlight && spawnerFloorId == viewedFloorId;
}

}  // namespace spawn_node_rules

std::vector<PlannedMonster> planFloor(const std::vector<int64_t>& creatureIds, const SpawnPlanFloor& f,
                                      int64_t monstersPerZone, const std::vector<TileXY>& reserved,
                                      DungeonRandom& random) {
  std::vector<PlannedMonster> plan;
  if (creatureIds.empty() || monstersPerZone < 1) return plan;
  const int64_t zones = int64_t(creatureIds.size());
  std::vector<std::vector<TileXY>> candidates(static_cast<size_t>(zones));
  for (int64_t y = 0; y < f.height; ++y) {
    for (int64_t x = 0; x < f.width; ++x) {
      const auto gid = f.obstacleAt ? f.obstacleAt(x, y) : std::optional<int64_t>{};
      // Gid 0 is open ground; a tile with no gid is skipped as well, so a floor without an
      // obstacleAt function gets an empty plan.
      if (!gid || *gid != 0) continue;
      if (std::find(reserved.begin(), reserved.end(), TileXY{x, y}) != reserved.end()) continue;
      if (std::abs(x - f.startX) <= 4 && std::abs(y - f.startY) <= 4) continue;
      const int64_t index = f.width * y + x;
      // A missing or short zone map reads as -1, which keeps the tile out of every candidate list.
      const int64_t zone =
          f.zoneMap && index >= 0 && index < int64_t(f.zoneMap->size()) ? (*f.zoneMap)[size_t(index)] : -1;
      if (zone >= 0 && zone < zones) candidates[size_t(zone)].push_back({x, y});
    }
  }
  for (int64_t zone = 0; zone < zones; ++zone) {
    std::vector<TileXY>& c = candidates[size_t(zone)];
    // Fisher-Yates shuffle, one draw per step. Zones share one random source, so a changed tile
    // count in one zone also shifts the draws of the zones after it.
    for (int64_t n = int64_t(c.size()); n >= 2; --n) std::swap(c[size_t(n - 1)], c[size_t(random.intBelow(n))]);
    // A zone with fewer free tiles than monstersPerZone gets one monster on each of them, so no
    // tile is used twice.
    const int64_t take = std::min<int64_t>(monstersPerZone, int64_t(c.size()));
    for (int64_t i = 0; i < take; ++i) plan.push_back({creatureIds[size_t(zone)], c[size_t(i)].x, c[size_t(i)].y});
  }
  return plan;
}

}  // namespace vorthune
