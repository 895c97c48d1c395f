// Path search over a 256x256 map with 30 % obstacles, routes of 20 to 120
// tiles, reported as expansions per second. The routes are searched as a
// monster's search runs, over the floor's walk cells asked eight neighbours
// at a time (no occupants: a monster's path test has none); the client
// frame asks a plain test tile by tile, as the client's planner does.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/rng.h"
#include "sim/path_search.h"
#include "sim/world/floor_walk_test.h"

using namespace vorthune;

namespace {

struct World {
  static constexpr int64_t kSide = 256;
  std::vector<char> open = std::vector<char>(kSide * kSide, 1);
  std::vector<std::pair<TileXY, TileXY>> routes[3];  // by length bucket

  // The walk cells' test of the eight neighbours, which keeps its bounds.
  struct CellsTest {
    FloorWalkIndexes indexes;
    bool operator()(int64_t x, int64_t y) const { return indexes.canCornerCut(x, y, false); }
    bool inBounds(int64_t x, int64_t y) const { return indexes.inBounds(x, y); }
    unsigned neighbours(int64_t x, int64_t y) const { return indexes.canCornerCutNeighbours(x, y, false); }
  };
  FloorWalkCells cells;
  CellsTest test;

  World() {
    Rng rng(7);
    for (auto& c : open) c = rng.nextInt(100) < 30 ? 0 : 1;
    cells.width = cells.height = kSide;
    for (char c : open) cells.cells.push_back(c ? 0 : FloorWalkCells::kBlocked);
    test.indexes.cells = &cells;
    const int64_t wanted[3] = {20, 60, 120};
    for (int b = 0; b < 3; ++b) {
      while (routes[b].size() < 32) {
        TileXY a{static_cast<int64_t>(rng.nextInt(kSide)), static_cast<int64_t>(rng.nextInt(kSide))};
        TileXY z{a.x + wanted[b], a.y + static_cast<int64_t>(rng.nextInt(static_cast<uint64_t>(wanted[b])))};
        if (!walk(a.x, a.y) || !walk(z.x, z.y)) continue;
        if (search(a, z, nullptr).status == PathStatus::found) routes[b].push_back({a, z});
      }
    }
  }
  bool in(int64_t x, int64_t y) const { return x >= 0 && y >= 0 && x < kSide && y < kSide; }
  bool walk(int64_t x, int64_t y) const { return in(x, y) && open[static_cast<size_t>(y * kSide + x)]; }
  PathResult search(TileXY a, TileXY z, PathFrameBudget* budget) const {
    return findPathResult(test, 2, 3, budget, a, z, PathSearchLimits{1 << 20, 1 << 20, {}});
  }
};

const World& world() {
  static const World w;
  return w;
}

void BM_FindPathResult(benchmark::State& state) {
  const World& w = world();
  const auto& routes = w.routes[state.range(0)];
  int64_t expansions = 0;
  size_t i = 0;
  for (auto _ : state) {
    PathFrameBudget budget(int64_t{1} << 40);
    const auto& [a, z] = routes[i++ % routes.size()];
    PathResult r = w.search(a, z, &budget);
    benchmark::DoNotOptimize(r.path.data());
    expansions += (int64_t{1} << 40) - budget.remaining;
  }
  state.SetItemsProcessed(expansions);
  state.counters["expansions/search"] =
      benchmark::Counter(static_cast<double>(expansions) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_FindPathResult)->Arg(0)->Arg(1)->Arg(2)->ArgName("route_20_60_120");

// The default client search (limit 120, 192 expansions) under one frame budget.
void BM_FindPathResultClientFrame(benchmark::State& state) {
  const World& w = world();
  const auto& routes = w.routes[0];
  size_t i = 0;
  int64_t expansions = 0;
  for (auto _ : state) {
    PathFrameBudget budget;
    while (budget.remaining > 0) {
      const auto& [a, z] = routes[i++ % routes.size()];
      const int64_t before = budget.remaining;
      PathResult r = findPathResult([&w](int64_t x, int64_t y) { return w.walk(x, y); },
                                    [&w](int64_t x, int64_t y) { return w.in(x, y); }, 2, 3, &budget, a, z);
      benchmark::DoNotOptimize(r.path.data());
      if (budget.remaining == before) break;
    }
    expansions += PathFrameBudget::kClientFrame - budget.remaining;
  }
  state.SetItemsProcessed(expansions);
}
BENCHMARK(BM_FindPathResultClientFrame);

}  // namespace
