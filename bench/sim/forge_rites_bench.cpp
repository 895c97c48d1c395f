// The forged rites in fights: one step of rite memory in a world of 1,000
// players and 5,000 monsters (every player hit once, every monster under a
// drought), and one hit on a player who wears 11 forged pieces of 3 to 6
// rites each, through the world's own hit path.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "imports/item_balance.h"
#include "sim/character_build/forge_rite_procs.h"
#include "sim/combat/world_combat_ports.h"
#include "sim/forge/forge_rites.h"
#include "sim/step/world_rule_sets.h"
#include "sim/step/world_step_rules.h"
#include "sim/world/headless_dungeon_state.h"

using namespace vorthune;

namespace {

// Every forged piece in this benchmark shares this one armour class; the pieces differ only in
// their craft data. The recipe ids start 100 higher, so the two ranges do not meet.
constexpr int64_t kRiteArmor = 9950000;
constexpr int64_t kRiteRecipes = 9950100;  // + the rite's place in the table

// Writes straight into the shared item table, once per process. Both benchmarks call it before
// they forge anything, because the pieces refer to these recipes by id.
void loadRiteRecipes() {
  static bool loaded = false;
  if (loaded) return;
  loaded = true;
  ItemBalanceEntry armor;
  armor.id = kRiteArmor;
  armor.kind = ItemKind::armor;
  ItemBalanceData::byId().set(kRiteArmor, armor);
  const auto& rites = ForgePvpRite::all();
  for (size_t i = 0; i < rites.size(); ++i) {
    ItemBalanceEntry e;
    // The id is the base plus the rite's index, so the rite at index 4 gets 9950104. riteRecipe
    // repeats this sum, and the two must change together.
    e.id = kRiteRecipes + int64_t(i);
    e.kind = ItemKind::scroll;
    e.forgeRecipe = ForgeRecipeDef{ForgeRecipeType::passive, 1, std::nullopt, 0, std::nullopt, std::nullopt,
                                   std::string(rites[i].key)};
    ItemBalanceData::byId().set(e.id, e);
  }
}

// Searches the rite table in order. A key that is not there gives 0, which is none of the ids
// registered above, so a misspelt key does not stop the benchmark.
int64_t riteRecipe(std::string_view key) {
  const auto& rites = ForgePvpRite::all();
  for (size_t i = 0; i < rites.size(); ++i)
    if (rites[i].key == key) return kRiteRecipes + int64_t(i);
  return 0;
}

HeadlessInventoryEntry forged(std::vector<std::string_view> keys) {
  HeadlessInventoryEntry e;
  e.itemClassId = kRiteArmor;
  e.count = 1;
  items::CraftedItemData craft;
  for (auto k : keys) craft.passives.push_back(riteRecipe(k));
  e.craft = craft;
  return e;
}

// 11 pieces of 3 to 6 rites: block, ward, tempering, vengeance and the rest.
void wearEleven(HeadlessActor& a) {
  // The pieces hold 3, 4, 5, 6, 3, 4, 3, 4, 3, 5 and 3 rites, 43 in all, and no key appears twice.
  const std::vector<std::vector<std::string_view>> pieces = {
      {"hollowShieldwall", "hollowWard", "pyreTempering"},
      {"vengeance", "cinderBulwark", "hollowVigor", "duelistsOath"},
      {"drought", "manaBurn", "hexOfWithering", "hollowheartMight", "hollowWrath"},
      {"hollowSeal", "thornmail", "steadfast", "hollowAegis", "hollowInsight", "hollowMending"},
      {"spellMirror", "soulbind", "unbreakable"},
      {"cinderRebound", "manaGuard", "hallowedColossus", "hollowFlow"},
      {"vyreSpark", "relentless", "stormcall"},
      {"hollowFrenzy", "hollowThirst", "hollowPower", "hollowPatience"},
      {"mournersWard", "flameSoulAnchor", "vyreQuickening"},
      {"splitshot", "overchargeCoil", "rimeGrip", "lastBreath", "huntersOpening"},
      {"oathOfShielding", "oathOfMending", "windstepPact"},
  };
  // Fills slots 0 to 10 in the order of the list, replacing whatever was worn there.
  int64_t slot = 0;
  for (const auto& p : pieces) a.equipment[slot++] = forged(p);
}

void BM_RiteProcsStepThousandPlayersFiveThousandMonsters(benchmark::State& state) {
  loadRiteRecipes();
  auto world = std::make_unique<HeadlessDungeonState>();
  HeadlessDungeonState& w = *world;
  for (int i = 0; i < 1000; ++i) {
    // Lays the players out in 5 rows of 200, 16 units apart: p201 stands at x = 16, y = 16.
    HeadlessActor a("p" + std::to_string(i), 100, double(16 * (i % 200)), double(16 * (i / 200)));
    a.hp = a.maxHp = 100000;
    a.equipment[2] = forged({"hollowShieldwall", "hollowWard", "pyreTempering"});
    w.addActor(std::move(a));
  }
  std::vector<int64_t> monsters;
  for (int i = 0; i < 5000; ++i) {
    HeadlessDungeonState::MonsterSpawn s;
    s.floorId = 100;
    // The monsters fill 20 rows of 250 tiles, from row 10 to row 29, below the players' rows 0 to
    // 4.
    s.tileX = i % 250;
    s.tileY = 10 + i / 250;
    s.hp = 1000;
    monsters.push_back(w.spawnMonster(s));
  }
  HeadlessActor& attacker = *w.actorState("p0");
  // Player p0 wears this in slot 8 besides the piece in slot 2 that all the players have.
  attacker.equipment[8] = forged({"drought"});
  ForgeRiteProcs procs;
  // The drought is laid once, before timing, and the loop does not renew it. The same procs object
  // serves the loop, so it starts with this memory already filled.
  for (int64_t m : monsters) procs.applyDroughtToMonster(attacker, m);
  // The pointers are gathered once so that the loop pays for no lookup by id. They point into the
  // world's own actors, so none may be added or removed while they are in use.
  std::vector<HeadlessActor*> players;
  for (auto&& [id, a] : w.actors) players.push_back(&a);
  for (auto _ : state) {
    for (HeadlessActor* a : players) {
      procs.blocksHit(w, *a);
      procs.absorbWithWard(w, *a, 10);
      procs.temperOnHitTaken(w, *a);
    }
    procs.tick(w, 0.05);
    // Empties the pending events after each step; otherwise they could pile up over the iterations
    // and change what is measured.
    w.pendingUniqueProcEvents.clear();
  }
  // An item is one player's hit, 1,000 per step. The 5,000 monsters are part of the time but not
  // of the count.
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_RiteProcsStepThousandPlayersFiveThousandMonsters)->Unit(benchmark::kMicrosecond);

void BM_OneHitElevenForgedPieces(benchmark::State& state) {
  loadRiteRecipes();
  // The world and its rules are large: on the heap, not the stack.
  auto world = std::make_unique<HeadlessDungeonState>();
  HeadlessDungeonState& w = *world;
  auto ports = std::make_unique<HeadlessWorldCombatPorts>(w);
  auto rules = std::make_unique<BuiltWorldStepRules>();
  // The hooks go into the world and its ports before the rule sets are put in force and before the
  // first hit. The scope object is declared after the rules it points to, so it ends before they
  // are destroyed.
  rules->installRuleHooks(w, *ports);
  WorldRulesInForce inForce(&rules->ruleSets());
  HeadlessActor a("p", 100, 32, 32);
  // At 10 points a hit this health covers 100 million unreduced hits, so the player does not have
  // to be healed inside the loop.
  a.hp = a.maxHp = 1000000000;
  a.mana = a.maxMana = 1000;
  wearEleven(a);
  w.addActor(std::move(a));
  for (auto _ : state) {
    // The player is named by id, so finding the actor is part of the measured hit.
    benchmark::DoNotOptimize(w.applyActorHit("p", 10));
    w.pendingUniqueProcEvents.clear();
  }
}
BENCHMARK(BM_OneHitElevenForgedPieces)->Unit(benchmark::kNanosecond);

}  // namespace
