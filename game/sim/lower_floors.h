#pragma once
// Floors seen through the viewed one: see-through gids, floor stacks, the
// composite order at one cell and ghost visibility; plus the overlay y-sort
// rule and the Chebyshev tile metrics that range checks share.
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
  // Indices from the deepest drawn floor up to 0 (the viewed floor).
  static std::vector<int64_t> floorCompositeOrder(int64_t obstacleGid, const std::vector<int64_t>& groundStack,
                                                  int64_t count, const std::vector<int64_t>& obstacleStack);
  static bool revealsLowerFloorIndex(int64_t obstacleGid, const std::vector<int64_t>& groundStack,
                                     const std::vector<int64_t>& obstacleStack, int64_t index);

  static std::vector<int64_t> seeThroughLowerFloorIds(int64_t floorId, const std::vector<int64_t>& stack,
                                                      const std::vector<int64_t>& persistentIds);
  static std::vector<int64_t> floorIdsBelow(int64_t floorId, const std::vector<int64_t>& stack);
  static std::vector<int64_t> seeThroughStackIds(int64_t floorId, const std::vector<int64_t>& stack,
                                                 const std::vector<int64_t>& persistentIds);
  static std::vector<int64_t> persistentStackForLandOf(int64_t floorId, const std::vector<int64_t>& persistentIds);
  static int64_t persistentFloorAltitude(int64_t floorId, int64_t base);
  static std::vector<int64_t> sortPersistentStackDescending(std::vector<int64_t> ids, int64_t base);
  static std::vector<int64_t> persistentStackIdsFromRegistry(const std::vector<int64_t>& floorIds);

  static bool isLowerFloorGhostFloor(const std::vector<int64_t>& ghostFloorIds, int64_t floorId, int64_t viewedFloorId);
  static bool shouldPresentFloorVisual(const std::vector<int64_t>& ghostFloorIds, int64_t viewedFloorId,
                                       int64_t floorId);
  static bool shouldSpawnGhostTransientFx(int64_t floorId, const std::vector<int64_t>& ghostFloorIds,
                                          bool allowOnGhosts, int64_t viewedFloorId);
  static std::optional<int64_t> ghostFloorStackIndex(const std::vector<int64_t>& ghostFloorIds, int64_t floorId);
  static bool seeThroughTilesOverlapRect(const std::set<std::pair<int64_t, int64_t>>& tiles, double bottom, double left,
                                         double right, double top);
};

struct WorldYSort {
  static bool overlayDrawsBehindActors(int64_t gid, const TileCollision& table);
};

struct TileMetrics {
  static int64_t tileChebyshev(int64_t ax, int64_t ay, int64_t bx, int64_t by);
  static double chebyshevTiles(double ax, double ay, double bx, double by);
  static bool inChebyshevRange(double tiles, std::optional<double> otherX, std::optional<double> otherY, double ax,
                               double ay);
};

}  // namespace vorthune
