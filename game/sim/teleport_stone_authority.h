#pragma once
// Warp stones: discovery next to a stone, warps within one land's network,
// where a warp lands, and the ordered list the warp menu shows. The stone
// records and their catalogue come from the floor list import.
#include <boost/json/fwd.hpp>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "imports/floor_services.h"
#include "sim/lands.h"
#include "sim/obstacle_layer.h"

namespace vorthune {

struct TeleportStoneLanding {
  int64_t floorId = 0;
  int64_t x = 0;
  int64_t y = 0;
  friend bool operator==(const TeleportStoneLanding&, const TeleportStoneLanding&) = default;
};

struct WarpPointListEntry {
  TeleportStone stone;
  bool affordable = false;
};

struct TeleportStoneAuthority {
  using DiscoveredIds = std::set<std::string>;

  static bool isAdjacentToStone(int64_t x, int64_t y, const TeleportStone& stone);
  static bool canActivate(int64_t actorFloorId, const std::string& actorId, int64_t tileX, int64_t tileY,
                          const std::string& intentActorId, const TeleportStone& stone);
  // A floor of no land, and an absent actor land, count as the mainland.
  static bool isInWarpNetwork(const Land* actorLand, const TeleportStone& stone);
  static bool canWarp(int64_t gold, const std::string& actorId, const Land* actorLand, bool inCombat,
                      const DiscoveredIds& discoveredIds, bool fightStatus, const std::string& intentActorId,
                      const TeleportStone& stone);
  // The tile, else the first standable neighbour N, W, E, S, NW, NE, SW, SE.
  static std::optional<TeleportStoneLanding> snapLanding(int64_t floorId, const ObstacleLayer* obstacles, int64_t x,
                                                         int64_t y);
  static std::optional<TeleportStoneLanding> resolveLanding(const ObstacleLayer* obstacles, const TeleportStone& stone);
  static std::vector<WarpPointListEntry> listDiscoveredDestinations(int64_t gold, const Land* actorLand,
                                                                    const std::vector<TeleportStone>& stones,
                                                                    const DiscoveredIds& discoveredIds);
  // Price, then name, then id, ascending.
  static int compareWarpRows(const WarpPointListEntry& a, const WarpPointListEntry& b);
};

}  // namespace vorthune
