/*
 * Exercises one actor's own combat state, with no world around it: vitals, bag size, status
 * timers, crowd control and the ids of inventory entries. Fresh actors come from a shared factory,
 * so no state passes from one test to the next. Within a test the steps build on each other: a
 * timer is armed by a call or written directly, then ticked, and the return value is checked
 * beside the field. Arm, tick and clear calls answer with a report carrying the actor's id, and
 * ticks that change nothing worth sending answer empty.
 */
#include <gtest/gtest.h>

#include "core/rng.h"
#include "sim/items/item_row.h"
#include "sim/world/headless_actor.h"

using namespace vorthune;

namespace {

// Linear curve that keeps levels easy to work out: 0 experience is level 1, and 900 gives 900 /
// 100 + 1 = 10.
struct TenPerLevel : LevelCurve {
  int64_t levelFor(int64_t xp) const override { return xp / 100 + 1; }
};

// Returned by value, so callers may change it freely. No curve is given, so it starts at level 1,
// and its id is the "a1" expected in the reports below.
HeadlessActor actor() { return HeadlessActor("a1", 100, 32, 48); }

TEST(HeadlessActorTest, StartsWithVitalsStoneAndPosition) {
  TenPerLevel curve;
  HeadlessActorOptions o;
  o.experience = 900;  // level 10 on this curve
  // Passed by address, so the curve is declared before the actor and outlives it.
  o.levelCurve = &curve;
  o.discoveredTeleportStoneIds = {"stone_x", "stone_101_101_107"};
  // With 16 units to a tile and the fraction dropped, 40 gives tile 2 and 17 gives tile 1.
  HeadlessActor a("p", 100, 40, 17, o);
  EXPECT_EQ(a.hp, 100);
  EXPECT_EQ(a.maxHp, 100);
  // Level 10 gives 140 and level 1 gives 50, which fits 50 plus 10 for each level above the first.
  EXPECT_EQ(a.mana, 140);
  EXPECT_EQ(a.maxMana, 140);
  EXPECT_EQ(a.tileX(), 2);
  EXPECT_EQ(a.tileY(), 1);
  EXPECT_EQ(a.name, "Adventurer");
  // The ids come back sorted, not in the order they were given.
  EXPECT_EQ(a.discoveredTeleportStoneIds.values(), (std::vector<std::string>{"stone_101_101_107", "stone_x"}));
  // Without a curve (or with a curve below 1) the actor counts as level 1.
  EXPECT_EQ(actor().mana, 50);
}

// Counting starts at 25 and stops at the first missing tier: 35 with 55 stays at 35 because 45 is
// absent, and 45 alone adds nothing.
TEST(HeadlessActorTest, BagSizeCountsConsecutiveTiers) {
  struct Case {
    std::vector<int> tiers;
    int64_t size;
  } cases[] = {{{}, 25}, {{35, 45}, 45}, {{35, 55}, 35}, {{45}, 25},
               {{35, 45, 55, 65, 75, 85, 95, 105}, 105}};
  for (const auto& c : cases) {
    HeadlessActor a = actor();
    for (int t : c.tiers) a.storyFlags.setTrue("backpack.slots." + std::to_string(t));
    EXPECT_EQ(a.inventorySize(), c.size);
  }
  HeadlessActor a = actor();
  a.storyFlags.setText("backpack.slots.35", "true");  // only the value true counts
  EXPECT_EQ(a.inventorySize(), 25);
}

TEST(HeadlessActorTest, FightStatusArmsTicksAndClears) {
  HeadlessActor a = actor();
  a.fightStatusRemaining = 300;
  // A plain arm does not shorten a longer status, so the 300 seconds stay.
  EXPECT_EQ(a.armFightStatus(), (FightStatusReport{"a1", 300}));
  EXPECT_EQ(a.armFightStatus(true), (FightStatusReport{"a1", 900}));
  a.fightStatusRemaining = 0.03;
  // The step is longer than the 0.03 seconds left. The result stops at zero, and reaching zero is
  // what gets reported.
  EXPECT_EQ(a.tickFightStatus(0.05), (FightStatusReport{"a1", 0}));
  EXPECT_FALSE(a.tickFightStatus(0.05));
  a.armFightStatus();
  EXPECT_FALSE(a.tickFightStatus(0.05));
  // Armed from zero, the plain status lasts 120 seconds, less one 0.05 step.
  EXPECT_DOUBLE_EQ(a.fightStatusRemaining, 119.95);
  EXPECT_EQ(a.clearFightStatus(), (FightStatusReport{"a1", 0}));
  EXPECT_FALSE(a.hasFightStatus());
}

TEST(HeadlessActorTest, CombatStatusReportsOnlyChanges) {
  HeadlessActor a = actor();
  auto first = a.applyCombatStatusStep(true, {1001, 1002}, 0.05);
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, (CombatStatusReport{"a1", 10, true, {1001, 1002}}));
  // Still targeted, only by fewer monsters: a shorter targeter list alone is no reason to report.
  EXPECT_FALSE(a.applyCombatStatusStep(true, {1001}, 0.05));
  auto released = a.applyCombatStatusStep(false, {1001}, 0.05);
  ASSERT_TRUE(released);
  // Once the targeted flag is false the countdown starts at 10 - 0.05 = 9.95, and the id passed in
  // is dropped from the report.
  EXPECT_FALSE(released->monstersTargeting);
  EXPECT_DOUBLE_EQ(released->remainingSeconds, 9.95);
  EXPECT_TRUE(released->targeterEntityIds.empty());
  EXPECT_FALSE(a.applyCombatStatusStep(false, {}, 1));
  auto expired = a.applyCombatStatusStep(false, {}, 20);
  ASSERT_TRUE(expired);
  EXPECT_EQ(expired->remainingSeconds, 0);
  EXPECT_FALSE(a.applyCombatStatusStep(false, {}, 1));

  // Dying while targeted reports once; dead without status reports nothing.
  a.applyCombatStatusStep(true, {7}, 0.05);
  a.hp = 0;
  // Death overrides the arguments: the call still names targeter 7, yet the status ends at once.
  auto died = a.applyCombatStatusStep(true, {7}, 0.05);
  ASSERT_TRUE(died);
  EXPECT_EQ(*died, (CombatStatusReport{"a1", 0, false, {}}));
  EXPECT_FALSE(a.applyCombatStatusStep(true, {7}, 0.05));
}

TEST(HeadlessActorTest, CombatTimerRules) {
  // Protection lasts the stun plus 4 seconds, here 3 + 4. The optional bonus is added too, the sum
  // is capped at 30, and a negative stun counts as 0.
  EXPECT_EQ(StunProtectionAuthority::armRemaining(3), 7);
  EXPECT_EQ(StunProtectionAuthority::armRemaining(30, 5), 30);
  EXPECT_EQ(StunProtectionAuthority::armRemaining(-5), 4);
  // The cap applies after the subtraction: 12 - 0.05 = 11.95, cut to 10.
  EXPECT_EQ(CombatStatusAuthority::tickRemaining(12, 0.05), 10);
  EXPECT_EQ(CombatStatusAuthority::tickRemaining(0, 1), 0);
  EXPECT_EQ(StunProtectionAuthority::tickRemaining(5, -1), 5);  // a negative step subtracts nothing
  // Reduction is capped at 75 percent, so a quarter of the 4 seconds is left.
  EXPECT_EQ(StunResistance::reduceCrowdControlSeconds(4, 90), 1);
}

// The first argument marks a stun from a player. Such a stun is refused while protection runs and
// arms it when it lands (2 + 4 = 6); a monster's stun does neither. A stun that lands also breaks
// the two channelled targets.
TEST(HeadlessActorTest, PvpStunRespectsProtectionMonsterStunDoesNot) {
  HeadlessActor a = actor();
  a.lifeDrainTargetEntityId = 5;
  a.consumeSoulTargetEntityId = 6;
  EXPECT_TRUE(a.applyIncomingStun(true, 2));
  EXPECT_EQ(a.stunnedSeconds, 2);
  EXPECT_EQ(a.stunProtectionRemaining, 6);
  EXPECT_FALSE(a.lifeDrainTargetEntityId);
  EXPECT_FALSE(a.consumeSoulTargetEntityId);
  EXPECT_FALSE(a.applyIncomingStun(true, 3));
  EXPECT_TRUE(a.applyIncomingStun(false, 3));
  EXPECT_EQ(a.stunnedSeconds, 3);
  EXPECT_EQ(a.stunProtectionRemaining, 6);  // not re-armed by a monster

  HeadlessActor b = actor();
  CrowdControlModifiers mods;
  mods.crowdControlReductionPercent = 90;  // counts as 75
  EXPECT_TRUE(b.applyIncomingStun(false, 4, mods));
  EXPECT_EQ(b.stunnedSeconds, 1);
  mods = {};
  mods.skillStunReductionPercent = 50;
  mods.crowdControlReductionPercent = 50;
  HeadlessActor c = actor();
  EXPECT_TRUE(c.applyIncomingStun(false, 4, mods));
  // Two reductions of 50 percent together leave a quarter of the 4 seconds.
  EXPECT_EQ(c.stunnedSeconds, 1);
}

TEST(HeadlessActorTest, FreezeReplacesAndArmsProtection) {
  HeadlessActor a = actor();
  CrowdControlModifiers mods;
  mods.crowdControlReductionPercent = 25;
  mods.stunProtectionBonusSeconds = 1;
  // 3 seconds less 25 percent is 2.25. Protection builds on that reduced time, not the original:
  // 2.25 + 4 + 1 = 7.25.
  EXPECT_DOUBLE_EQ(a.applyIncomingFreeze(3, mods), 2.25);
  EXPECT_DOUBLE_EQ(a.freezeRemainingSeconds, 2.25);
  EXPECT_DOUBLE_EQ(a.stunProtectionRemaining, 7.25);
  EXPECT_EQ(a.applyIncomingFreeze(3), 0);  // protection runs
  mods.stunProtectionBonusSeconds = 100;
  HeadlessActor b = actor();
  b.applyIncomingFreeze(3, mods);
  // 2.25 + 4 + 100 would be 106.25, so the 30 second cap decides.
  EXPECT_EQ(b.stunProtectionRemaining, 30);

  // 6.25 seconds remain, so there is nothing to report until the next tick reaches zero.
  EXPECT_FALSE(a.tickStunProtection(1));
  EXPECT_EQ(a.tickStunProtection(10), (StunProtectionReport{"a1", 0}));
  EXPECT_FALSE(a.tickStunProtection(1));
}

// Duration and factor are merged separately: the longer time and the lower factor win, even when
// they come from different slows.
TEST(HeadlessActorTest, SlowsTakeTheStrongerPartEach) {
  HeadlessActor a = actor();
  a.applySlow(2, 0.5);
  a.applySlow(1, 0.8);
  EXPECT_EQ(a.slowRemaining, 2);
  EXPECT_EQ(a.slowFactor, 0.5);
  a.applySlow(3, 7);  // clamped to 1: no stronger
  EXPECT_EQ(a.slowRemaining, 3);
  EXPECT_EQ(a.slowFactor, 0.5);

  EXPECT_TRUE(a.applyShardIceSlow(0.5));
  // Shortened by hand so that a refresh back to 2 seconds can be seen. The weaker 0.7 is refused;
  // the stronger 0.4 replaces the factor and restarts the time.
  a.iceShardSlowRemaining = 0.5;
  EXPECT_FALSE(a.applyShardIceSlow(0.7));
  EXPECT_TRUE(a.applyShardIceSlow(0.4));
  EXPECT_EQ(a.iceShardSlowRemaining, 2);
  EXPECT_EQ(a.iceShardSlowFactor, 0.4);
}

TEST(HeadlessActorTest, DeadActorRefusesCrowdControl) {
  HeadlessActor a = actor();
  a.hp = 0;
  EXPECT_EQ(a.applySnare(3), 0);
  a.applySlow(3, 0.5);
  EXPECT_EQ(a.slowRemaining, 0);
  EXPECT_FALSE(a.applyShardIceSlow(0.5));
  EXPECT_FALSE(a.applyIncomingStun(false, 3));
  EXPECT_EQ(a.applyIncomingFreeze(3), 0);

  HeadlessActor b = actor();
  EXPECT_EQ(b.applySnare(0), 0);
  EXPECT_EQ(b.applySnare(2), 2);
  // A shorter snare keeps the longer one, and the return value is the time now in force.
  EXPECT_EQ(b.applySnare(1), 2);
  b.freezeRemainingSeconds = b.stunnedSeconds = 1;
  b.stunProtectionRemaining = 3;
  b.clearCrowdControl();
  EXPECT_EQ(b.snareRemaining + b.freezeRemainingSeconds + b.stunnedSeconds, 0);
  // Clearing removes the effects but keeps the protection they earned.
  EXPECT_EQ(b.stunProtectionRemaining, 3);
}

TEST(HeadlessInventoryEntryTest, InstantiateMintsSecureIdsAndCopiesAreIndependent) {
  // Reseeding the shared generator must not repeat ids: they come from the
  // secure source, not from any seeded one.
  Rng::unseeded().reseed(7);
  HeadlessInventoryEntry::Init o;
  o.count = 3;
  auto a = HeadlessInventoryEntry::instantiate(2001, o);
  Rng::unseeded().reseed(7);
  auto b = HeadlessInventoryEntry::instantiate(2001, o);
  ASSERT_TRUE(a.itemInstanceId);
  EXPECT_TRUE(items::ItemInstanceIds::isValid(a.itemInstanceId));
  EXPECT_NE(a.itemInstanceId, b.itemInstanceId);
  EXPECT_EQ(a.count, 3);
  o.itemInstanceId = "itm_kept";
  // An id that is already set is kept; a new one is minted only when none is given.
  EXPECT_EQ(HeadlessInventoryEntry::instantiate(1, o).itemInstanceId, "itm_kept");

  // A copy owns its shard list, so adding to it must leave the source entry empty.
  HeadlessInventoryEntry copy = a;
  copy.appliedShardClassIds.push_back(9);
  EXPECT_TRUE(a.appliedShardClassIds.empty());
}

}  // namespace
