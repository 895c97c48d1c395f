// The world step with the rule families built so far: monsters fight and
// casts reach the spell rules, where a step with neutral families does
// neither.
#include <gtest/gtest.h>

#include "../monsters/monster_fixture.h"
#include "sim/protocol/event_combat.h"
#include "sim/step/mutable_world_sim.h"
#include "sim/step/world_step_rules.h"

namespace vorthune::world_step_rules_test {

using namespace vorthune::monster_test;

class WorldStepRulesTest : public MonsterWorld {
 protected:
  // Steps a player standing next to a melee monster for a second of world time.
  SimEvents fightFor(WorldStepFamilies families) {
    openFloor(8, 5);
    player("p", 2, 2);
    monster(3, 2);
    MutableWorldSim sim(w, ports, families);
    SimEvents out;
    for (int i = 0; i < 20; ++i) {
      sim._tick(0.05);
      SimEvents e = sim._takeEvents();
      out.insert(out.end(), e.begin(), e.end());
    }
    return out;
  }
};

TEST_F(WorldStepRulesTest, MonstersStrikeOnlyWithTheMonsterRules) {
  EXPECT_TRUE(all<ActorDamagedEvent>(fightFor({})).empty()) << "neutral families leave monsters idle";
  reset();
  BuiltWorldStepRules rules;
  const SimEvents events = fightFor(rules.families());
  ASSERT_FALSE(all<ActorDamagedEvent>(events).empty());
  EXPECT_EQ(all<ActorDamagedEvent>(events).front()->actorId, "p");
  EXPECT_LT(actor("p").hp, actor("p").maxHp);
}

TEST_F(WorldStepRulesTest, CastsAreAnsweredByTheSpellRules) {
  openFloor(8, 5);
  player("p", 2, 2);
  BuiltWorldStepRules rules;
  MutableWorldSim sim(w, ports, rules.families());
  // A spell the caster does not know is refused with an answer, not ignored.
  sim.submitIntent(makeIntent(CastSpellIntent{.actorId = "p", .spellId = 987654}));
  const auto casts = all<SpellCastEvent>(sim._takeEvents());
  ASSERT_EQ(casts.size(), 1u);
  EXPECT_FALSE(casts.front()->accepted);
  EXPECT_FALSE(casts.front()->reason.empty());
}

// A monster's damage over time on a player runs down through the world
// step's effect tick once per step: one tick a second, whatever families the
// step carries.
TEST_F(WorldStepRulesTest, MonsterDamageOverTimeTicksThroughTheStep) {
  for (bool built : {false, true}) {
    SCOPED_TRACE(built ? "monster rules" : "neutral families");
    reset();
    openFloor(8, 5);
    playerUnderDot("p", 2, 2);
    BuiltWorldStepRules rules;
    MutableWorldSim sim(w, ports, built ? rules.families() : WorldStepFamilies{});
    SimEvents out;
    size_t ticksAfterTwoAndAHalf = 0;
    for (int i = 0; i < 140; ++i) {  // 7 s of world time
      sim._tick(0.05);
      SimEvents e = sim._takeEvents();
      out.insert(out.end(), e.begin(), e.end());
      if (i == 49) ticksAfterTwoAndAHalf = all<ActorDamagedEvent>(out).size();
    }
    size_t ticks = 0;
    int64_t dealt = 0;
    for (const auto& d : all<ActorDamagedEvent>(out)) {
      if (d->statusKind != "damage_over_time") continue;
      ++ticks;
      dealt += d->damageDealt;
    }
    EXPECT_EQ(ticksAfterTwoAndAHalf, 2u) << "an effect ticked twice per step runs at double speed";
    EXPECT_EQ(ticks, 5u);
    EXPECT_EQ(dealt, 15);  // regeneration heals some of it back meanwhile
    EXPECT_LT(actor("p").hp, 1000);
    EXPECT_TRUE(w.monsterDots.empty()) << "a finished effect is dropped";
  }
}

}  // namespace vorthune::world_step_rules_test
