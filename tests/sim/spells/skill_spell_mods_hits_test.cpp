// What the tree changes about single hits, read from real class trees.
#include <gtest/gtest.h>

#include "core/rng.h"
#include "core/numbers.h"
#include "sim/combat/combat_authority.h"
#include "sim/combat/combat_hit_chain.h"
#include "sim/combat/combat_math.h"
#include "sim/spells/skill_spell_mods.h"
#include "sim/world/headless_actor.h"

namespace vorthune {
namespace skill_spell_mods_hits_test {

// Checks the numbers that tree nodes feed into a single hit: bonus damage, cooldown cuts, crits,
// penetration, PvP resistance, streaks, bounces and crowd control, and how two weapons share a
// swing. A test builds a bare actor from a class id and its skill points and calls the rule
// directly, with no world and no time step. The random source and the mage's streak count carry
// over from call to call, so crit tests seed their own source and the streak calls depend on their
// order.
HeadlessActor ssmActor(const char* classId, SkillPointMap points) {
  HeadlessActor a("p", 100, 32, 32);
  a.hunterClassId = classId;
  a.skillPoints = std::move(points);
  a.hp = a.maxHp = 100;
  return a;
}

// A seed whose first draw is below `below` (or at least `atLeast`).
uint64_t seedWithFirstDraw(bool wantBelow, double threshold) {
  // The search has no upper bound: a threshold that no draw can meet would keep it running
  // forever.
  for (uint64_t seed = 1;; ++seed) {
    // A new source for each seed, just as the tests make one, so the draw judged here is the first
    // one the rule will get.
    Rng r(seed);
    const double d = r.nextDouble();
    if (wantBelow ? d < threshold : d >= threshold) return seed;
  }
}

TEST(SkillSpellModsHits, ExecuteStartsStrictlyBelowThirtyPercent) {
  const HeadlessActor reaper = ssmActor("deathMage", {{"soul_harvest_1", 1}});  // +20 %
  Rng rng(1);
  // The two numbers after the second flag are the victim's health and maximum. 30 of 100 is
  // exactly the limit and adds nothing; 29 of 100 is under it and gives 100 x 1.2 = 120.
  EXPECT_EQ(SkillSpellMods::hitBonuses(reaper, false, 100, rng, false, 30, 100), 100);
  EXPECT_EQ(SkillSpellMods::hitBonuses(reaper, false, 100, rng, false, 29, 100), 120);
  EXPECT_EQ(SkillSpellMods::hitBonuses(reaper, false, 100, rng, false, 0, 0), 100);  // no max hp
  // The victim is at 1 %, well inside the range, but the bonus multiplies the hit, so no damage
  // stays no damage.
  EXPECT_EQ(SkillSpellMods::hitBonuses(reaper, false, 0, rng, false, 1, 100), 0);
}

TEST(SkillSpellModsHits, TreeCooldownCutsStopAtOneSecondOrTheBase) {
  // Quick Strike I and II: 4 s off Lightning; Quickened Kindred: Friend Healing 50 % faster.
  const HeadlessActor storm = ssmActor("energyMage", {{"quick_strike_1", 1}, {"quick_strike_2", 1}});
  const HeadlessActor grove = ssmActor("natureMage", {{"quickened_kindred", 1}});
  // A cut cooldown stops at one second, or at the base if that is already shorter. Lightning at
  // 4.5 s would fall to 0.5 and is held at 1, while a base of 0.5 stays 0.5. Halving 1.5 gives
  // 0.75, again held at 1. The rows that keep 10 show that a node leaves other spells alone.
  struct Case {
    const HeadlessActor* actor;
    int64_t spellId;
    double base, expected;
  } const cases[] = {
      {&storm, 9009, 10, 6},  {&storm, 9009, 4.5, 1}, {&storm, 9009, 0.5, 0.5}, {&storm, 9009, 0, 0},
      {&storm, 9002, 10, 10}, {&grove, 9034, 10, 5},  {&grove, 9034, 1.5, 1},   {&grove, 9034, 0.8, 0.8},
      {&grove, 9009, 10, 10},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(SkillSpellMods::cooldownSeconds(c.spellId, *c.actor->skills(), c.base), c.expected)
        << c.actor->hunterClassId.value_or("") << " " << c.spellId << " " << c.base;
  }
}

TEST(SkillSpellModsHits, OnlyBasicHitsCritAndABareCritIsHalfAgainAsMuch) {
  const HeadlessActor archer = ssmActor("archer", {{"keen_eye_1", 1}});  // 5 % crit chance
  // The search uses the node's 5 % as its threshold, so the first draw of one seed must crit and
  // that of the other must not.
  const uint64_t lucky = seedWithFirstDraw(true, 0.05);
  const uint64_t unlucky = seedWithFirstDraw(false, 0.05);
  int crits = 0;
  auto onCrit = [&crits]() { ++crits; };
  {
    Rng rng(lucky);
    EXPECT_EQ(SkillSpellMods::hitBonuses(archer, true, 100, rng, false, 100, 100, onCrit), 150);
    EXPECT_EQ(crits, 1);
  }
  {
    // The same lucky seed again from its start: the missing crit comes from the hit not being
    // basic, not from the draw.
    Rng rng(lucky);
    EXPECT_EQ(SkillSpellMods::hitBonuses(archer, false, 100, rng, false, 100, 100, onCrit), 100);
    EXPECT_EQ(crits, 1);
  }
  {
    Rng rng(unlucky);
    EXPECT_EQ(SkillSpellMods::hitBonuses(archer, true, 100, rng, false, 100, 100, onCrit), 100);
    EXPECT_EQ(crits, 1);
  }
  // Without the node nothing is drawn: the source is untouched.
  const HeadlessActor plain = ssmActor("archer", {});
  // The second source is the control and is never handed to the rule. Equal next draws prove that
  // the first did not advance; a needless draw would shift every later roll taken from the same
  // source.
  Rng a(7), b(7);
  EXPECT_EQ(SkillSpellMods::hitBonuses(plain, true, 100, a, false, 100, 100), 100);
  EXPECT_EQ(a.nextDouble(), b.nextDouble());
}

TEST(SkillSpellModsHits, PenetrationAndPvpNumbers) {
  const HeadlessActor archer = ssmActor("archer", {{"piercing_shot_1", 1}});  // +10 penetration
  // The tree's value is rounded to a whole percent before it joins the sheet's integer.
  const int64_t tree = roundHalfAway(archer.skills()->value(SkillStat::armorPenetrationPercent));
  CombatSheetSnapshot sheet;
  sheet.armorPenetration = 95;
  // 95 + 10 would be 105, so the sum is capped at 100.
  EXPECT_EQ(combat_hits::penetrationOf(sheet, tree), 100);
  sheet.armorPenetration = 40;
  EXPECT_EQ(combat_hits::penetrationOf(sheet, tree), 50);
  EXPECT_EQ(combat_hits::penetrationOf(sheet, 0), 40);

  // Grim Resolve: 5 % PvP resistance a node.
  const HeadlessActor tough =
      ssmActor("deathMage", {{"grim_resolve_1", 1}, {"grim_resolve_2", 1}, {"grim_resolve_3", 1}});
  const HeadlessActor plain = ssmActor("deathMage", {});
  // Three nodes add up to 15 %, so 100 becomes 85.
  EXPECT_EQ(SkillSpellMods::pvpDamage(&plain, 100, false, &tough), 85);
  // The cut leaves 0.85 of a point, and the hit still deals 1.
  EXPECT_EQ(SkillSpellMods::pvpDamage(&plain, 1, false, &tough), 1);
  EXPECT_EQ(SkillSpellMods::pvpDamage(&plain, 100, true, &plain), 100);
  // A null attacker is accepted, and a hit of 0 is not lifted to 1.
  EXPECT_EQ(SkillSpellMods::pvpDamage(nullptr, 0, false, &tough), 0);
}

TEST(SkillSpellModsHits, FiveMissilesInARowOnOneTargetFireTheStreak) {
  HeadlessActor mage = ssmActor("energyMage", {{"overload", 1}});
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(SkillSpellMods::recordMagicMissileHit(mage, "monster:1"));
  // A hit elsewhere restarts the count for that target.
  EXPECT_FALSE(SkillSpellMods::recordMagicMissileHit(mage, "monster:2"));
  // The hit that switched targets already counts as the first, so these three make four and the
  // next one is the fifth.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(SkillSpellMods::recordMagicMissileHit(mage, "monster:2"));
  EXPECT_TRUE(SkillSpellMods::recordMagicMissileHit(mage, "monster:2"));
  EXPECT_FALSE(SkillSpellMods::recordMagicMissileHit(mage, "monster:2"));  // the count starts again
  // Without the keystone nothing counts.
  HeadlessActor plain = ssmActor("energyMage", {});
  // Six hits, one more than a streak needs, so a count kept by mistake would fire here.
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(SkillSpellMods::recordMagicMissileHit(plain, "monster:1"));
  EXPECT_EQ(plain.missileStreak, 0);
}

TEST(SkillSpellModsHits, BouncesAndSplitsWithoutTheirNodes) {
  const HeadlessActor plain = ssmActor("iceMage", {});
  // Without a node the target count is one, not zero; the bounce's share of the damage is what
  // drops to 0.
  EXPECT_EQ(SkillSpellMods::ricochetTargets(9015, plain), 1);
  EXPECT_EQ(SkillSpellMods::ricochetTargets(9002, plain), 1);
  EXPECT_DOUBLE_EQ(SkillSpellMods::ricochetPercent(std::nullopt, plain), 0);
  EXPECT_DOUBLE_EQ(SkillSpellMods::ricochetPercent(9015, plain), 0);
  EXPECT_EQ(SkillSpellMods::bowSplit(plain).second, 0);
}

TEST(SkillSpellModsHits, TreeSpellsTakeTheirCrowdControlOnlyFromTheTree) {
  const HeadlessActor plain = ssmActor("stalker", {});
  // Shuriken Throw slows by half for 2 s with no node, even with no caster.
  for (const HeadlessActor* caster : {&plain, static_cast<const HeadlessActor*>(nullptr)}) {
    const auto cc = SkillSpellMods::crowdControlFor(9046, caster);
    ASSERT_TRUE(cc);
    EXPECT_EQ(cc->kind, "slow");
    EXPECT_DOUBLE_EQ(cc->seconds, 2);
    EXPECT_DOUBLE_EQ(cc->slowFactor, 0.5);
  }
  // Rock Throw belongs to the tree and never crowd-controls; without their
  // nodes the other tree spells give nothing either.
  EXPECT_TRUE(SkillSpellMods::crowdControlIsFromSkills(9013));
  // Belonging to the tree and having an effect are separate answers: this spell gives yes to the
  // first and nothing for the second.
  EXPECT_FALSE(SkillSpellMods::crowdControlFor(9013, &plain));
  EXPECT_FALSE(SkillSpellMods::crowdControlFor(9015, &plain));
  EXPECT_FALSE(SkillSpellMods::crowdControlIsFromSkills(9014));
  EXPECT_FALSE(SkillSpellMods::enemyPushCrowdControl(plain));
  EXPECT_DOUBLE_EQ(SkillSpellMods::snareSecondsFor(9072, nullptr), 0);

  // Static Jolt: a stun chance on Heavy Magic Missile.
  const HeadlessActor jolt = ssmActor("energyMage", {{"static_jolt_2", 1}});
  // No random source is passed in, so the result only describes the stun and carries its 10 %
  // chance; the roll is not made here.
  const auto stun = SkillSpellMods::crowdControlFor(9002, &jolt);
  ASSERT_TRUE(stun);
  EXPECT_EQ(stun->kind, "stun");
  EXPECT_DOUBLE_EQ(stun->seconds, 1);
  EXPECT_DOUBLE_EQ(stun->chancePercent, 10);
}

TEST(DualWieldBursts, OnlyTwoOneHandedMeleeWeaponsSplitTheSwing) {
  const auto both = combat_math::dualWieldMeleeBursts(10, 40, true, 5, 15, true, 3);
  ASSERT_TRUE(both);
  // The extra 3 goes onto the 40 alone, making 43, while 15, 10 and 5 pass through unchanged. The
  // outer parentheses are needed because braces do not shield commas from the macro.
  EXPECT_EQ(*both, (combat_math::DualWieldMeleeBursts{43, 15, 10, 5}));
  // Each hand's flag is turned off in its own call, and either one is enough to prevent the split.
  EXPECT_FALSE(combat_math::dualWieldMeleeBursts(10, 40, true, 5, 15, false, 3));
  EXPECT_FALSE(combat_math::dualWieldMeleeBursts(10, 40, false, 5, 15, true, 3));
}

}  // namespace skill_spell_mods_hits_test
}  // namespace vorthune
