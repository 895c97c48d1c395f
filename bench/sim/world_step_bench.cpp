// The world step of a busy world, on generated dungeon floors (rooms and
// caverns, as players meet them), monsters one to a free tile, players spread
// over the floors with a sturdy monster beside each. Per tick every player
// sends one intent, each drained at once as a shard does, then the step
// itself and its drain, with every rule family built so far (monsters fight,
// spells and items answer). Mean and p99 per tick (thread CPU time, so that
// a shared machine's other jobs do not land in the tail) and heap
// allocations per tick are reported.
//
// BM_WorldStepBusyWorld: 64 players on 16 of 20 floors, 2,000 monsters,
// intents in turn moves, attacks, casts and heartbeats. Budget: 1 ms mean,
// 2 ms p99 on one core.
// BM_WorldStepBusyWorldWithBots: the same world with 32 bots, four for each
// of 8 players, sparring. Budget: 2.5 ms mean on one core; the bots' path
// expansions per tick are counted (at most the tick's 384).
// BM_WorldStepScale/players:P/monsters:M: P players on 20 floors, each
// sending a move or an attack a tick in turn, M monsters. Budget at 512 and
// 10,000: 12.5 ms mean and 25 ms p99; each doubling at most 2.1 times.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

#include <boost/json.hpp>

#include "core/rng.h"
#include "dungeon/dungeon_generator.h"
#include "sim/combat/world_combat_ports.h"
#include "sim/step/mutable_world_sim.h"
#include "sim/step/world_step_rules.h"
#include "imports/tile_collision.h"
#include "sim/world/headless_dungeon_state.h"

#include "../../tests/support/crowd_tiles.h"
#include "../common/percentile.h"

int64_t benchHeapAllocations();

namespace {

using namespace vorthune;

constexpr int64_t kFloors = 20, kFirstFloor = 200;
// A roam step of these monsters and the pause after it.
constexpr double kRoamCycleSeconds = 3.5;
// Ticks before measuring: monsters acquire and close in, buffers reach size.
// Then a fixed run of ticks, the same stretch of the same world every time:
// a run timed to a wall-clock length measured a different stretch on a busy
// machine (the first ticks of a crowd, all acquiring, cost the most). The
// test build's once-run keeps to the library's shortest run instead.
#ifdef NDEBUG
constexpr int kWarmTicks = 40;
constexpr int64_t kMeasuredTicks = 100;
#else
constexpr int kWarmTicks = 12;
constexpr int64_t kMeasuredTicks = 0;
#endif

void fixedTicks(benchmark::internal::Benchmark* b) {
  if (kMeasuredTicks > 0) b->Iterations(kMeasuredTicks);
}

// Twenty generated floors, made once per process: rooms and caverns at
// depths from 4 to 12 of a 13-level run.
const std::vector<GeneratedFloorData>& generatedFloors() {
  static const std::vector<GeneratedFloorData> floors = [] {
    std::vector<GeneratedFloorData> out;
    const char* styles[] = {"rooms", "caverns"};
    for (int64_t f = 0; f < kFloors; ++f) {
      const std::string style = styles[f % 2];
      const DungeonClassDef c = DungeonClassDef::fromJson(
          boost::json::parse(R"({"id":"b","name":"Bench","tileTheme":"cave","layoutStyle":")" + style +
                             R"(","levels":[{"name":"B","creatureIds":[1,2,3]}]})")
              .as_object());
      const int64_t depth = 4 + f % 9;
      RngDungeonRandom random(uint64_t(1000 + f));
      DungeonGenerator g(random);
      out.push_back(g.generateFloor(13, depth, c, DungeonClassDepth::levelForDepth(c, depth)));
    }
    return out;
  }();
  return floors;
}

struct StepScene {
  enum class Mix { busy, moveOrAttack };

  TileCollision table;
  HeadlessDungeonState w{HeadlessDungeonState::Options{.randomSeed = 7, .combatRandomSeed = 11}};
  HeadlessWorldCombatPorts ports{w};
  BuiltWorldStepRules rules;
  MutableWorldSim step{w, ports, rules.families()};
  std::vector<SimIntentPtr> intents[4];
  int kinds = 0;
  int64_t tick = 0;
  int64_t monstersPlaced = 0;

  int64_t botsSpawned = 0;
  int64_t botExpansions = 0, botExpansionsMax = 0;

  StepScene(int64_t players, int64_t playerFloors, int64_t monsters, Mix mix, int64_t botOwners = 0) {
    Rng rng(42);
    test::CrowdTiles free;
    for (int64_t f = 0; f < kFloors; ++f) {
      const GeneratedFloorData& g = generatedFloors()[static_cast<size_t>(f)];
      const int64_t floorId = kFirstFloor + f;
      w.ensureFloorMap(floorId, CachedFloorMap(g.width, g.height, g.layers()), {}, &table);
      free.addFloor(w, floorId, g.width, g.height, rng);
    }
    // None once the floor is full: one monster a tile.
    auto take = [&](int64_t f) { return free.take(w, static_cast<size_t>(f)); };
    auto spawn = [&](int64_t f, TileXY t) {
      HeadlessDungeonState::MonsterSpawn s;
      s.floorId = kFirstFloor + f;
      s.tileX = t.x;
      s.tileY = t.y;
      s.hp = s.maxHp.emplace(1000000);
      s.damage = 5;
      s.speed = 40;
      s.experienceReward = 10;
      ++monstersPlaced;
      const int64_t id = w.spawnMonster(s);
      // A live world's monsters were born over time, so their roams fall in
      // different ticks. Placed all in one tick, every idle monster of the
      // scene would roam in the same tick every pause (about 3.5 s), and the
      // p99 would time that lockstep: their first pause is spread over one.
      w.monsters.find(id)->roamIdleSeconds = rng.nextDouble() * kRoamCycleSeconds;
      return id;
    };

    kinds = mix == Mix::busy ? 4 : 2;
    for (int64_t p = 0; p < players; ++p) {
      const int64_t f = p % playerFloors;
      const int64_t floorId = kFirstFloor + f;
      const std::optional<TileXY> at = take(f);
      if (!at) continue;
      const std::string id = "p" + std::to_string(p);
      w.addActor(HeadlessActor(id, floorId, double(at->x * 16), double(at->y * 16)));
      HeadlessActor& a = *w.actorState(id);
      a.maxHp = a.hp = int64_t(1) << 40;
      // The sturdy monster it hits: the nearest free tile around it.
      int64_t target = -1;
      for (int64_t r = 1; r <= 3 && target < 0; ++r)
        for (int64_t dy = -r; dy <= r && target < 0; ++dy)
          for (int64_t dx = -r; dx <= r && target < 0; ++dx)
            if (w.canMonsterWalkTile(floorId, at->x + dx, at->y + dy, std::nullopt))
              target = spawn(f, TileXY{at->x + dx, at->y + dy});
      const auto move = [&](int64_t dir) -> SimIntentPtr {
        return makeIntent(MoveStartIntent{
            .actorId = id, .floorId = floorId, .fromX = at->x, .fromY = at->y, .dirX = dir, .dirY = 0, .speed = 0});
      };
      if (mix == Mix::busy) {
        intents[0].push_back(move(1));
        intents[1].push_back(makeIntent(AttackEntityIntent{.actorId = id, .entityId = target}));
        intents[2].push_back(makeIntent(CastSpellIntent{.actorId = id, .spellId = 9001, .entityId = target}));
        intents[3].push_back(makeIntent(HeartbeatIntent{.actorId = id}));
      } else {
        // A step out and back every other tick, an attack between.
        const SimIntentPtr attack = makeIntent(AttackEntityIntent{.actorId = id, .entityId = target});
        intents[0].push_back(p % 2 ? move(1) : attack);
        intents[1].push_back(p % 2 ? attack : move(-1));
      }
    }
    // The rest of the crowd, round the floors in turn until each is full.
    for (int64_t i = 0, f = 0, fullInARow = 0; monstersPlaced < monsters && fullInARow < kFloors; ++i, f = i % kFloors) {
      const std::optional<TileXY> t = take(f);
      if (!t) {
        ++fullInARow;
        continue;
      }
      fullInARow = 0;
      spawn(f, *t);
    }
    // Four bots of mixed classes for each owner; owners are world admins,
    // the ones a shared world lets spawn them.
    static constexpr const char* kBotClasses[] = {"fireMage", "swordsman", "archer", "brawler"};
    for (int64_t p = 0; p < botOwners; ++p) {
      const std::string id = "p" + std::to_string(p);
      HeadlessActor* owner = w.actorState(id);
      if (!owner) continue;
      owner->admin = true;
      for (const char* cls : kBotClasses) {
        step.submitIntent(makeIntent(SpawnVirtualPlayerIntent{.actorId = id, .classId = cls}));
        for (const auto& e : step._takeEvents())
          if (e->kind() == SimEventKind::actorJoined) ++botsSpawned;
      }
    }
    for (int i = 0; i < kWarmTicks; ++i) runTick();
    botExpansions = botExpansionsMax = 0;
  }

  void runTick() {
    for (const auto& intent : intents[tick % kinds]) {
      step.submitIntent(intent);
      benchmark::DoNotOptimize(step._takeEvents());
    }
    step._tick(0.05);
    benchmark::DoNotOptimize(step._takeEvents());
    const int64_t spent = rules.bots().lastPassExpansions();
    botExpansions += spent;
    botExpansionsMax = std::max(botExpansionsMax, spent);
    ++tick;
  }
};

double threadMicros() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

// Times each tick alone in the thread's CPU time: on a loaded machine the
// wall clock of a tick holds whatever ran on the core meanwhile, and its
// p99 measures the neighbours. The mean, the p99 and the allocations per
// tick are counters.
void measureTicks(benchmark::State& state, StepScene& scene) {
  std::vector<double> micros;
  micros.reserve(100000);
  int64_t allocations = 0;
  for (auto _ : state) {
    const int64_t before = benchHeapAllocations();
    const double start = threadMicros();
    scene.runTick();
    micros.push_back(threadMicros() - start);
    allocations += benchHeapAllocations() - before;
  }
  const size_t n = std::max<size_t>(micros.size(), 1);
  double sum = 0;
  for (double m : micros) sum += m;
  state.counters["mean_us"] = sum / double(n);
  state.counters["p99_us"] = bench_percentile::nearestRank(micros, 99);
  state.counters["max_us"] = micros.empty() ? 0 : *std::max_element(micros.begin(), micros.end());
  state.counters["allocs_per_tick"] = benchmark::Counter(double(allocations) / double(n));
  state.counters["monsters"] = double(scene.monstersPlaced);
  if (scene.botsSpawned > 0) {
    state.counters["bots"] = double(scene.botsSpawned);
    state.counters["bot_expansions_mean"] = double(scene.botExpansions) / double(n);
    state.counters["bot_expansions_max"] = double(scene.botExpansionsMax);
  }
}

void BM_WorldStepBusyWorld(benchmark::State& state) {
  StepScene scene(64, 16, 2000, StepScene::Mix::busy);
  measureTicks(state, scene);
}
BENCHMARK(BM_WorldStepBusyWorld)->Apply(fixedTicks)->Unit(benchmark::kMillisecond);

void BM_WorldStepBusyWorldWithBots(benchmark::State& state) {
  StepScene scene(64, 16, 2000, StepScene::Mix::busy, 8);
  measureTicks(state, scene);
}
BENCHMARK(BM_WorldStepBusyWorldWithBots)->Apply(fixedTicks)->Unit(benchmark::kMillisecond);

void BM_WorldStepScale(benchmark::State& state) {
  StepScene scene(state.range(0), kFloors, state.range(1), StepScene::Mix::moveOrAttack);
  measureTicks(state, scene);
}
BENCHMARK(BM_WorldStepScale)
    ->ArgsProduct({{64, 128, 256, 512}, {2000, 4000, 10000}})
    ->ArgNames({"players", "monsters"})
    ->Apply(fixedTicks)
    ->Unit(benchmark::kMillisecond);

}  // namespace
