#pragma once
// Per-gid walk/collide overrides and draw orders, the default collision rule,
// and the two bakes of a floor's layers into an obstacle matrix. Declared
// here, where the floor catalogue loads the table; the rules are defined in
// sim/tile_collision.cpp, since the default rule reads the dungeon's tiles.
#include <boost/json/fwd.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>

#include "core/cached_floor_map.h"

namespace vorthune {

enum class TileCollisionKind { collide, walk };
enum class TileDrawOrder { front, behind };

// Values of an obstacle matrix cell besides 0 (open) and plain blocking gids.
namespace obstacle_value {
inline constexpr int64_t kMarkerA = -1;
inline constexpr int64_t kMarkerB = -2;
inline constexpr int64_t kRuleBlocked = -3;
inline constexpr int64_t kSimNoGround = 1;
inline constexpr int64_t kClientNoGround = -4;
constexpr bool isMarker(int64_t v) { return v == kMarkerA || v == kMarkerB; }
}  // namespace obstacle_value

class TileCollision {
 public:
  TileCollision() = default;

  // Reads {"gids": {"<gid>": "collide"|"walk"}, "draw": {"<gid>": "front"|"behind"}}.
  // Unknown words and non-decimal keys are skipped. Throws std::invalid_argument
  // when the document, "gids" or "draw" is not an object.
  static TileCollision fromJson(const boost::json::value& document);

  std::optional<TileCollisionKind> kindForGid(int64_t gid) const;
  std::optional<TileDrawOrder> drawForGid(int64_t gid) const;
  void setKind(int64_t gid, TileCollisionKind kind) { _kinds[gid] = kind; }
  void setDraw(int64_t gid, TileDrawOrder order) { _draw[gid] = order; }

  // The rule for a gid the table may not mention.
  bool gidCollidesByDefault(int64_t gid) const;
  bool cellWalkable(int64_t ground, int64_t items, int64_t obstacle, int64_t overlay, int64_t water) const;

  // The simulation's matrix: a new matrix from the layers (null = absent).
  LayerMatrix applyOverridesToObstacleMatrix(const LayerMatrix* ground, const LayerMatrix* items,
                                             const LayerMatrix& obstacles, const LayerMatrix* overlay,
                                             const LayerMatrix* water) const;
  // The client's bake, in place on its own copy of the obstacles.
  void bakeClientObstacles(const LayerMatrix* ground, const LayerMatrix* items, LayerMatrix& obstacles,
                           const LayerMatrix* overlay, const LayerMatrix* water) const;

  // The table in force; empty until the asset is loaded. Main thread only.
  static std::shared_ptr<const TileCollision> instance();
  static void install(std::shared_ptr<const TileCollision> table);

 private:
  std::unordered_map<int64_t, TileCollisionKind> _kinds;
  std::unordered_map<int64_t, TileDrawOrder> _draw;
};

}  // namespace vorthune
