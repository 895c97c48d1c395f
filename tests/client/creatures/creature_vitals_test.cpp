// Creature vitals: incoming damage, statuses, bleeding and death.
#include <gtest/gtest.h>

#include "creature_fixture.h"

using namespace vorthune;
using namespace vorthune::creature_test;

namespace {

// Counts the calls instead of setting a flag, so a death announced twice would show as 2.
struct DeathRecorder : CreatureDeathListener {
  int64_t deaths = 0;
  void died(Creature&) override { ++deaths; }
};

TEST(CreatureDamage, IncomingDamageTable) {
  struct Case {
    int64_t amount;
    DamageElement element;
    // Penetration cuts the armour by its percentage before the armour is taken off. In the first
    // row 20 armour at 50 leaves 10, 100 becomes 90, and a defence of 75 percent lets 22.5
    // through.
    int64_t armor, penetration;
    // A taken percent of -90 would turn a hit of 5 into 0.5, which is dealt as 1. The row with
    // amount 0 shows that this minimum is for real hits: nothing stays nothing.
    double physicalDefence, takenPercent;
    int64_t expected;
  } cases[] = {
      {100, DamageElement::physical, 20, 50, 80, 0, 23},  // defence held to 75, 22.5 rounds up
      {5, DamageElement::physical, 0, 0, 0, -90, 1},      // a cut never below 1
      {10, DamageElement::fire, 50, 0, 0, 0, 10},         // armour is physical only
      {0, DamageElement::physical, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    CreatureFloor f;
    struct Taker : Creature {
      using Creature::Creature;
      double taken = 0;
      double damageTakenPercent() const override { return taken; }
    };
    Creature::Options o;
    o.armor = c.armor;
    o.physicalDefensePercent = c.physicalDefence;
    // With 500 hit points no case comes near a kill, so the limit to the hit points left never
    // changes an expected value.
    auto t = std::make_shared<Taker>("T", 500, f.creatures.get(), 1, f.world.get(), 32, 1, 1, o);
    t->taken = c.takenPercent;
    EXPECT_EQ(t->receiveDamage(c.amount, nullptr, c.element, c.penetration), c.expected) << c.amount;
  }
}

TEST(CreatureDamage, ALethalHitShowsWhatWasLeftAndDies) {
  CreatureFloor f;
  auto attacker = makeMonster(*f.creatures, f.world.get(), 2, 2);
  auto c = makeMonster(*f.creatures, f.world.get(), 1, 1, 30);
  f.creatures->addCreature(c);
  DeathRecorder rec;
  c->addDeathListener(&rec);
  // The return value is the damage really taken: a hit of 50 on 30 hit points counts as 30.
  EXPECT_EQ(c->receiveDamage(50, attacker.get(), DamageElement::physical), 30);
  EXPECT_TRUE(c->dead());
  EXPECT_EQ(rec.deaths, 1);
  // Death takes the monster out of the manager. The test's own pointer keeps the object alive for
  // the checks that follow.
  EXPECT_FALSE(f.creatures->contains(*c));
  // The number moved to a detached display at the monster's last place.
  ASSERT_EQ(f.creatures->detachedDamageHuds().size(), 1u);
  EXPECT_EQ(f.creatures->detachedDamageHuds()[0].numbers.at(0).amount(), 30);
  EXPECT_EQ(c->receiveDamage(5, nullptr, DamageElement::physical), 0);  // dead takes nothing
}

TEST(CreatureStatus, SlowScalesTheWalkAndEnds) {
  CreatureFloor f;
  auto c = makeMonster(*f.creatures, f.world.get(), 1, 1);
  c->naturalSpeed = 40;
  c->refreshSpeedFromStatus();
  // For 1 s the speed is multiplied by 0.85, so 40 becomes 34. After 0.6 s there are 0.4 s left,
  // and the next 0.5 s goes past the end.
  c->applySlow(1.0, 0.85);
  EXPECT_DOUBLE_EQ(c->walkSpeed, 34);
  c->tickStatusEffects(0.6);
  EXPECT_DOUBLE_EQ(c->walkSpeed, 34);
  c->tickStatusEffects(0.5);
  EXPECT_DOUBLE_EQ(c->walkSpeed, 40);
  c->applySlow(5, 0.5);
  // Clearing restores the natural speed at once, without waiting for a tick.
  c->clearCrowdControl();
  EXPECT_DOUBLE_EQ(c->walkSpeed, 40);
}

TEST(CreatureStatus, ZeroFreezeStopsALocalWalkButShowsNothing) {
  CreatureFloor f;
  auto c = makeMonster(*f.creatures, f.world.get(), 1, 1);  // no submitter: locally driven
  c->moveTo(2, 1);
  // A freeze of 0 s still empties the walk queue, although the creature does not count as frozen
  // and gets no tint. The stun of 0 s below leaves a newly queued step alone.
  c->applyFreeze(0);
  EXPECT_FALSE(c->isFrozen());
  EXPECT_FALSE(c->paint.colorFilter.has_value());
  EXPECT_TRUE(c->moveQueue.isEmpty());
  // A stun of 0 s does nothing at all.
  c->moveTo(2, 1);
  c->applyStun(0);
  EXPECT_FALSE(c->moveQueue.isEmpty());
  // A confusion stun shows no tint; a stun does.
  c->applyConfusionStun(2);
  EXPECT_FALSE(c->paint.colorFilter.has_value());
  c->applyStun(2);
  EXPECT_TRUE(c->paint.colorFilter.has_value());
  c->clearStun();
  EXPECT_FALSE(c->paint.colorFilter.has_value());
}

TEST(CreatureStatus, MonstersFollowingTheSimulationKeepMovingUnderStun) {
  CreatureFloor f;
  f.recordIntents();
  auto c = makeMonster(*f.creatures, f.world.get(), 1, 1);
  AuthoritativeMotionSample s;
  // The sample runs from tile (1, 1) to (2, 1), given in pixels at 16 to a tile.
  s.sequence = 1;
  s.fromX = 16;
  s.fromY = 16;
  s.toX = 32;
  s.toY = 16;
  s.speed = 40;
  c->applyAuthoritativeMotionSample(s);
  c->applyStun(3);
  c->applySnare(3);
  // Stun and snare must not drop the motion buffer, because samples and not the local queue move
  // this monster.
  EXPECT_TRUE(c->hasMotionBuffer());
}

TEST(CreatureStatus, BleedingLastsAtMostFiveTicks) {
  CreatureFloor f;
  auto c = makeMonster(*f.creatures, f.world.get(), 1, 1);
  c->applyBleeding(nullptr, 30);
  for (int i = 0; i < 11; ++i) c->tickStatusEffects(1);
  EXPECT_EQ(c->bleedingSeconds(), 0);  // ended after 10 s
  c->applyBleeding(nullptr, 30);
  for (int i = 0; i < 6; ++i) c->tickStatusEffects(1);
  // Bleeding ticks once every 2 s, so 6 s make 3 ticks and the fifth and last falls at 10 s.
  EXPECT_EQ(c->bleedingTicks(), 3);
  c->applyBleeding(nullptr, 30);  // re-applied: five more
  for (int i = 0; i < 9; ++i) c->tickStatusEffects(1);
  EXPECT_GT(c->bleedingSeconds(), 0);
  // The count starts again from zero: 9 s after the second application give 4 ticks, with one
  // still to come.
  EXPECT_EQ(c->bleedingTicks(), 4);
}

TEST(CreatureElements, NamesAreExactAndCaseMatters) {
  // A name that does not match exactly falls back to physical instead of failing.
  EXPECT_EQ(damage_element::fromName("Fire"), DamageElement::physical);
  EXPECT_EQ(damage_element::fromName("fire"), DamageElement::fire);
}

TEST(CreatureHp, BarColoursAndRatio) {
  // A maximum of 0 answers 0 instead of dividing by it. The other two cases hold the ratio between
  // 0 and 1.
  EXPECT_EQ(combatHpHudRatio(5, 0), 0);
  EXPECT_EQ(combatHpHudRatio(-5, 10), 0);
  EXPECT_EQ(combatHpHudRatio(50, 10), 1);
  EXPECT_EQ(interpolateHpColor(1.0).value, 0xFF32FF00u);  // blue stays 0
  EXPECT_EQ(interpolateHpColor(0.0).value, 0xFF000000u);
}

}  // namespace
