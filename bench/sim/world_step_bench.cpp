// One world step of a busy world: 2,000 monsters on 20 floors of 160 x 160,
// 64 players on 16 of them. Per tick every player sends one intent (moves,
// attacks, casts and heartbeats in turn), each drained at once, then the
// step itself and its drain, with every rule family built so far (monsters
// fight, spells and items answer). Budget: 2.5 ms mean per tick on one core;
// p99 and heap allocations per tick are reported beside the mean.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "sim/combat/world_combat_ports.h"
#include "sim/step/mutable_world_sim.h"
#include "sim/step/world_step_rules.h"
#include "sim/tile_collision.h"
#include "sim/world/headless_dungeon_state.h"

int64_t benchHeapAllocations();

namespace {

using namespace vorthune;

constexpr int64_t kFloors = 20, kSide = 160, kMonsters = 2000, kPlayers = 64, kPlayerFloors = 16;

LayerMatrix filled(int64_t value) {
  LayerMatrix m(kSide, kSide);
  for (int64_t y = 0; y < kSide; ++y)
    for (int64_t x = 0; x < kSide; ++x) m.set(x, y, value);
  return m;
}

struct BusyStepWorld {
  TileCollision table;
  HeadlessDungeonState w{HeadlessDungeonState::Options{.randomSeed = 7, .combatRandomSeed = 11}};
  HeadlessWorldCombatPorts ports{w};
  BuiltWorldStepRules rules;
  MutableWorldSim step{w, ports, rules.families()};
  std::vector<SimIntentPtr> intents[4];
  int64_t tick = 0;

  BusyStepWorld() {
    LayerMap layers{{"ground", filled(1)}, {"obstacles", filled(0)}};
    for (int64_t f = 0; f < kFloors; ++f) w.ensureFloorMap(200 + f, CachedFloorMap(kSide, kSide, layers), {}, &table);
    std::vector<int64_t> monsterIds;
    for (int64_t i = 0; i < kMonsters; ++i) {
      HeadlessDungeonState::MonsterSpawn s;
      s.floorId = 200 + i % kFloors;
      s.tileX = 10 + (i * 7) % 140;
      s.tileY = 10 + (i * 13) % 140;
      s.hp = 1000000;
      s.experienceReward = 10;
      monsterIds.push_back(w.spawnMonster(s));
    }
    for (int64_t p = 0; p < kPlayers; ++p) {
      const std::string id = "p" + std::to_string(p);
      const int64_t floor = 200 + p % kPlayerFloors;
      w.addActor(HeadlessActor(id, floor, double(16 * (20 + p)), double(16 * (20 + p % 7))));
      // Four intents per player, taken in turn, built once.
      intents[0].push_back(makeIntent(MoveStartIntent{.actorId = id, .floorId = floor, .fromX = 20 + p,
                                                      .fromY = 20 + p % 7, .dirX = 1, .dirY = 0, .speed = 0}));
      const int64_t target = monsterIds[static_cast<size_t>(p % kPlayerFloors)];
      intents[1].push_back(makeIntent(AttackEntityIntent{.actorId = id, .entityId = target}));
      intents[2].push_back(makeIntent(CastSpellIntent{.actorId = id, .spellId = 9001, .entityId = target}));
      intents[3].push_back(makeIntent(HeartbeatIntent{.actorId = id}));
    }
    for (int i = 0; i < 40; ++i) runTick();  // first drains publish, statuses settle
  }

  void runTick() {
    const auto& batch = intents[tick % 4];
    for (const auto& intent : batch) {
      step.submitIntent(intent);
      benchmark::DoNotOptimize(step._takeEvents());
    }
    step._tick(0.05);
    benchmark::DoNotOptimize(step._takeEvents());
    ++tick;
  }
};

void BM_WorldStepBusyWorld(benchmark::State& state) {
  BusyStepWorld world;
  std::vector<double> micros;
  micros.reserve(100000);
  int64_t allocations = 0;
  for (auto _ : state) {
    const int64_t before = benchHeapAllocations();
    const auto start = std::chrono::steady_clock::now();
    world.runTick();
    micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    allocations += benchHeapAllocations() - before;
  }
  std::sort(micros.begin(), micros.end());
  const size_t n = std::max<size_t>(micros.size(), 1);
  state.counters["p99_us"] = micros.empty() ? 0 : micros[std::min(n - 1, n * 99 / 100)];
  state.counters["allocs_per_tick"] = benchmark::Counter(double(allocations) / double(n));
}
BENCHMARK(BM_WorldStepBusyWorld)->Unit(benchmark::kMillisecond);

}  // namespace
