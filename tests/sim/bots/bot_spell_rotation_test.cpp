// The bots' spells with the catalogue the game ships, over a spar with
// their owner through the world step: a spell the brain lists must come up
// in play, not only in a hand-made catalogue.
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include <map>
#include <set>

#include "../monsters/monster_fixture.h"
#include "imports/creature_balance.h"
#include "imports/spell_balance.h"
#include "sim/bots/virtual_player_authority.h"
#include "sim/bots/virtual_player_loadout.h"
#include "sim/combat/combat_state.h"
#include "sim/content/bundle_support.h"
#include "sim/protocol/event_combat.h"
#include "sim/protocol/intent_combat.h"
#include "sim/step/mutable_world_sim.h"
#include "sim/step/world_step_rules.h"

namespace vorthune {
namespace {

using monster_test::all;

class ShippedBotSpells : public monster_test::MonsterWorld {
 protected:
  void SetUp() override { ASSERT_TRUE(content_test::loadShippedSpellBalance()) << "no shipped spell catalogue"; }
  void TearDown() override { SpellBalanceData::reset(); }
};

// A level-50 bot of each class spars for 45 s with its level-300 owner (as
// "/spawn <class> 50" gives one in play); the owner never falls.
TEST_F(ShippedBotSpells, EachBotCastsItsSpellsInASpar) {
  struct Case {
    const char* cls;
    std::set<int64_t> seen;
  };
  const Case cases[] = {
      // Between two swings the stalker throws: its swing clock once read
      // as always ready, so it swung at every tick and never threw.
      {"stalker", {9046}},
      // The bolt only when the sudden death and the deathball cost too much.
      {"necromancer", {9004, 9018}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cls);
    reset();
    openFloor(30, 30);
    VirtualPlayerLoadout::equip(player("local", 15, 15), w, "brawler", std::nullopt, 300, std::nullopt, std::nullopt);
    BuiltWorldStepRules rules;
    rules.bots().spawnPolicy().soloWorld = true;
    rules.installRuleHooks(w, ports);
    MutableWorldSim sim(w, ports, rules.families());
    SpawnVirtualPlayerIntent spawn{.actorId = "local", .classId = c.cls};
    spawn.level = 50;
    if (std::string(c.cls) == "necromancer") spawn.summonCreatureId = 1148;
    sim.submitIntent(makeIntent(spawn));
    ASSERT_EQ(all<ActorJoinedEvent>(sim._takeEvents()).size(), 1u);
    std::map<int64_t, int> cast;
    for (int i = 0; i < 45 * 20; ++i) {
      sim._tick(0.05);
      for (const auto& e : all<SpellCastEvent>(sim._takeEvents()))
        if (e->actorId == "vp-1" && e->accepted) ++cast[e->spellId];
      actor("local").hp = actor("local").maxHp;
    }
    std::string casts;
    for (auto [id, n] : cast) casts += " " + std::to_string(id) + "x" + std::to_string(n);
    for (int64_t id : c.seen) EXPECT_GT(cast[id], 0) << "never cast " << id << "; cast:" << casts;
  }
}

// A necromancer bot calls its creature only once it has someone to fight:
// beside an owner on protected ground it may harm nobody and stands, off
// that ground it summons at once.
TEST_F(ShippedBotSpells, ANecromancerSummonsOnlyWithAFoe) {
  CreatureBalanceData::loadFromDecoded(boost::json::parse(
      R"({"creatures":[{"id":1148,"class_name":"goblin_fighter","display_name":"Goblin Fighter","hp":120}]})"));
  for (const bool ownerProtected : {true, false}) {
    SCOPED_TRACE(ownerProtected ? "owner on protected ground" : "owner in the open");
    reset();
    floor({
        "............",
        "............",
        "....ooo.....",
        "....ooo.....",
        "....ooo.....",
        "............",
        "............",
    });
    VirtualPlayerLoadout::equip(player("local", ownerProtected ? 5 : 10, 3), w, "brawler", std::nullopt, 300,
                                std::nullopt, std::nullopt);
    BuiltWorldStepRules rules;
    rules.bots().spawnPolicy().soloWorld = true;
    rules.installRuleHooks(w, ports);
    MutableWorldSim sim(w, ports, rules.families());
    SpawnVirtualPlayerIntent spawn{.actorId = "local", .classId = "necromancer"};
    spawn.level = 70;
    spawn.summonCreatureId = 1148;
    sim.submitIntent(makeIntent(spawn));
    ASSERT_EQ(all<ActorJoinedEvent>(sim._takeEvents()).size(), 1u);
    int summons = 0;
    for (int i = 0; i < 10 * 20; ++i) {
      sim._tick(0.05);
      for (const auto& e : all<SpellCastEvent>(sim._takeEvents()))
        summons += e->actorId == "vp-1" && e->accepted && e->spellId == 9059;
      actor("local").hp = actor("local").maxHp;
    }
    EXPECT_EQ(summons > 0, !ownerProtected) << summons << " summons";
  }
  CreatureBalanceData::loadFromDecoded(boost::json::parse(R"({"creatures":[]})"));
}

// Adjacent to its foe the stalker swings when its swing is ready and
// throws the shuriken while the swing clock still runs.
TEST_F(ShippedBotSpells, TheStalkerThrowsWhileItsSwingClockRuns) {
  openFloor(12, 12);
  player("local", 1, 10);
  for (const char* id : {"vp-1", "vp-2"}) {
    HeadlessActor& a = player(id, std::string(id) == "vp-1" ? 5 : 6, 5);
    VirtualPlayerLoadout::equip(a, w, std::string(id) == "vp-1" ? "stalker" : "brawler", std::nullopt, 50, std::nullopt,
                                std::nullopt);
    w.registerVirtualPlayer(id, "local", "local");
  }
  HeadlessActor& stalker = actor("vp-1");
  // Its buffs on and ticking: the choice is between the swing and the throw.
  stalker.stalk = stalker.doubleHitActive = true;
  stalker.nightDashRemaining = 2;
  CombatWorldState combat;
  const VirtualPlayerBrainContext context{nullptr, false, &combat};
  const SimIntentPtr ready = VirtualPlayerBrain::decide(stalker, budget, 96, w, context);
  ASSERT_TRUE(ready);
  EXPECT_EQ(ready->kind(), SimIntentKind::attackActor);
  combat.swings.set("vp-1", SwingClock{w.worldSeconds, false});
  const SimIntentPtr between = VirtualPlayerBrain::decide(stalker, budget, 96, w, context);
  ASSERT_TRUE(between);
  ASSERT_EQ(between->kind(), SimIntentKind::castSpell);
  EXPECT_EQ(std::static_pointer_cast<const CastSpellIntent>(between)->spellId, 9046);
}

}  // namespace
}  // namespace vorthune
