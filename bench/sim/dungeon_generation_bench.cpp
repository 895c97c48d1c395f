// Floor generation: floors per second for each layout style at depths 1, 5
// and 12 of a 13-level run (the deepest floors are the largest).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <boost/json.hpp>
#include <ctime>
#include <string>
#include <vector>

#include "dungeon/dungeon_generator.h"

#include "../common/percentile.h"

using namespace vorthune;

namespace {

const char* kStyles[] = {"rooms", "caverns", "forest", "labyrinth", "circular"};

DungeonClassDef classFor(const std::string& style) {
  return DungeonClassDef::fromJson(
      boost::json::parse(R"({"id":"b","name":"Bench","tileTheme":"cave","layoutStyle":")" + style +
                         R"(","levels":[{"name":"B","creatureIds":[1,2,3]}]})")
          .as_object());
}

void BM_GenerateFloor(benchmark::State& state) {
  const std::string style = kStyles[state.range(0)];
  const int64_t depth = state.range(1);
  constexpr int64_t kLevels = 13;
  const DungeonClassDef c = classFor(style);
  const DungeonClassLevel level = DungeonClassDepth::levelForDepth(c, depth);
  uint64_t seed = 1;
  int64_t side = 0;
  for (auto _ : state) {
    RngDungeonRandom random(seed++);
    DungeonGenerator g(random);
    GeneratedFloorData f = g.generateFloor(kLevels, depth, c, level);
    side = f.width;
    benchmark::DoNotOptimize(f);
  }
  state.SetLabel(style + " side " + std::to_string(side));
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_GenerateFloor)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {1, 5, 12}})
    ->ArgNames({"style", "depth"})
    ->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The tail a player waits for: one 84 x 84 floor of each style over 1,000
// seeds, each floor timed alone; p50, p99 and the slowest in ms of the
// thread's CPU time (on a shared machine a wall clock would count the other
// processes' time slices into the tail).
double threadMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void BM_Floor84Tail(benchmark::State& state) {
  const std::string style = kStyles[state.range(0)];
  const DungeonClassDef c = DungeonClassDef::fromJson(
      boost::json::parse(R"({"id":"t","name":"Tail","tileTheme":"cave","mapSize":84,"layoutStyle":")" + style +
                         R"(","levels":[{"name":"T","creatureIds":[1,2,3]}]})")
          .as_object());
  // A one-level run keeps the floor at the class's own size.
  const DungeonClassLevel level = DungeonClassDepth::levelForDepth(c, 0);
  std::vector<double> ms;
  int64_t side = 0;
  for (auto _ : state) {
    ms.clear();
    for (uint64_t seed = 1; seed <= 1000; ++seed) {
      RngDungeonRandom random(seed);
      DungeonGenerator g(random);
      const double t0 = threadMs();
      GeneratedFloorData f = g.generateFloor(1, 0, c, level);
      ms.push_back(threadMs() - t0);
      side = f.width;
      benchmark::DoNotOptimize(f);
    }
  }
  std::sort(ms.begin(), ms.end());
  state.counters["p50_ms"] = bench_percentile::nearestRankOfSorted(ms, 50);
  state.counters["p99_ms"] = bench_percentile::nearestRankOfSorted(ms, 99);
  state.counters["max_ms"] = ms.back();
  state.SetLabel(style + " side " + std::to_string(side));
}

BENCHMARK(BM_Floor84Tail)->DenseRange(0, 4)->ArgName("style")->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
