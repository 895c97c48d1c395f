// A player's sheet is rebuilt on every gear and walk-speed change, and one hit
// reads a dozen unique-item numbers: both must stay far below a frame.
#include <benchmark/benchmark.h>

#include "core/json.h"
#include "imports/item_balance.h"
#include "sim/character_build/combat_sheet_authority.h"
#include "sim/character_build/unique_item_rules.h"
#include "sim/progression/character_progress.h"
#include "sim/progression/skill_loadout.h"
#include "sim/world/headless_dungeon_state.h"

namespace {

using namespace vorthune;

// The weapons, rings and necklace are shipped uniques (cleave, shockwave,
// static charge, execute), so every hit reads their abilities.
constexpr const char* kBenchItems = R"({"items": [
  {"id": 9678, "name": "Sword", "kind": "weapon", "damage": 40, "weaponFamily": "sword", "group": 4, "unique": true},
  {"id": 9686, "name": "Dagger", "kind": "weapon", "damage": 15, "weaponFamily": "dagger", "unique": true},
  {"id": 3, "name": "Plate", "kind": "armor", "armor": 9, "armorSubclass": "heavy", "unique": true},
  {"id": 4, "name": "Helm", "kind": "helmet", "armor": 4, "armorSubclass": "heavy"},
  {"id": 5, "name": "Legs", "kind": "trousers", "armor": 4, "armorSubclass": "heavy"},
  {"id": 6, "name": "Boots", "kind": "boots", "armor": 2, "armorSubclass": "heavy", "speedBonus": 3},
  {"id": 9708, "name": "Ring", "kind": "ring", "damageBonus": 3, "expMultiplier": 2, "unique": true},
  {"id": 9713, "name": "Ring", "kind": "ring", "damageBonus": 3, "expMultiplier": 2, "unique": true},
  {"id": 9700, "name": "Necklace", "kind": "necklace", "group": 5, "unique": true, "elementResistancePercent": 5}
]})";

// The fully geared swordsman both benches below measure. `actor` points into this object's own
// `world`, so it is valid only as long as the struct lives, and a copy would still point at the
// first one's actor.
struct GearedWorld {
  HeadlessDungeonState world;
  HeadlessActor* actor = nullptr;

  GearedWorld() {
    // The item table goes in before anything is worn, because the equipment entries carry only
    // class ids and the rules need the table to look up their numbers.
    ItemBalanceData::ingestDecoded(*json::parse(kBenchItems));
    HeadlessActor a("p", 100, 32, 32);
    a.hunterClassId = "swordsman";
    a.experience = CharacterProgress::experienceForLevel(200);
    for (const SkillNode& n : SkillTrees::forClassId("swordsman")->nodes()) {
      // Tested before each point is set, so the build stops at 60 skills with one point each; a
      // smaller tree simply gets a point in every node.
      if (a.skillPoints.size() == 60) break;
      a.skillPoints.set(n.id, 1);
    }
    // Pairs of equipment slot and item class id: {1, 9678} puts the sword in slot 1, and slots 4
    // and 5 take the two rings. Every id here has its row in kBenchItems.
    const std::pair<int64_t, int64_t> worn[] = {{1, 9678}, {3, 9686}, {2, 3},    {8, 4},   {9, 5},
                                                {10, 6},   {4, 9708}, {5, 9713}, {0, 9700}};
    for (auto [slot, cls] : worn) {
      HeadlessInventoryEntry e;
      e.itemClassId = cls;
      e.enhanceLevel = 7;
      e.appliedShardClassIds = {9605, 9608, 9611};
      a.equipment[slot] = e;
    }
    // The local actor is moved from here, so the pointer is fetched from the world afterwards.
    world.addActor(std::move(a));
    actor = world.actorState("p");
  }
};

void BM_ApplyToActorFullyGeared(benchmark::State& state) {
  GearedWorld g;
  for (auto _ : state) {
    // Runs on the same actor each time with nothing reset between, so every pass after the first
    // starts from an already computed sheet.
    CombatSheetAuthority::applyToActor(*g.actor, g.world);
    benchmark::DoNotOptimize(g.actor->armor);
  }
}
BENCHMARK(BM_ApplyToActorFullyGeared);

void BM_HitUniqueQueriesGatheredOnce(benchmark::State& state) {
  GearedWorld g;
  // Setup stays outside the loop, so only gathering the values is timed.
  for (auto _ : state) benchmark::DoNotOptimize(UniqueItemRules::hitValuesForActor(*g.actor));
}
BENCHMARK(BM_HitUniqueQueriesGatheredOnce);

}  // namespace
