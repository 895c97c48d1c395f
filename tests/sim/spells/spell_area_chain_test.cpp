// Who an area, a chain and a queued impact hit, and when.
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "core/spell_ids.h"
#include "spell_fixture.h"

namespace vorthune::spell_test {
namespace {

using namespace spell_ids;

// Establishes which creatures an area spell, a chain and a delayed impact strike, how the damage
// is divided and on which tick it falls. castAt() repeats a cast under equal conditions, so two
// results summed by damageByEntity() differ only by what the test changed in between. Delayed
// spells answer apply() without their damage and deal it in later step() calls, from the queue in
// w.spells.impacts. castAt() casts as "m", so mage() has to come first.
class SpellHits : public SpellWorld {
 protected:
  void SetUp() override {
    SpellWorld::SetUp();
    // The high total keeps the damage large against the one point of rounding that the split tests
    // allow.
    CombatSheetSnapshot sheet;
    sheet.totalDamage = 3000;
    sheet.level = 50;
    strong = sheet;
  }
  CombatSheetSnapshot strong;

  // Takes any class, the brawler included, and gives it the strong sheet under the fixed id "m".
  HeadlessActor& mage(const char* classId) {
    HeadlessActor& a = caster("m", classId);
    w.setCombatSheet("m", strong);
    return a;
  }
  // Damage per entity id of the events.
  std::map<int64_t, int64_t> damageByEntity(const SimEvents& out) {
    std::map<int64_t, int64_t> d;
    // Several hits on one creature add up. A creature that was not hit gets no entry, so count()
    // can tell a miss from a hit for 0.
    for (const auto& e : all<EntityDamagedEvent>(out)) d[e->entityId] += e->damageDealt;
    return d;
  }
  // The same combat draws for every cast.
  SimEvents castAt(int64_t spellId, int64_t tileX, int64_t tileY) {
    w.combatRandom.reseed(7);
    CastSpellIntent i = cast("m", spellId);
    i.centerTileX = tileX;
    i.centerTileY = tileY;
    SimEvents out = apply(i);
    // No time passes between two casts, so the spell's own cooldown and the shared offensive one
    // would both refuse the next.
    actor("m").spellCooldowns.clear();
    actor("m").offensiveCooldownRemaining = 0;
    return out;
  }
};

TEST_F(SpellHits, ARadiusOfTwoSplitsAmongTheTargetsInsideARadiusOfOneNever) {
  mage("iceMage");
  const int64_t a = monster(6, 2, 100000);
  const int64_t alone = damageByEntity(castAt(kHailstorm, 6, 2))[a];
  monster(7, 2, 100000);
  monster(6, 3, 100000);
  const int64_t shared = damageByEntity(castAt(kHailstorm, 6, 2))[a];
  // Guards the comparison below, which damage near zero would pass within its tolerance of one.
  ASSERT_GT(alone, 100);
  // Each target after the first adds 0.34 to the divisor: three targets give 1 + 2 x 0.34 = 1.68,
  // so a hit of 1680 alone becomes 1000.
  EXPECT_NEAR(double(shared), double(alone) / 1.68, 1.0);
}

TEST_F(SpellHits, ARadiusOfOneNeverSplits) {
  mage("natureMage");
  const int64_t a = monster(6, 2, 100000);
  const int64_t alone = damageByEntity(castAt(9013, 6, 2))[a];
  monster(7, 2, 100000);
  monster(6, 3, 100000);
  // Equality can be exact here: the draws are the same and nothing is divided.
  EXPECT_EQ(damageByEntity(castAt(9013, 6, 2))[a], alone);
}

TEST_F(SpellHits, AMonsterBehindAWallCountsButIsNotHit) {
  mage("iceMage");
  const int64_t a = monster(3, 1, 100000);
  const int64_t alone = damageByEntity(castAt(kHailstorm, 3, 1))[a];
  const int64_t hidden = monster(5, 1, 100000);  // the wall stands on (4, 1)
  const auto d = damageByEntity(castAt(kHailstorm, 3, 1));
  EXPECT_EQ(d.count(hidden), 0u);
  // The hidden monster is two tiles from the centre, still inside the radius, so the divisor is 1
  // + 0.34 although only one target takes damage.
  EXPECT_NEAR(double(d.at(a)), double(alone) / 1.34, 1.0);
}

TEST_F(SpellHits, TheCasterIsNeitherHitNorCounted) {
  mage("iceMage");
  const int64_t a = monster(3, 2, 100000);
  const int64_t alone = damageByEntity(castAt(kHailstorm, 3, 2))[a];
  // The area is centred on the caster's own tile, where it would surely be struck if it counted as
  // a target.
  EXPECT_EQ(all<ActorDamagedEvent>(castAt(kHailstorm, 2, 2)).size(), 0u);
  EXPECT_EQ(damageByEntity(castAt(kHailstorm, 3, 2))[a], alone);
}

TEST_F(SpellHits, AnInfernoDetonatesEachVictimOnce) {
  mage("fireMage");
  const int64_t a = monster(6, 2, 100000), b = monster(7, 2, 100000);
  CastSpellIntent i = cast("m", kInferno);
  i.entityId = a;
  const SimEvents out = apply(i);
  ASSERT_EQ(reasonOf(out), "");
  // The Inferno hits both, then each detonation's blast hits both again.
  const auto hits = all<EntityDamagedEvent>(out);
  // Two hits from the Inferno and two blasts with two victims each make 2 + 2 x 2 = 6. Blasts that
  // set off further detonations would exceed that.
  ASSERT_EQ(hits.size(), 6u);
  std::map<int64_t, int> perVictim;
  for (const auto& h : hits) ++perVictim[h->entityId];
  EXPECT_EQ(perVictim[a], 3);
  EXPECT_EQ(perVictim[b], 3);
  // Every victim takes its three scorch ticks, a second apart.
  ASSERT_EQ(w.spells.impacts.pending.size(), 2u);
  // The first tick is still to come and two repeats follow it, which makes the three.
  EXPECT_EQ(w.spells.impacts.pending[0].repeatsLeft, 2);
  std::vector<int> scorchTicks;
  // Ticks are recorded rather than hits, since both victims' scorches fall in the same step. 80
  // steps of 0.05 s cover 4 s.
  for (int t = 1; t <= 80; ++t) {
    if (!all<EntityDamagedEvent>(step()).empty()) scorchTicks.push_back(t);
  }
  ASSERT_EQ(scorchTicks.size(), 3u);
  EXPECT_NEAR(scorchTicks[0], 20, 1);
  EXPECT_EQ(scorchTicks[1] - scorchTicks[0], 20);
  EXPECT_EQ(scorchTicks[2] - scorchTicks[1], 20);
}

TEST_F(SpellHits, AChainStrikesHopByHopWithoutRevisits) {
  mage("energyMage");
  const int64_t first = monster(4, 2, 100000), second = monster(6, 2, 100000), third = monster(8, 2, 100000);
  const int64_t fourth = monster(10, 2, 100000);
  monster(19, 2, 100000);  // beyond every hop
  CastSpellIntent i = cast("m", kChainLightning);
  i.entityId = first;
  // Casts, then notes the tick and victim of each strike for one second, and clears the cooldowns
  // so that it can be called again.
  auto strikesOf = [&] {
    const SimEvents out = apply(i);
    EXPECT_EQ(reasonOf(out), "");
    EXPECT_TRUE(all<EntityDamagedEvent>(out).empty()) << "the cast itself strikes nothing";
    std::vector<std::pair<int, int64_t>> strikes;
    for (int t = 1; t <= 20; ++t) {
      for (const auto& e : all<EntityDamagedEvent>(step())) strikes.emplace_back(t, e->entityId);
    }
    actor("m").spellCooldowns.clear();
    actor("m").offensiveCooldownRemaining = 0;
    return strikes;
  };
  // Two jumps: three strikes, 0.10, 0.30 and 0.50 s after the cast.
  EXPECT_EQ(strikesOf(), (std::vector<std::pair<int, int64_t>>{{2, first}, {6, second}, {10, third}}));
  // The tree's extra jump strikes once more, at 0.70 s.
  actor("m").skillPoints.set("arc_1", 1);
  // The hops are four ticks apart, so the extra one lands on tick 14. The fifth monster stays
  // unhit although the 20 ticks watched leave time for it.
  EXPECT_EQ(strikesOf(), (std::vector<std::pair<int, int64_t>>{{2, first}, {6, second}, {10, third}, {14, fourth}}));
}

TEST_F(SpellHits, AGroundSlamLandsOnTheSixthTickWhereTheCasterThenStands) {
  HeadlessActor& b = mage("brawler");
  b.skillPoints.set("ground_slam", 1);
  const int64_t before = monster(3, 2, 100000), after = monster(11, 2, 100000);
  ASSERT_EQ(reasonOf(apply(cast("m", kGroundSlam))), "");
  // A tile is 16 units wide, so this puts the caster on column 10: away from the first monster and
  // next to the second.
  actor("m").worldX = 10 * 16;
  for (int t = 1; t <= 5; ++t) EXPECT_TRUE(all<EntityDamagedEvent>(step()).empty()) << t;
  const auto d = damageByEntity(step());
  EXPECT_EQ(d.count(before), 0u);
  EXPECT_EQ(d.count(after), 1u);
}

TEST_F(SpellHits, ADepartedCasterCancelsItsPendingImpacts) {
  HeadlessActor& b = mage("brawler");
  b.skillPoints.set("ground_slam", 1);
  monster(3, 2, 100000);
  ASSERT_EQ(reasonOf(apply(cast("m", kGroundSlam))), "");
  w.removeActor("m");
  // Ten steps run well past the sixth, on which the slam would have landed, and not one event of
  // any kind may appear.
  for (int t = 0; t < 10; ++t) EXPECT_TRUE(step().empty());
  EXPECT_TRUE(w.spells.impacts.empty());
}

// A queued impact that throws is reported alone, as a fault of its caster
// under "deferred_spell:<id>": the impacts around it in the same step land.
TEST_F(SpellHits, AFailingQueuedImpactIsReportedAloneAndTheOthersLand) {
  for (const char* id : {"a", "bad", "b"}) caster(id, "iceMage", 2, 2);
  const int64_t ma = monster(4, 2, 100000), mb = monster(5, 2, 100000), mc = monster(6, 2, 100000);
  // The damage rule throws for one attacker only, in the middle of resolving its impact.
  giveUniques().scaleDamageDealt = [](const HeadlessActor& attacker, int64_t d) -> int64_t {
    if (attacker.id == "bad") throw std::runtime_error("broken rule");
    return d;
  };
  // The failing impact is queued between the other two, so a loop that stopped at it would lose
  // the last one.
  const std::pair<const char*, int64_t> queued[] = {{"a", ma}, {"bad", mb}, {"b", mc}};
  for (const auto& [who, target] : queued) {
    CastSpellIntent i = cast(who, kSuddenDeath);
    i.entityId = target;
    // Queued directly, without the checks and payment of a cast; all three fall due in the single
    // tick below.
    w.spells.impacts.queue(i, 0.05);
  }
  std::vector<PlayerSimulationFault> faults;
  const SimEvents out = SpellImpactTick::tick(w, ports, 0.05, &faults);
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_EQ(faults[0].actorId(), "bad");
  EXPECT_EQ(faults[0].operation(), "deferred_spell:" + std::to_string(kSuddenDeath));
  EXPECT_EQ(faults[0].error(), "broken rule");
  const auto d = damageByEntity(out);
  EXPECT_EQ(d.count(ma), 1u);
  EXPECT_EQ(d.count(mb), 0u);
  EXPECT_EQ(d.count(mc), 1u);
  // The failed impact has left the queue as well, so it is not tried again on the next step.
  EXPECT_TRUE(w.spells.impacts.empty());
}

}  // namespace
}  // namespace vorthune::spell_test
