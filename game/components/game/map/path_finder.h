#pragma once
// The client's walks planned on a floor's obstacles layer with the shared
// grid search, plus the per-floor navigation data that lets floors other
// than the one on screen be planned on too.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "components/game/map/grid_position.h"
#include "components/game/map/map_layer.h"
#include "platform/runtime/future.h"
#include "sim/floor_dynamic_delta.h"
#include "sim/path_search.h"

namespace vorthune {

class ClientFloorRuntime;
class WorldManager;
struct PackedLayer;

struct PathFindResult {
  PathStatus status = PathStatus::unreachable;
  std::vector<GridPosition> path;  // first step .. goal
};

class PathFinder {
 public:
  using AvoidTest = std::function<bool(int64_t x, int64_t y)>;
  struct Options {
    int64_t maxExpansions = 192;
    PathFrameBudget* frameBudget = nullptr;
    bool opensDoors = false;
    int64_t pathLimit = 120;
  };

  explicit PathFinder(std::shared_ptr<MapLayer> obstacles) : _layer(std::move(obstacles)) {}
  void setLayer(std::shared_ptr<MapLayer> obstacles) { _layer = std::move(obstacles); }
  const std::shared_ptr<MapLayer>& layer() const { return _layer; }

  PathFindResult findPathResult(int64_t sx, int64_t sy, int64_t gx, int64_t gy, const AvoidTest& avoid,
                                int64_t cardinalCost, int64_t diagonalCost, const Options& options) const;
  PathFindResult findPathResult(int64_t sx, int64_t sy, int64_t gx, int64_t gy, const AvoidTest& avoid,
                                int64_t cardinalCost, int64_t diagonalCost) const {
    return findPathResult(sx, sy, gx, gy, avoid, cardinalCost, diagonalCost, Options{});
  }
  std::vector<GridPosition> findPath(int64_t sx, int64_t sy, int64_t gx, int64_t gy, const AvoidTest& avoid,
                                     int64_t cardinalCost, int64_t diagonalCost, int64_t maxExpansions = 192,
                                     bool opensDoors = false, int64_t pathLimit = 120) const;
  bool canMoveTo(int64_t x, int64_t y, const AvoidTest& avoid = nullptr, bool opensDoors = false) const;
  bool canStep(int64_t fx, int64_t fy, int64_t tx, int64_t ty, const AvoidTest& avoid, bool opensDoors) const;
  std::optional<GridPosition> moveNearby(int64_t mx, int64_t my, int64_t tx, int64_t ty, const AvoidTest& avoid,
                                         int64_t radius) const;
  // The open tiles around (tx, ty) out to `radius`, ring by ring, each ring
  // nearest the centre first: where to stand when the tile itself is not.
  std::vector<GridPosition> openTilesAround(int64_t tx, int64_t ty, const AvoidTest& avoid, int64_t radius) const;

 private:
  std::shared_ptr<MapLayer> _layer;
};

// What the creature manager keeps of the floor it plans on.
struct NavigationBinding {
  std::shared_ptr<PathFinder> pathFinder;
  std::optional<int64_t> floorId;
};

// One path finder and one obstacles layer per floor, for the whole run. A
// floor warmed ahead keeps its baked obstacles packed until a floor change or
// a spawn first asks for them: most of the catalogue is never planned on.
class FloorNav {
 public:
  static engine::Future<void> ensureLoaded(int64_t floorId, ClientFloorRuntime* runtime = nullptr);
  static void bindFromRuntime(const ClientFloorRuntime& runtime);
  // Every catalogue floor's path finder, one floor per turn of the loop;
  // stops once `keepGoing` answers false.
  static engine::Future<void> preloadAll(std::function<bool()> keepGoing = {});
  static std::shared_ptr<PathFinder> pathfinder(int64_t floorId);
  static std::shared_ptr<MapLayer> obstacles(int64_t floorId);
  static void bind(NavigationBinding& creatures, WorldManager& world, int64_t floorId);
  static void unbind(NavigationBinding& creatures, WorldManager& world);
  static void evict(int64_t floorId, std::optional<std::string> mapPath = std::nullopt);
  static void reset();
  static size_t size();

 private:
  using Map = std::unordered_map<FloorRuntimeKey, std::shared_ptr<PathFinder>>;
  using Layers = std::unordered_map<FloorRuntimeKey, std::shared_ptr<MapLayer>>;
  struct PackedWalls {
    std::shared_ptr<const PackedLayer> rows;
    std::shared_ptr<const TileCollision> table;
  };
  using Packed = std::unordered_map<FloorRuntimeKey, PackedWalls>;
  static Map& _pathfinders();
  static Layers& _obstacles();
  static Packed& _packed();
  // Makes the layer and path finder of a floor still packed.
  static void _unpack(const FloorRuntimeKey& key);
  static std::unordered_map<int64_t, FloorRuntimeKey>& _keyOf();
};

}  // namespace vorthune
