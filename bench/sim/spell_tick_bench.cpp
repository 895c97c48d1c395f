// The spell rules' per-step and per-cast paths. A world step runs every
// 0.05 s on one core: the effects over time of 64 players and 2,000
// monsters (300 of them bleeding or burning) with 20 burning ground zones,
// 10 final traps, 10 blood auras and 50 thorns tiles stay within 0.4 ms; an
// Inferno among 100 monsters within 2 ms; one area spell over 200 entities
// within 50 us.
#include <benchmark/benchmark.h>

#include "imports/spell_balance.h"
#include "sim/character_build/build_rule_hooks.h"
#include "sim/combat/combat_authority.h"
#include "sim/combat/world_combat_ports.h"
#include "sim/spells/scorching_earth.h"
#include "sim/spells/final_trap.h"
#include "sim/spells/spell_authority.h"
#include "sim/spells/spell_ticks.h"
#include "sim/world/headless_dungeon_state.h"

namespace {

using namespace vorthune;

// Minimum and maximum damage are equal, so the damage range adds no spread between casts. The tick
// limit of 9055 and the duration of 9072 are huge so that they outlast a run: 100000 s is
// 2,000,000 steps of 0.05 s.
constexpr const char* kSpells = R"({"spells": [
  {"id": 9012, "areaRadius": 12, "range": 12, "power": {"flatDamageMin": 50, "flatDamageMax": 50}},
  {"id": 9030, "areaRadius": 3, "range": 12, "buffDurationSeconds": 1, "tickMaxTicks": 3,
   "power": {"flatDamageMin": 50, "flatDamageMax": 50}},
  {"id": 9003, "areaRadius": 2, "range": 12, "power": {"flatDamageMin": 50, "flatDamageMax": 50}},
  {"id": 9055, "tickIntervalSeconds": 1, "tickMaxTicks": 1000000000},
  {"id": 9072, "areaRadius": 1, "buffDurationSeconds": 100000}]})";

// Owns the world and the shared spell table for one benchmark: the destructor resets the table, so
// two of these must not be alive at once. The ports are built from w and must stay declared after
// it.
struct SpellWorld {
  HeadlessDungeonState w;
  HeadlessWorldCombatPorts ports{w};
  SpellWorld() { SpellBalanceData::loadFromJsonString(kSpells); }
  ~SpellWorld() { SpellBalanceData::reset(); }
  int64_t monster(int64_t floorId, int64_t x, int64_t y, int64_t hp) {
    HeadlessDungeonState::MonsterSpawn s;
    s.floorId = floorId;
    s.tileX = x;
    s.tileY = y;
    s.hp = hp;
    return w.spawnMonster(s);
  }
};

void BM_DotTickAll(benchmark::State& state) {
  SpellWorld s;
  // Sixteen players on each of floors 100 to 103. World positions are tiles times 16.
  for (int i = 0; i < 64; ++i) {
    s.w.addActor(HeadlessActor("p" + std::to_string(i), 100 + i % 4, double(16 * (i * 3 % 200)),
                               double(16 * (100 + i / 4))));
  }
  std::vector<int64_t> dotted;
  // Column i % 250 and row i / 250 give each monster its own tile, 250 monsters a floor. Number
  // 299 stands on floor 103 at tile (49, 1). The huge hp keeps them alive through the ticks.
  for (int i = 0; i < 2000; ++i) {
    const int64_t id = s.monster(100 + i % 8, i % 250, i / 250, 1'000'000'000);
    if (i < 300) dotted.push_back(id);
  }
  for (int i = 0; i < 10; ++i) {
    const HeadlessActor& owner = *s.w.actorState("p" + std::to_string(i));
    CastSpellIntent cast;
    cast.actorId = owner.id;
    cast.spellId = 9072;
    FinalTrapAuthority::place(s.w, owner, cast);
  }
  // Zones and auras stand among the monsters (8 floors of 250 x 8 tiles).
  for (int k = 0; k < 20; ++k) {
    // Zones belong to p10 to p29, auras to p30 to p39 and traps to p0 to p9, so no player owns two
    // of these kinds.
    ScorchingEarth::applyZone(s.w, (k * 37) % 250, 4, 10, "fire", 100 + k % 8, 1e9, false, 0, 5,
                              "p" + std::to_string(10 + k), 9055);
  }
  for (int k = 0; k < 10; ++k) {
    HeadlessActor& a = *s.w.actorState("p" + std::to_string(30 + k));
    a.floorId = 100 + k % 8;
    a.worldX = double(16 * (k * 23 % 250));
    a.worldY = double(16 * 3);
    a.bloodAuraRemaining = 1e9;
  }
  for (int x = 0; x < 50; ++x) s.w.spells.thorns.set(FloorTile{100, x * 4, 2}, ThornsOverlayTile{1e9, 5, "p0"});
  // Even entries bleed and odd ones burn, 150 of each. Only an effect that has run out is started
  // again, so one still running keeps its remaining time.
  auto arm = [&] {
    for (size_t k = 0; k < dotted.size(); ++k) {
      HeadlessMonsterSnapshot& m = *s.w.monster(dotted[k]);
      if (k % 2 == 0 && !(m.bleeding.remainingSeconds > 0)) {
        DotAuthority::startBleedingMonster(s.w, m.entityId, 1000, "p1", 11);
      } else if (k % 2 == 1 && !(m.burning.remainingSeconds > 0)) {
        CombatAuthority::startBurningMonster(m, 20, "p1", 1000, 1000, 1.0);
      }
    }
  };
  arm();
  int64_t steps = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(DotAuthority::tickAll(s.w, s.ports, 0.05));
    // 200 steps are 10 simulated seconds. Topping up the lapsed effects keeps the load from fading
    // over a long run, and the paused clock leaves its cost out of the figure.
    if (++steps % 200 == 0) {
      state.PauseTiming();
      arm();
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_DotTickAll)->Unit(benchmark::kMicrosecond);

void BM_InfernoAmongAHundred(benchmark::State& state) {
  SpellWorld s;
  s.w.addActor(HeadlessActor("mage", 100, 16 * 20, 16 * 20));
  s.w.actorState("mage")->hunterClassId = "fireMage";
  std::vector<int64_t> ids;
  // A 10 x 10 block over tiles 15 to 24 both ways, with the caster inside it at (20, 20).
  for (int i = 0; i < 100; ++i) ids.push_back(s.monster(100, 15 + i % 10, 15 + i / 10, 1'000'000'000));
  CastSpellIntent cast;
  cast.actorId = "mage";
  cast.spellId = 9030;
  // Entry 55 stands at (15 + 5, 15 + 5), the caster's own tile, so the target is well within range
  // and has monsters on all sides.
  cast.entityId = ids[55];
  for (auto _ : state) {
    benchmark::DoNotOptimize(SpellAuthority::attackArea(cast, s.ports));
    state.PauseTiming();
    // Drop the impacts a cast leaves pending, off the clock; otherwise the list could grow from
    // cast to cast and later iterations would measure a different state.
    s.w.spells.impacts.pending.clear();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_InfernoAmongAHundred)->Unit(benchmark::kMicrosecond);

// The hooks of the live world are installed but inert for a caster who
// wears no unique, shard or rite: the cast should cost what a hook-free one
// costs.
void areaSpellOverTwoHundred(benchmark::State& state, bool liveHooks) {
  SpellWorld s;
  // The hooks go in two places, the world's rules and the combat ports, and both must be set
  // before the first cast.
  if (liveHooks) {
    BuildRuleHooks::install(s.w.rules);
    s.ports.combat.uniques = &BuildRuleHooks::wornUniques();
  }
  s.w.addActor(HeadlessActor("mage", 100, 16 * 20, 16 * 20));
  s.w.actorState("mage")->hunterClassId = "iceMage";
  // Monsters fill columns 10 to 29 of rows 10 to 19, the last row only half; with the ten players
  // below that makes 200.
  for (int i = 0; i < 190; ++i) s.monster(100, 10 + i % 20, 10 + i / 20, 1'000'000'000);
  for (int i = 0; i < 10; ++i) {
    s.w.addActor(HeadlessActor("p" + std::to_string(i), 100, double(16 * (12 + i)), double(16 * 22)));
  }
  CastSpellIntent cast;
  cast.actorId = "mage";
  cast.spellId = 9012;
  // From (20, 15) the farthest monster, at (10, 10), is about 11.2 tiles away and the farthest
  // player, at (12, 22), about 10.6, so radius 12 spans them all.
  cast.centerTileX = 20;
  cast.centerTileY = 15;
  for (auto _ : state) benchmark::DoNotOptimize(SpellAuthority::attackArea(cast, s.ports));
}
void BM_AreaSpellOverTwoHundred(benchmark::State& state) { areaSpellOverTwoHundred(state, false); }
BENCHMARK(BM_AreaSpellOverTwoHundred)->Unit(benchmark::kMicrosecond);
// Differs from the row above only in the flag, so the gap between the two is the price of the idle
// hooks.
void BM_AreaSpellOverTwoHundredLiveHooks(benchmark::State& state) { areaSpellOverTwoHundred(state, true); }
BENCHMARK(BM_AreaSpellOverTwoHundredLiveHooks)->Unit(benchmark::kMicrosecond);

}  // namespace
