// One monster step (MonsterAuthority.tick) on fixed-seed 160 x 160 floors:
// monsters {50, 500, 2000} x players {1, 4, 64} on open arenas, mazes,
// crowds around the players and a mixed bag of melee, ranged and healing
// monsters. The bar: 64 players and 2,000 monsters on 20 floors in at most
// 1.5 ms mean per step on one core (the monsters' share of a 2.5 ms world
// step). Counters: path expansions per step (never above 384), plans cut
// short by the budget, events and heap allocations per step.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <optional>
#include <string>

#include "../common/allocation_counter.h"
#include "core/rng.h"
#include "sim/combat/world_combat_ports.h"
#include "sim/monsters/monster_authority.h"
#include "sim/monsters/monster_authority_detail.h"
#include "imports/tile_collision.h"
#include "sim/world/headless_dungeon_state.h"

namespace {

using namespace vorthune;

enum Kind : int64_t { arena, maze, crowd, mixed };
constexpr int64_t kSide = 160;

struct Scene {
  TileCollision table;
  HeadlessDungeonState w;
  HeadlessWorldCombatPorts ports{w};

  static HeadlessDungeonState::Options options() {
    HeadlessDungeonState::Options o;
    o.randomSeed = 1;
    o.combatRandomSeed = 2;
    return o;
  }

  Scene(Kind kind, int64_t monsters, int64_t players, int64_t floors) : w(options()) {
    Rng rng(42);
    for (int64_t f = 0; f < floors; ++f) {
      LayerMatrix ground(kSide, kSide), obstacles(kSide, kSide);
      for (int64_t y = 0; y < kSide; ++y)
        for (int64_t x = 0; x < kSide; ++x) {
          ground.set(x, y, 1);
          bool wall = x == 0 || y == 0 || x == kSide - 1 || y == kSide - 1;
          // Maze: walls every fourth row and column with a gap every 8 tiles.
          if (kind == maze && ((x % 4 == 0 && y % 8 != 3) || (y % 4 == 0 && x % 8 != 5))) wall = true;
          obstacles.set(x, y, wall ? 1 : 0);
        }
      LayerMap layers{{"ground", ground}, {"obstacles", obstacles}};
      w.ensureFloorMap(100 + f, CachedFloorMap(kSide, kSide, layers), {}, &table);
    }
    for (int64_t p = 0; p < players; ++p) {
      const int64_t floorId = 100 + p % floors;
      const TileXY t = *freeTile(rng, floorId, 20, kSide - 20);
      const std::string id = "p" + std::to_string(p);
      w.addActor(HeadlessActor(id, floorId, double(t.x * 16), double(t.y * 16)));
      HeadlessActor& a = *w.actorState(id);
      a.maxHp = a.hp = int64_t(1) << 40;
      w.syncActorOccupancy(id);
    }
    for (int64_t i = 0; i < monsters; ++i) {
      const int64_t floorId = 100 + i % floors;
      std::optional<TileXY> t;
      if (kind == crowd) {
        const HeadlessActor* near = nullptr;
        for (auto [id, a] : w.actors)
          if (a.floorId == floorId) near = &a;
        const int64_t cx = near ? near->tileX() : kSide / 2, cy = near ? near->tileY() : kSide / 2;
        t = freeTile(rng, floorId, std::max<int64_t>(1, cx - 15), std::min(kSide - 2, cx + 15), cy);
      } else {
        t = freeTile(rng, floorId, 1, kSide - 2);
      }
      if (!t) continue;  // one monster a tile: the crowd stops at the room it has
      ++placed;
      HeadlessDungeonState::MonsterSpawn s;
      s.floorId = floorId;
      s.tileX = t->x;
      s.tileY = t->y;
      s.hp = s.maxHp.emplace(200);
      s.damage = 5;
      s.speed = 40;
      if (kind == mixed && i % 3 == 1) {
        s.ai = MonsterAiType::ranged;
        s.attackRangeTiles = 7;
        MonsterRangedAttack arrow;
        arrow.kind = MonsterRangedKind::arrow;
        s.rangedAttacks = {arrow};
      }
      if (kind == mixed && i % 5 == 2) {
        MonsterHealingSpell heal;
        heal.spellId = 9034;
        heal.healMin = heal.healMax = 5;
        s.healingSpells = {heal};
      }
      w.spawnMonster(s);
    }
  }

  // A free tile in the box (x in lo..hi; y the same, or within 15 of nearY):
  // random draws first, then the first free one left; none once it is full.
  std::optional<TileXY> freeTile(Rng& rng, int64_t floorId, int64_t lo, int64_t hi,
                                 std::optional<int64_t> nearY = {}) {
    const int64_t ylo = nearY ? std::max<int64_t>(1, *nearY - 15) : lo;
    const int64_t yhi = nearY ? std::min<int64_t>(kSide - 2, *nearY + 15) : hi;
    for (int tries = 0; tries < 64; ++tries) {
      const int64_t x = lo + rng.nextInt(hi - lo + 1);
      const int64_t y = ylo + rng.nextInt(yhi - ylo + 1);
      if (w.canMonsterWalkTile(floorId, x, y, std::nullopt)) return TileXY{x, y};
    }
    for (int64_t y = ylo; y <= yhi; ++y)
      for (int64_t x = lo; x <= hi; ++x)
        if (w.canMonsterWalkTile(floorId, x, y, std::nullopt)) return TileXY{x, y};
    return std::nullopt;
  }
  int64_t placed = 0;
};

void BM_MonsterStep(benchmark::State& state) {
  const Kind kind = Kind(state.range(0));
  const int64_t monsters = state.range(1), players = state.range(2), floors = state.range(3);
  Scene scene(kind, monsters, players, floors);
  // Warm up: monsters acquire and close in, buffers reach their size.
  for (int i = 0; i < 40; ++i) {
    PathFrameBudget b(PathFrameBudget::kSimStep);
    MonsterAuthority::tick(scene.w, scene.ports, nullptr, b, 0.05);
  }
  int64_t expansions = 0, maxExpansions = 0, events = 0, steps = 0;
  const int64_t abortedBefore = monster_step::abortedPlanCount;
  const int64_t allocsBefore = benchAllocationCount();
  for (auto _ : state) {
    PathFrameBudget budget(PathFrameBudget::kSimStep);
    SimEvents out = MonsterAuthority::tick(scene.w, scene.ports, nullptr, budget, 0.05);
    const int64_t used = PathFrameBudget::kSimStep - budget.remaining;
    expansions += used;
    maxExpansions = std::max(maxExpansions, used);
    events += int64_t(out.size());
    ++steps;
    benchmark::DoNotOptimize(out.data());
  }
  const double n = double(std::max<int64_t>(steps, 1));
  state.counters["expansions/step"] = double(expansions) / n;
  state.counters["max_expansions"] = double(maxExpansions);
  state.counters["aborted/step"] = double(monster_step::abortedPlanCount - abortedBefore) / n;
  state.counters["events/step"] = double(events) / n;
  state.counters["allocs/step"] = double(benchAllocationCount() - allocsBefore) / n;
  state.counters["monsters"] = double(scene.placed);
}

void stepArgs(benchmark::internal::Benchmark* b) {
  for (int64_t kind : {arena, maze, crowd, mixed})
    for (int64_t monsters : {50, 500, 2000})
      for (int64_t players : {1, 4, 64}) b->Args({kind, monsters, players, 1});
  // The bar: the whole world's monsters and players over 20 floors.
  for (int64_t kind : {arena, maze, crowd, mixed}) b->Args({kind, 2000, 64, 20});
  b->ArgNames({"kind", "monsters", "players", "floors"});
  b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_MonsterStep)->Apply(stepArgs);

}  // namespace
