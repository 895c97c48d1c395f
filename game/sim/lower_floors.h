#pragma once
// Floors seen through the viewed one: see-through gids and floor stacks;
// plus the overlay y-sort rule. How deep the view reaches at one cell is the
// map's (GameMap), which floors show effects the creature manager's.
#include <cstdint>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "imports/tile_collision.h"

namespace vorthune {

struct LowerFloors {
  static constexpr int64_t kMaxLowerFloors = 6;

  static bool isSeeThroughObstacle(int64_t gid);
  static bool isBridgeGround(int64_t gid) { return gid >= 6920 && gid <= 6922; }

  static std::vector<int64_t> seeThroughLowerFloorIds(int64_t floorId, const std::vector<int64_t>& stack,
                                                      const std::vector<int64_t>& persistentIds);
  static std::vector<int64_t> floorIdsBelow(int64_t floorId, const std::vector<int64_t>& stack);
  static std::vector<int64_t> seeThroughStackIds(int64_t floorId, const std::vector<int64_t>& stack,
                                                 const std::vector<int64_t>& persistentIds);
  static std::vector<int64_t> persistentStackForLandOf(int64_t floorId, const std::vector<int64_t>& persistentIds);
  static int64_t persistentFloorAltitude(int64_t floorId, int64_t base);
  static std::vector<int64_t> sortPersistentStackDescending(std::vector<int64_t> ids, int64_t base);
  static std::vector<int64_t> persistentStackIdsFromRegistry(const std::vector<int64_t>& floorIds);

  static bool seeThroughTilesOverlapRect(const std::set<std::pair<int64_t, int64_t>>& tiles, double bottom, double left,
                                         double right, double top);
};

struct WorldYSort {
  static bool overlayDrawsBehindActors(int64_t gid, const TileCollision& table);
};

}  // namespace vorthune
