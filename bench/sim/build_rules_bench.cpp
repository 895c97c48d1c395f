// A player's sheet is rebuilt on every gear and walk-speed change, and one hit
// reads a dozen unique-item numbers: both must stay far below a frame.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include "core/json.h"
#include "imports/item_balance.h"
#include "sim/character_build/combat_sheet_authority.h"
#include "sim/character_build/unique_item_rules.h"
#include "sim/progression/character_progress.h"
#include "sim/progression/skill_loadout.h"
#include "sim/world/headless_dungeon_state.h"

namespace {

using namespace vorthune;

constexpr const char* kBenchItems = R"({"items": [
  {"id": 1, "name": "Sword", "kind": "weapon", "damage": 40, "weaponFamily": "sword", "group": 4, "unique": true},
  {"id": 2, "name": "Dagger", "kind": "weapon", "damage": 15, "weaponFamily": "dagger", "unique": true},
  {"id": 3, "name": "Plate", "kind": "armor", "armor": 9, "armorSubclass": "heavy", "unique": true},
  {"id": 4, "name": "Helm", "kind": "helmet", "armor": 4, "armorSubclass": "heavy"},
  {"id": 5, "name": "Legs", "kind": "trousers", "armor": 4, "armorSubclass": "heavy"},
  {"id": 6, "name": "Boots", "kind": "boots", "armor": 2, "armorSubclass": "heavy", "speedBonus": 3},
  {"id": 7, "name": "Ring", "kind": "ring", "damageBonus": 3, "expMultiplier": 2, "unique": true},
  {"id": 8, "name": "Necklace", "kind": "necklace", "group": 5, "unique": true, "elementResistancePercent": 5}
]})";

struct GearedWorld {
  HeadlessDungeonState world;
  HeadlessActor* actor = nullptr;
  std::map<int64_t, AbilityRef> table;

  GearedWorld() {
    ItemBalanceData::ingestDecoded(*json::parse(kBenchItems));
    for (int64_t id : {1, 2, 7, 8}) {
      table[id] = std::make_shared<const UniqueWeaponAbility>(UniqueWeaponAbility{
          .attackSpeedPercent = 10.0 * double(id), .lifeStealPercent = 2, .cleaveDamagePercent = 50,
          .staticChainTargets = id, .staticDamagePercent = 40, .maxHpPercent = 5});
    }
    auto lookup = [this](int64_t id) -> AbilityRef {
      auto it = table.find(id);
      return it == table.end() ? nullptr : it->second;
    };
    BuildForgePort::current().weaponAbility = lookup;
    BuildForgePort::current().accessoryAbility = lookup;

    HeadlessActor a("p", 100, 32, 32);
    a.hunterClassId = "swordsman";
    a.experience = CharacterProgress::experienceForLevel(200);
    for (const SkillNode& n : SkillTrees::forClassId("swordsman")->nodes()) {
      if (a.skillPoints.size() == 60) break;
      a.skillPoints.set(n.id, 1);
    }
    const std::pair<int64_t, int64_t> worn[] = {{1, 1}, {3, 2}, {2, 3}, {8, 4}, {9, 5}, {10, 6}, {4, 7}, {5, 7}, {0, 8}};
    for (auto [slot, cls] : worn) {
      HeadlessInventoryEntry e;
      e.itemClassId = cls;
      e.enhanceLevel = 7;
      e.appliedShardClassIds = {9605, 9608, 9611};
      a.equipment[slot] = e;
    }
    world.addActor(std::move(a));
    actor = world.actorState("p");
  }
  ~GearedWorld() { BuildForgePort::current() = {}; }
};

void BM_ApplyToActorFullyGeared(benchmark::State& state) {
  GearedWorld g;
  for (auto _ : state) {
    CombatSheetAuthority::applyToActor(*g.actor, g.world);
    benchmark::DoNotOptimize(g.actor->armor);
  }
}
BENCHMARK(BM_ApplyToActorFullyGeared);

void BM_HitUniqueQueriesGatheredOnce(benchmark::State& state) {
  GearedWorld g;
  for (auto _ : state) benchmark::DoNotOptimize(UniqueItemRules::hitValuesForActor(*g.actor));
}
BENCHMARK(BM_HitUniqueQueriesGatheredOnce);

}  // namespace
