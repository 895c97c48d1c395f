/*
 * Plans walks on a floor's obstacles layer and keeps the data for doing so per floor. PathFinder
 * adds door and avoidance rules to the shared grid search, and answers questions about single
 * tiles and steps with the same layer. FloorNav stores finders, layers and packed obstacles in
 * static maps under a floor and map key, with a further map from floor id to the key last stored.
 * A floor must be loaded or bound before it is looked up; until then lookups give null. The first
 * lookup of a packed floor builds its layer and finder together.
 */
#include "components/game/map/path_finder.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "components/game/map/client_floor_runtime.h"
#include "components/game/map/game_map.h"
#include "components/game/map/world_manager.h"
#include "components/catalogs/dungeon_floors.h"
#include "platform/runtime/executor.h"

namespace vorthune {

using engine::Future;

namespace {

// The walk test of a search. A mover that opens doors may also step into a
// closed door on the way, as long as it steps in straight (the door opens
// only to a straight step): a route is not cut off by a door that closed
// behind the last one through it.
struct DoorWalk {
  // Both references belong to the caller of the search, so a DoorWalk must not outlive that call.
  const MapLayer& layer;
  const PathFinder::AvoidTest& avoid;
  int64_t gx, gy;
  bool opensDoors;
  // Tests a tile without knowing where the step comes from, so a closed door passes here only as
  // the goal. Doors along the way are left to neighbours, which knows the direction. The avoid
  // test applies to the goal as well.
  bool operator()(int64_t x, int64_t y) const {
    if (avoid && avoid(x, y)) return false;
    if (x == gx && y == gy)
      return layer.inBounds(x, y) && ((opensDoors && layer.isClosedDoorAt(x, y)) || layer.isWalkable(x, y));
    return layer.isWalkable(x, y);
  }
  // Bit k of the result stands for neighbour k in kNeighbourDx and kNeighbourDy: if only
  // neighbours 0 and 3 are open, the mask is 1 + 8 = 9.
  unsigned neighbours(int64_t cx, int64_t cy) const {
    unsigned open = 0;
    for (int k = 0; k < 8; ++k) {
      const int64_t x = cx + kNeighbourDx[k], y = cy + kNeighbourDy[k];
      const bool straight = kNeighbourDx[k] == 0 || kNeighbourDy[k] == 0;
      bool ok = (*this)(x, y);
      // The first test may have failed because the tile is avoided, so avoid is asked again before
      // a door is let in.
      if (!ok && opensDoors && straight) ok = !(avoid && avoid(x, y)) && layer.isClosedDoorAt(x, y);
      open |= static_cast<unsigned>(ok) << k;
    }
    return open;
  }
};

}  // namespace

// Without a layer the result keeps its defaults: unreachable, with an empty path.
PathFindResult PathFinder::findPathResult(int64_t sx, int64_t sy, int64_t gx, int64_t gy, const AvoidTest& avoid,
                                          int64_t cardinalCost, int64_t diagonalCost, const Options& o) const {
  PathFindResult out;
  if (!_layer) return out;
  const MapLayer& layer = *_layer;
  const DoorWalk walk{layer, avoid, gx, gy, o.opensDoors};
  auto inBounds = [&](int64_t x, int64_t y) { return layer.inBounds(x, y); };
  PathSearchLimits limits;
  limits.limit = o.pathLimit;
  limits.maxExpansions = o.maxExpansions;
  // Asked for diagonal steps only; the search never lets it change a route.
  limits.skipCornerCutAt = [&layer](int64_t x, int64_t y) { return layer.isOpenDoorAt(x, y); };
  // The namespace is spelled out because the plain name would find this member function instead of
  // the shared search.
  PathResult r = vorthune::findPathResult(walk, inBounds, cardinalCost, diagonalCost, o.frameBudget, {sx, sy},
                                          {gx, gy}, limits);
  out.status = r.status;
  out.path.reserve(r.path.size());
  for (const TileXY& t : r.path) out.path.push_back(GridPosition::fromXY(t.x, t.y));
  return out;
}

// Drops the status, so an empty list does not say why there is no route; callers that need the
// reason use findPathResult. No frame budget is set here.
std::vector<GridPosition> PathFinder::findPath(int64_t sx, int64_t sy, int64_t gx, int64_t gy, const AvoidTest& avoid,
                                               int64_t cardinalCost, int64_t diagonalCost, int64_t maxExpansions,
                                               bool opensDoors, int64_t pathLimit) const {
  Options o;
  o.maxExpansions = maxExpansions;
  o.opensDoors = opensDoors;
  o.pathLimit = pathLimit;
  return findPathResult(sx, sy, gx, gy, avoid, cardinalCost, diagonalCost, o).path;
}

// Has no starting tile to judge by, so with opensDoors a closed door passes from any side; canStep
// is the one that checks direction.
bool PathFinder::canMoveTo(int64_t x, int64_t y, const AvoidTest& avoid, bool opensDoors) const {
  if (!_layer) return false;
  if (!(_layer->isWalkable(x, y) || (opensDoors && _layer->isClosedDoorAt(x, y)))) return false;
  return !(avoid && avoid(x, y));
}

// Length and direction are checked only for a step into a closed door. For a walkable target the
// caller must pass neighbouring tiles itself.
bool PathFinder::canStep(int64_t fx, int64_t fy, int64_t tx, int64_t ty, const AvoidTest& avoid,
                         bool opensDoors) const {
  if (!_layer || !_layer->inBounds(tx, ty)) return false;
  if (!_layer->isWalkable(tx, ty)) {
    const int64_t dx = tx - fx, dy = ty - fy;
    // From (4,4), a door at (5,4) gives dx 1, dy 0 and may be entered; one at (5,5) gives 1, 1 and
    // may not.
    const bool orthogonalOne = (std::abs(dx) == 1 && dy == 0) || (dx == 0 && std::abs(dy) == 1);
    // A door opens only to a straight step into it.
    if (!(_layer->isClosedDoorAt(tx, ty) && opensDoors && orthogonalOne)) return false;
  }
  return !(avoid && avoid(tx, ty));
}

// Looks in square rings outward from (tx, ty) and, in the first ring with an open tile, takes the
// one nearest the mover at (mx, my). Closeness to the target therefore comes first. The target
// tile itself is not tried, and a radius below 1 finds nothing.
std::optional<GridPosition> PathFinder::moveNearby(int64_t mx, int64_t my, int64_t tx, int64_t ty,
                                                   const AvoidTest& avoid, int64_t radius) const {
  if (!_layer) return std::nullopt;
  for (int64_t r = 1; r <= radius; ++r) {
    std::optional<GridPosition> best;
    double bestDist = 0;
    for (int64_t dx = -r; dx <= r; ++dx)
      for (int64_t dy = -r; dy <= r; ++dy) {
        // Keeps only the rim of the square: for r = 2 that is 16 of the 25 tiles, the inner 9
        // being the centre and the ring before.
        if (std::abs(dx) != r && std::abs(dy) != r) continue;
        const int64_t x = tx + dx, y = ty + dy;
        if (!_layer->isWalkable(x, y) || (avoid && avoid(x, y))) continue;
        const double d = std::hypot(double(x - mx), double(y - my));
        // Strictly less, so on a tie the tile scanned first stays, the one with the lower dx and
        // then the lower dy.
        if (!best || d < bestDist) {
          best = GridPosition::fromXY(x, y);
          bestDist = d;
        }
      }
    if (best) return best;
  }
  return std::nullopt;
}

std::vector<GridPosition> PathFinder::openTilesAround(int64_t tx, int64_t ty, const AvoidTest& avoid,
                                                      int64_t radius) const {
  std::vector<GridPosition> out;
  if (!_layer) return out;
  for (int64_t r = 1; r <= radius; ++r) {
    // Marks where this ring begins, so the sort below leaves the earlier rings in place. A corner
    // of ring 3, about 4.24 away, stays ahead of a straight tile of ring 4 at 4.0.
    const size_t ringStart = out.size();
    for (int64_t dx = -r; dx <= r; ++dx)
      for (int64_t dy = -r; dy <= r; ++dy) {
        if (std::abs(dx) != r && std::abs(dy) != r) continue;
        const int64_t x = tx + dx, y = ty + dy;
        if (_layer->isWalkable(x, y) && !(avoid && avoid(x, y))) out.push_back(GridPosition::fromXY(x, y));
      }
    auto away = [tx, ty](const GridPosition& p) { return std::hypot(double(p.x() - tx), double(p.y() - ty)); };
    // In ring 1 the straight tiles at distance 1 come before the corners at about 1.41. The stable
    // sort keeps equal distances in scan order, so the same floor gives the same list.
    std::stable_sort(out.begin() + std::ptrdiff_t(ringStart), out.end(),
                     [&](const GridPosition& a, const GridPosition& b) { return away(a) < away(b); });
  }
  return out;
}

// ---- floor navigation --------------------------------------------------------

FloorNav::Map& FloorNav::_pathfinders() {
  static Map m;
  return m;
}
FloorNav::Layers& FloorNav::_obstacles() {
  static Layers m;
  return m;
}
FloorNav::Packed& FloorNav::_packed() {
  static Packed m;
  return m;
}
// The key a floor id was last stored under (keys of one floor differ only by map path).
std::unordered_map<int64_t, FloorRuntimeKey>& FloorNav::_keyOf() {
  static std::unordered_map<int64_t, FloorRuntimeKey> m;
  return m;
}

// Finders and layers already handed out stay alive through their shared pointers; only the lookups
// forget them.
void FloorNav::reset() {
  _pathfinders().clear();
  _obstacles().clear();
  _packed().clear();
  _keyOf().clear();
}

// Counts packed floors as well as ready finders, so a floor warmed ahead counts before anyone
// plans on it.
size_t FloorNav::size() { return _pathfinders().size() + _packed().size(); }

// Does nothing for a floor that is not packed, so each lookup can call it first. The finder gets
// the same MapLayer that is stored in _obstacles, so a change made to that layer shows in later
// searches.
void FloorNav::_unpack(const FloorRuntimeKey& key) {
  auto it = _packed().find(key);
  if (it == _packed().end()) return;
  auto layer = std::make_shared<MapLayer>(std::make_shared<LayerMatrix>(it->second.rows->unpacked()), it->second.table);
  // Erased only after the layer is built, since the rows and table are read through this iterator.
  _packed().erase(it);
  _obstacles()[key] = layer;
  _pathfinders()[key] = std::make_shared<PathFinder>(layer);
}

// A materialised runtime with an obstacles layer supplies its live layer. Otherwise the catalogue
// map is loaded, baked and left packed. An unknown floor id, or a map without an obstacles layer,
// ends quietly with nothing stored.
Future<void> FloorNav::ensureLoaded(int64_t floorId, ClientFloorRuntime* runtime) {
  if (runtime && runtime->materialized)
    if (auto live = runtime->obstaclesLayer()) {
      _packed().erase(runtime->key);
      _obstacles()[runtime->key] = live;
      if (!_pathfinders().count(runtime->key)) _pathfinders()[runtime->key] = std::make_shared<PathFinder>(live);
      _keyOf()[floorId] = runtime->key;
      co_return;
    }
  const DungeonFloor* floor = DungeonFloors::byId(floorId);
  if (!floor) co_return;
  const FloorRuntimeKey key{floor->id, floor->map};
  if (_pathfinders().count(key) || _packed().count(key)) co_return;
  CachedFloorMapPtr map = co_await GameMap::loadCacheEntry(key.mapPath);
  if (!map->layer(layer_names::obstacles)) co_return;
  auto table = TileCollision::instance();
  if (!table) table = std::make_shared<const TileCollision>();
  // A baked copy: the shared map is never written. The bake reads every
  // layer; only the obstacles it made are kept.
  LayerMap baked = bakedFloorLayers(*map, *table);
  auto rows = std::make_shared<const PackedLayer>(PackedLayer::of(*findLayer(baked, layer_names::obstacles)));
  // The collision table is kept beside the rows because _unpack needs both to build the MapLayer.
  _packed()[key] = PackedWalls{std::move(rows), std::move(table)};
  _keyOf()[key.floorId] = key;
}

// Makes a new finder each time. Whoever holds the earlier one keeps planning on its old layer
// until bound again.
void FloorNav::bindFromRuntime(const ClientFloorRuntime& runtime) {
  auto live = runtime.obstaclesLayer();
  if (!live) return;
  _packed().erase(runtime.key);
  _obstacles()[runtime.key] = live;
  _pathfinders()[runtime.key] = std::make_shared<PathFinder>(live);
  _keyOf()[runtime.key.floorId] = runtime.key;
}

Future<void> FloorNav::preloadAll(std::function<bool()> keepGoing) {
  // A copy, because the loop waits between floors and the catalogue may change meanwhile.
  const std::vector<DungeonFloor> floors = DungeonFloors::floors();
  for (const DungeonFloor& f : floors) {
    if (keepGoing && !keepGoing()) co_return;
    if (GameMap::isProceduralKey(f.map)) continue;  // built with its runtime
    try {
      co_await ensureLoaded(f.id);
    } catch (const std::exception& e) {
      std::cerr << "path finder preload of floor " << f.id << ": " << e.what() << "\n";
    }
    // Let frames through between floors.
    if (auto* ex = engine::Executor::currentOrNull()) {
      engine::Completer<void> next;
      // The completer is finished by a task posted to the executor, so work queued earlier can run
      // before the next floor. Without an executor the loop goes straight on.
      ex->post([next] { next.complete(); });
      co_await next.future();
    }
  }
}

std::shared_ptr<PathFinder> FloorNav::pathfinder(int64_t floorId) {
  auto k = _keyOf().find(floorId);
  if (k == _keyOf().end()) return nullptr;
  // The first lookup pays for unpacking; later ones find the finder ready.
  _unpack(k->second);
  auto it = _pathfinders().find(k->second);
  return it == _pathfinders().end() ? nullptr : it->second;
}

std::shared_ptr<MapLayer> FloorNav::obstacles(int64_t floorId) {
  auto k = _keyOf().find(floorId);
  if (k == _keyOf().end()) return nullptr;
  _unpack(k->second);
  auto it = _obstacles().find(k->second);
  return it == _obstacles().end() ? nullptr : it->second;
}

// The floor id is set even when the lookups give null, so the floor should be loaded before it is
// bound.
void FloorNav::bind(NavigationBinding& creatures, WorldManager& world, int64_t floorId) {
  creatures.pathFinder = pathfinder(floorId);
  creatures.floorId = floorId;
  world.obstaclesOverride = obstacles(floorId);
}

// Lets go of the references only; the floor's entries stay in FloorNav until evict or reset.
void FloorNav::unbind(NavigationBinding& creatures, WorldManager& world) {
  creatures.pathFinder.reset();
  creatures.floorId.reset();
  world.obstaclesOverride.reset();
}

// Without a map path, everything stored for the floor goes; with one, only the entries of that
// map.
void FloorNav::evict(int64_t floorId, std::optional<std::string> mapPath) {
  auto drop = [&](auto& m) {
    for (auto it = m.begin(); it != m.end();)
      if (it->first.floorId == floorId && (!mapPath || it->first.mapPath == *mapPath)) it = m.erase(it);
      else ++it;
  };
  drop(_pathfinders());
  drop(_obstacles());
  drop(_packed());
  // The id is forgotten only if it leads to a dropped map, so evicting an old map leaves the
  // floor's newer one reachable.
  if (auto k = _keyOf().find(floorId); k != _keyOf().end() && (!mapPath || k->second.mapPath == *mapPath))
    _keyOf().erase(k);
}

}  // namespace vorthune
