// Player attacks, secondary procs, projectile lines and summon fights.
// Goals: a plain melee hit on a monster <= 2 us, on a player <= 3 us (with
// the on-hit rules of worn uniques too), the allocations of a hit on a
// player no more than its events need;
// 1,000 hits that spill unique procs among 500 monsters <= 5 ms; a clear
// line over 10 tiles <= 50 ns without allocating; 2,000 summon and monster
// swings <= 0.3 ms.
#include <benchmark/benchmark.h>

#include <optional>

#include "core/rng.h"
#include "sim/combat/combat_authority.h"
#include "sim/combat/entity_combat_authority.h"
#include "sim/combat/world_combat_ports.h"
#include "imports/tile_collision.h"
#include "sim/combat/combat_uniques_recorder.h"
#include "sim/forge/forge_rites_recorder.h"
#include "sim/progression/build_forge_port.h"

int64_t benchHeapAllocations();

namespace {

using namespace vorthune;

constexpr int64_t kFloor = 100;

LayerMatrix filled(int64_t w, int64_t h, int64_t v) {
  LayerMatrix m(w, h);
  for (int64_t y = 0; y < h; ++y)
    for (int64_t x = 0; x < w; ++x) m.set(x, y, v);
  return m;
}

struct Arena {
  TileCollision table;
  HeadlessDungeonState w;
  HeadlessWorldCombatPorts ports{w};
  Arena() {
    LayerMap layers{{"ground", filled(64, 64, 1)}, {"obstacles", filled(64, 64, 0)}};
    w.ensureFloorMap(kFloor, CachedFloorMap(64, 64, layers), {}, &table);
  }
  HeadlessActor& player(const std::string& id, int64_t x, int64_t y) {
    w.addActor(HeadlessActor(id, kFloor, double(x * 16), double(y * 16)));
    HeadlessActor& a = *w.actorState(id);
    a.pvpEnabled = true;
    return a;
  }
  int64_t monster(int64_t x, int64_t y, const MonsterDisposition& d = {}) {
    HeadlessDungeonState::MonsterSpawn s;
    s.floorId = kFloor;
    s.tileX = x;
    s.tileY = y;
    s.hp = 1'000'000'000;
    s.damage = 20;
    s.disposition = d;
    return w.spawnMonster(s);
  }
};

void BM_MeleeAttackEntity(benchmark::State& state) {
  Arena a;
  a.player("a", 10, 10);
  AttackEntityIntent i;
  i.actorId = "a";
  i.entityId = a.monster(11, 10);
  for (auto _ : state) {
    a.w.worldSeconds += 3;  // the next swing is due
    benchmark::DoNotOptimize(CombatAuthority::applyAttackEntity(i, a.ports, &a.w));
  }
}
BENCHMARK(BM_MeleeAttackEntity);

void BM_MeleeAttackActor(benchmark::State& state) {
  Arena a;
  a.player("a", 10, 10);
  HeadlessActor& v = a.player("v", 11, 10);
  AttackActorIntent i;
  i.actorId = "a";
  i.targetActorId = "v";
  for (auto _ : state) {
    v.hp = v.maxHp = 1'000'000;
    a.w.worldSeconds += 3;
    benchmark::DoNotOptimize(CombatAuthority::applyAttackActor(i, a.ports, &a.w));
  }
}
BENCHMARK(BM_MeleeAttackActor);

// Basic hits on a player, one a swing: bare (0), or (1) with the uniques'
// on-hit rules running on every hit (momentum, mana burn, wither, drought,
// the victim's thorns), so each step of the hit is taken. `allocs`: the
// heap allocations of one hit, its events included.
void BM_PlayerHitLoop(benchmark::State& state) {
  Arena a;
  a.player("a", 10, 10);
  HeadlessActor& v = a.player("v", 11, 10);
  // The forge's rites answer through the port in force; the recorder's
  // neutral answers, with a mana burn, make each hit take every rite step.
  ForgeRitesRecorder rites;
  BuildForgePort forge;
  std::optional<BuildForgePort::Scope> inForce;
  CombatUniquesRecorder uniques;
  if (state.range(0)) {
    CombatUniquesRecorder::Answers& u = uniques.give;
    a.ports.combat.uniques = &uniques;
    u.momentumDamagePercentPerStack = [](const HeadlessActor&) { return 5.0; };
    u.thornsPercent = [](const HeadlessActor&) { return 10.0; };
    rites.give.burnMana = [](HeadlessDungeonState&, const HeadlessActor&, int64_t, HeadlessActor&) {
      return int64_t(1);
    };
    forge.rites = &rites;
    inForce.emplace(forge);
  }
  AttackActorIntent i;
  i.actorId = "a";
  i.targetActorId = "v";
  int64_t allocations = 0;
  for (auto _ : state) {
    v.hp = v.maxHp = 1'000'000;
    a.w.worldSeconds += 3;
    const int64_t before = benchHeapAllocations();
    benchmark::DoNotOptimize(CombatAuthority::applyAttackActor(i, a.ports, &a.w));
    allocations += benchHeapAllocations() - before;
  }
  state.counters["allocs"] = benchmark::Counter(double(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PlayerHitLoop)->Arg(0)->Arg(1);

// 1,000 basic hits, each spilling a cleave among 500 monsters of the floor.
void BM_UniqueProcHits(benchmark::State& state) {
  Arena a;
  a.player("a", 30, 30);
  CombatUniquesRecorder cleave;
  cleave.give.cleaveDamagePercent = [](const HeadlessActor&) { return 50.0; };
  a.ports.combat.uniques = &cleave;
  int64_t target = 0;
  for (int64_t n = 0; n < 500; ++n) {
    const int64_t x = 5 + n % 25 * 2, y = 5 + n / 25 * 2;
    const int64_t id = a.monster(x, y);
    if (x == 31 && y == 31) target = id;
  }
  AttackEntityIntent i;
  i.actorId = "a";
  i.entityId = target ? target : a.monster(31, 30);
  for (auto _ : state) {
    for (int hit = 0; hit < 1000; ++hit) {
      a.w.worldSeconds += 3;
      benchmark::DoNotOptimize(CombatAuthority::applyAttackEntity(i, a.ports, &a.w));
    }
  }
}
BENCHMARK(BM_UniqueProcHits)->Unit(benchmark::kMillisecond);

void BM_ProjectileLineClear10(benchmark::State& state) {
  Arena a;
  int64_t allocations = 0;
  for (auto _ : state) {
    const int64_t before = benchHeapAllocations();
    benchmark::DoNotOptimize(a.ports.projectileLineClear(kFloor, 2, 2, 12, 5));
    allocations += benchHeapAllocations() - before;
  }
  state.counters["allocs"] = double(allocations);
}
BENCHMARK(BM_ProjectileLineClear10);

// 1,000 summons and 1,000 monsters, each swinging once.
void BM_SummonAndMonsterSwings(benchmark::State& state) {
  Arena a;
  a.player("o", 1, 1);
  std::vector<std::pair<int64_t, int64_t>> pairs;
  for (int64_t n = 0; n < 1000; ++n) {
    const int64_t x = n % 32 * 2, y = n / 32 * 2 % 62;
    pairs.emplace_back(a.monster(x, y, {std::string("o"), std::string("wolf"), std::nullopt}), a.monster(x + 1, y));
  }
  Rng rng(5);
  const std::string owner = "o";
  // The monster tick appends every swing to the step's one event list.
  SimEvents events;
  for (auto _ : state) {
    for (auto [summon, wild] : pairs) {
      HeadlessMonsterSnapshot& s = *a.w.monster(summon);
      HeadlessMonsterSnapshot& m = *a.w.monster(wild);
      EntityCombatAuthority::appendMeleeAttack(owner, a.ports, rng, s, m, &a.w, events);
      EntityCombatAuthority::appendMeleeAttack(owner, a.ports, rng, m, s, &a.w, events);
      benchmark::DoNotOptimize(events.data());
      events.clear();
    }
  }
}
BENCHMARK(BM_SummonAndMonsterSwings)->Unit(benchmark::kMillisecond);

}  // namespace
