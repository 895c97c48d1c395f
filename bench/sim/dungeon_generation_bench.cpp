// Floor generation: floors per second for each layout style at depths 1, 5
// and 12 of a 13-level run (the deepest floors are the largest).
#include <benchmark/benchmark.h>

#include <boost/json.hpp>
#include <string>

#include "dungeon/dungeon_generator.h"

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
