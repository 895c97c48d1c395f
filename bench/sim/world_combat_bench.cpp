// The hit path and this world's per-step ticks. A world step runs every
// 0.05 s on one core; the ticks of players, monsters, loot and spawn nodes
// must leave room for the rest of the step (budget 0.4 ms for 64 players,
// 2,000 monsters of which 300 target players, 1,000 piles and 400 nodes)
// and allocate nothing while nothing changes. A plain hit stays near 0.5 us.
#include <benchmark/benchmark.h>


#include "../common/allocation_counter.h"

#include "sim/world/headless_dungeon_state.h"

namespace {

using namespace vorthune;

void BM_ApplyActorHit(benchmark::State& state) {
  HeadlessDungeonState w;
  w.addActor(HeadlessActor("victim", 100, 160, 160));
  w.addActor(HeadlessActor("other", 100, 320, 320));
  HeadlessActor& v = *w.actorState("victim");
  for (auto _ : state) {
    v.hp = 1000;
    v.maxHp = 1000;
    benchmark::DoNotOptimize(w.applyActorHit("victim", 25));
  }
}
BENCHMARK(BM_ApplyActorHit);

struct BusyWorld {
  HeadlessDungeonState w;
  BusyWorld() {
    for (int i = 0; i < 64; ++i) {
      const std::string id = "p" + std::to_string(i);
      w.addActor(HeadlessActor(id, 100 + i % 4, double(16 * (i * 3 % 200)), double(16 * (i / 4))));
    }
    for (int i = 0; i < 2000; ++i) {
      HeadlessDungeonState::MonsterSpawn s;
      s.floorId = 100 + i % 8;
      s.tileX = i % 250;
      s.tileY = 50 + i / 250;
      s.hp = 100;
      s.spawnNodeKey = i < 400 ? std::optional<std::string>(std::to_string(s.floorId) + ":" + std::to_string(i)) : std::nullopt;
      const int64_t id = w.spawnMonster(s);
      if (i < 300) w.setMonsterTarget(id, "p" + std::to_string(i % 64));
    }
    for (int64_t f = 100; f < 108; ++f) {
      std::vector<MapSpawnNode> nodes(50, MapSpawnNode{1, 1, 5, 80, std::nullopt});
      w.setSpawnNodes(f, std::move(nodes));
      w.bootstrappedSpawnFloors.add(f);
    }
    for (int i = 0; i < 1000; ++i) {
      w.spawnGroundCurrencyPile({CurrencyMetal::gold, 1 + i}, 100 + i % 8, i % 200, 120 + i / 200,
                                {{}, std::nullopt, i % 2 == 0});
    }
    // Reach the steady state: status reported, regeneration at rest.
    for (int i = 0; i < 400; ++i) step();
  }
  void step() {
    const double dt = 0.05;
    benchmark::DoNotOptimize(w.tickDeathRevival(dt));
    benchmark::DoNotOptimize(w.tickSpellBuffs(dt));
    benchmark::DoNotOptimize(w.tickCombatStatus(dt));
    benchmark::DoNotOptimize(w.tickSpawnNodes(dt));
    benchmark::DoNotOptimize(w.tickGroundLootExpiry(dt));
    benchmark::DoNotOptimize(w.tickDeadMonsterCleanup(dt));
  }
};

void BM_SubsystemTicksSteadyState(benchmark::State& state) {
  BusyWorld world;
  int64_t allocations = 0;
  int64_t steps = 0;
  for (auto _ : state) {
    const int64_t before = benchAllocationCount();
    world.step();
    allocations += benchAllocationCount() - before;
    ++steps;
  }
  state.counters["allocs_per_step"] = benchmark::Counter(double(allocations) / double(std::max<int64_t>(steps, 1)));
}
BENCHMARK(BM_SubsystemTicksSteadyState)->Unit(benchmark::kMicrosecond);

void BM_MonsterTargetsActor(benchmark::State& state) {
  BusyWorld world;
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(world.w.monsterTargetsActor("p" + std::to_string(i++ % 64)));
}
BENCHMARK(BM_MonsterTargetsActor);

}  // namespace

// The combat resolution benchmarks of this binary read the same counter.
int64_t benchHeapAllocations() { return benchAllocationCount(); }
