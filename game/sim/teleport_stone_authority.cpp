/*
 * Decides the warp stone rules from the caller's values alone: whether a stone can be activated,
 * whether a warp is allowed, where it lands and what the menu shows. The menu and canWarp share
 * the same discovery and network tests, but the menu keeps stones the player cannot pay for and
 * marks them, while canWarp refuses them. Nothing here changes gold, position or the discovered
 * ids.
 */
#include "sim/teleport_stone_authority.h"

#include <algorithm>

#include "core/tile_geometry.h"

namespace vorthune {

// For a stone at (10, 10) the accepted tiles are x 9 to 11 and y 9 to 12, the stone's own two
// tiles included.
bool TeleportStoneAuthority::isAdjacentToStone(int64_t x, int64_t y, const TeleportStone& stone) {
  // A stone is two tiles tall: its lower half counts too.
  return chebyshevDistance(x, y, stone.x, stone.y) <= 1 || chebyshevDistance(x, y, stone.x, stone.y + 1) <= 1;
}

bool TeleportStoneAuthority::canActivate(int64_t actorFloorId, const std::string& actorId, int64_t tileX, int64_t tileY,
                                         const std::string& intentActorId, const TeleportStone& stone) {
  return actorId == intentActorId && actorFloorId == stone.floorId && isAdjacentToStone(tileX, tileY, stone);
}

bool TeleportStoneAuthority::isInWarpNetwork(const Land* actorLand, const TeleportStone& stone) {
  const Land* stoneLand = Lands::landOf(stone.floorId);
  const Land& a = actorLand ? *actorLand : Lands::mainland();
  const Land& b = stoneLand ? *stoneLand : Lands::mainland();
  return a == b;
}

bool TeleportStoneAuthority::canWarp(int64_t gold, const std::string& actorId, const Land* actorLand, bool inCombat,
                                     const DiscoveredIds& discoveredIds, bool fightStatus,
                                     const std::string& intentActorId, const TeleportStone& stone) {
  // Gold equal to the price is enough, so a stone with price 0 needs none.
  return actorId == intentActorId && !fightStatus && !inCombat && discoveredIds.count(stone.id) != 0 &&
         isInWarpNetwork(actorLand, stone) && gold >= stone.goldPrice;
}

std::optional<TeleportStoneLanding> TeleportStoneAuthority::snapLanding(int64_t floorId, const ObstacleLayer* obstacles,
                                                                        int64_t x, int64_t y) {
  // Without an obstacle layer every tile counts as standable. The search below is called with its
  // namespace because the plain name would find this class's own member.
  auto standable = [obstacles](int64_t cx, int64_t cy) { return !obstacles || obstacles->isWalkable(cx, cy); };
  // The south neighbour the rule tries last is already in the snap order.
  const TileXY t = vorthune::snapLanding(TileXY{x, y}, standable, TileXY{x, y});
  // The result is tested once more, so a blocked tile is never handed out as a landing; the caller
  // gets nullopt instead.
  if (!standable(t.x, t.y)) return std::nullopt;
  return TeleportStoneLanding{floorId, t.x, t.y};
}

std::optional<TeleportStoneLanding> TeleportStoneAuthority::resolveLanding(const ObstacleLayer* obstacles,
                                                                           const TeleportStone& stone) {
  return snapLanding(stone.floorId, obstacles, stone.x, stone.y);
}

// The id is the last tie-breaker, so only rows with the same price, name and id compare as 0.
int TeleportStoneAuthority::compareWarpRows(const WarpPointListEntry& a, const WarpPointListEntry& b) {
  if (a.stone.goldPrice != b.stone.goldPrice) return a.stone.goldPrice < b.stone.goldPrice ? -1 : 1;
  if (int c = a.stone.name.compare(b.stone.name)) return c < 0 ? -1 : 1;
  if (int c = a.stone.id.compare(b.stone.id)) return c < 0 ? -1 : 1;
  return 0;
}

std::vector<WarpPointListEntry> TeleportStoneAuthority::listDiscoveredDestinations(
    int64_t gold, const Land* actorLand, const std::vector<TeleportStone>& stones, const DiscoveredIds& discoveredIds) {
  std::vector<WarpPointListEntry> out;
  for (const auto& s : stones) {
    if (discoveredIds.count(s.id) == 0 || !isInWarpNetwork(actorLand, s)) continue;
    out.push_back({s, gold >= s.goldPrice});
  }
  // Stability only matters for rows that compare as 0; they keep the order of the stones list.
  std::stable_sort(out.begin(), out.end(),
                   [](const WarpPointListEntry& a, const WarpPointListEntry& b) { return compareWarpRows(a, b) < 0; });
  return out;
}

}  // namespace vorthune
