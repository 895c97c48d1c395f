// The world's walk test on a populated floor: one `canWalkTile` call, and a
// monster's path search of about 30 tiles that asks it for every neighbour.
// The floor is 128 x 128 with a fifth of it walls, stairs, 300 monsters,
// 40 players (a few of them idle pass-through) and a walk-block overlay.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/rng.h"
#include "sim/world/headless_dungeon_state.h"
#include "sim/path_search.h"
#include "imports/tile_collision.h"
#include "index_walk_test.h"

using namespace vorthune;

namespace {

constexpr int64_t kFloor = 4101;
constexpr int64_t kSide = 128;

struct Floor {
  TileCollision table;
  HeadlessDungeonState w;
  std::vector<TileXY> probes;
  std::vector<std::pair<TileXY, TileXY>> routes;
  std::vector<int64_t> routeMonsters;
  std::vector<FloorTile> overlays;

  Floor() {
    Rng rng(11);
    LayerMatrix ground(kSide, kSide), obstacles(kSide, kSide), items(kSide, kSide);
    for (int64_t y = 0; y < kSide; ++y)
      for (int64_t x = 0; x < kSide; ++x) {
        ground.set(x, y, 1);
        const bool edge = x == 0 || y == 0 || x == kSide - 1 || y == kSide - 1;
        if (edge || rng.nextInt(100) < 20) obstacles.set(x, y, 1);
        else if (rng.nextInt(400) == 0) items.set(x, y, 2001 + int64_t(rng.nextInt(2)));  // a stair
      }
    LayerMap layers{{"ground", ground}, {"obstacles", obstacles}, {"items", items}};
    w.ensureFloorMap(kFloor, CachedFloorMap(kSide, kSide, layers), {}, &table);

    auto freeTile = [&] {
      for (;;) {
        const int64_t x = int64_t(rng.nextInt(kSide)), y = int64_t(rng.nextInt(kSide));
        if (w.canWalkTile(kFloor, x, y, {false, {}, {}, {}})) return TileXY{x, y};
      }
    };
    for (int64_t m = 0; m < 300; ++m) {
      const TileXY t = freeTile();
      w.occupancy.reconcileAuthoritativeOccupancy(kFloor, monsterOccupantId(5000 + m), t.x, t.y, true);
    }
    for (int i = 0; i < 40; ++i) {
      const TileXY t = freeTile();
      const std::string id = "chr-" + std::to_string(i);
      if (i % 8 == 0) w.occupancy.claimPassThrough(kFloor, id, t.x, t.y);
      else w.occupancy.claimForSpawn(kFloor, id, t.x, t.y);
    }
    for (int i = 0; i < 12; ++i) {
      const TileXY t = freeTile();
      overlays.push_back(HeadlessDungeonState::tileKey(kFloor, t.x, t.y));
      w.walkBlockOverlays.set(overlays.back(), 4.0);
    }
    for (int i = 0; i < 4096; ++i) probes.push_back({int64_t(rng.nextInt(kSide + 4)) - 2, int64_t(rng.nextInt(kSide + 4)) - 2});
    while (routes.size() < 64) {
      const TileXY a = freeTile();
      const TileXY z{a.x + 30 - 2 * int64_t(rng.nextInt(2)) * 30, a.y + int64_t(rng.nextInt(31)) - 15};
      const int64_t monster = 5000 + int64_t(routes.size());
      PathFrameBudget budget(int64_t{1} << 40);
      const PathResult r = search(a, z, monster, &budget);
      if (r.status == PathStatus::found && r.path.size() >= 29 && r.path.size() <= 32) {
        routes.push_back({a, z});
        routeMonsters.push_back(monster);
      }
    }
  }

  // What a monster asks: no stairs, its own tile counts as free.
  bool walk(int64_t x, int64_t y, int64_t monster) const {
    return w.canWalkTile(kFloor, x, y, {false, {}, monster, {}});
  }
  // A monster's search: the floor's walk test found once, then asked for
  // every neighbour (the same test as canWalkTile).
  PathResult search(TileXY a, TileXY z, int64_t monster, PathFrameBudget* budget) const {
    const IndexWalkTest test{w.walkIndexes(kFloor), {false, {}, monster, {}}};
    return findPathResult(test, 2, 3, budget, a, z);
  }
  // The same search asking canWalkTile and inBoundsTile call by call.
  PathResult searchByCall(TileXY a, TileXY z, int64_t monster, PathFrameBudget* budget) const {
    return findPathResult([&](int64_t x, int64_t y) { return walk(x, y, monster); },
                          [&](int64_t x, int64_t y) { return w.inBoundsTile(kFloor, x, y); }, 2, 3, budget, a, z);
  }
};

Floor& mutableFloorFixture() {
  static Floor f;
  return f;
}
const Floor& floorFixture() { return mutableFloorFixture(); }

// The routes stay the same (they were found with the overlays in place).
void setOverlays(bool on) {
  Floor& f = mutableFloorFixture();
  for (const FloorTile& t : f.overlays) {
    if (on) f.w.walkBlockOverlays.set(t, 4.0);
    else f.w.walkBlockOverlays.erase(t);
  }
}

void BM_CanWalkTileMonsterFloor(benchmark::State& state) {
  const Floor& f = floorFixture();
  size_t i = 0;
  int64_t open = 0;
  for (auto _ : state) {
    const TileXY t = f.probes[i++ & 4095];
    open += f.walk(t.x, t.y, 5007);
  }
  benchmark::DoNotOptimize(open);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CanWalkTileMonsterFloor);

// The same tiles through the obstacle layer alone: the floor of the cost.
void BM_ObstacleLayerOnly(benchmark::State& state) {
  const Floor& f = floorFixture();
  const ObstacleLayer* layer = f.w.floorObstacles(kFloor);
  size_t i = 0;
  int64_t open = 0;
  for (auto _ : state) {
    const TileXY t = f.probes[i++ & 4095];
    open += layer->isWalkable(t.x, t.y);
  }
  benchmark::DoNotOptimize(open);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ObstacleLayerOnly);

void BM_MonsterPath30Tiles(benchmark::State& state) {
  const Floor& f = floorFixture();
  setOverlays(state.range(1) != 0);
  size_t i = 0;
  int64_t expansions = 0;
  for (auto _ : state) {
    const size_t k = i++ % f.routes.size();
    PathFrameBudget budget(int64_t{1} << 40);
    PathResult r = state.range(0) ? f.search(f.routes[k].first, f.routes[k].second, f.routeMonsters[k], &budget)
                                  : f.searchByCall(f.routes[k].first, f.routes[k].second, f.routeMonsters[k], &budget);
    benchmark::DoNotOptimize(r.path.data());
    expansions += (int64_t{1} << 40) - budget.remaining;
  }
  state.counters["expansions/search"] =
      benchmark::Counter(static_cast<double>(expansions) / static_cast<double>(state.iterations()));
  setOverlays(true);
}
// Also without the walk-block overlays, which are rare on a real floor.
BENCHMARK(BM_MonsterPath30Tiles)
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({1, 0})
    ->ArgNames({"walk_test_once", "overlays"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
