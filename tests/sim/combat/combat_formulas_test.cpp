/*
 * Pins the plain arithmetic of combat with fixed inputs and no world: damage cuts and the mana
 * split, healing, regeneration, and the timers for stuns, logout and fights. The functions hold no
 * state, so the rows are independent of each other, except where a timer's result is passed back
 * in as the next step's input. The expected values fix the rounding, the caps and the results for
 * zero or out-of-range input, so a change to a formula shows up here first.
 */
#include <gtest/gtest.h>

#include "sim/combat/combat_math.h"
#include "sim/combat/combat_timers.h"
#include "sim/combat/heal_math.h"
#include "sim/combat/regen_math.h"

using namespace vorthune;

namespace {

// Only fire is resisted. The physical rows therefore get their resistance solely from the last
// field of the options, and ice gets none.
double resist(DamageElement e) { return e == DamageElement::fire ? 50 : 0; }

TEST(IncomingDamageTest, ArmourPenetrationAndResistanceCut) {
  using combat_math::applyIncomingDamage;
  using combat_math::IncomingOptions;
  // The options are armour, armour penetration in percent, a flat cut, and extra resistance in
  // percent. Penetration of 40 leaves 30 of 50 armour, so 100 becomes 70, and 40 % resistance then
  // leaves 42. The order counts: resistance first would give 60 - 30 = 30. Likewise the flat cut
  // comes before fire resistance, (10 - 4) / 2 = 3, where the reverse would give 1.
  struct Case {
    int64_t damage;
    DamageElement element;
    IncomingOptions o;
    int64_t expected;
  } cases[] = {
      {100, DamageElement::physical, {50, 40, 0, 0}, 70},
      {100, DamageElement::physical, {50, 40, 0, 40}, 42},
      {10, DamageElement::physical, {50, 0, 0, 0}, 0},        // armour above the damage leaves 0
      {100, DamageElement::physical, {50, 150, 0, 0}, 100},   // penetration above 100 ignores armour
      {100, DamageElement::physical, {50, -20, 0, 0}, 50},    // below 0 counts as 0
      {100, DamageElement::physical, {0, 0, 0, 90}, 25},      // resistance caps at 75
      {100, DamageElement::physical, {0, 0, 0, -80}, 150},    // and at -50
      {10, DamageElement::fire, {0, 0, 4, 0}, 3},             // flat 4, then fire 50 %
      {10, DamageElement::ice, {0, 0, 20, 0}, 0},
      {0, DamageElement::physical, {}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(applyIncomingDamage(c.damage, c.element, resist, c.o), c.expected) << c.damage;
}

TEST(IncomingDamageTest, DefenderAndPvpReductions) {
  using combat_math::applyDefenderDamageReduction;
  // Stone skin alone leaves 3 of 10. With a class reduction of 50 % on top 2 remain rather than
  // nothing, so the cuts compound instead of being summed. A reduction above 100 % ends at 0 and
  // doesn't turn into healing.
  EXPECT_EQ(applyDefenderDamageReduction(10, {.stoneSkinActive = true}), 3);
  EXPECT_EQ(applyDefenderDamageReduction(10, {.classDamageReductionPercent = 50, .stoneSkinActive = true}), 2);
  EXPECT_EQ(applyDefenderDamageReduction(100, {.warriorPassiveReductionPercent = 25}), 75);
  EXPECT_EQ(applyDefenderDamageReduction(100, {.classDamageReductionPercent = 150}), 0);
  EXPECT_EQ(applyDefenderDamageReduction(0, {}), 0);
  // A hit of 1 survives the PvP cut as 1, while a hit of 0 isn't raised to 1.
  EXPECT_EQ(combat_math::applyPvpDamageReduction(1), 1);
  EXPECT_EQ(combat_math::applyPvpDamageReduction(3), 2);
  EXPECT_EQ(combat_math::applyPvpDamageReduction(0), 0);
  EXPECT_EQ(combat_math::pvpIncomingDamagePercentForLevel(1500), 67.0);
}

TEST(IncomingDamageTest, ManaSplit) {
  using combat_math::ManaSplit;
  // The arguments are the damage, the share meant for mana, and the mana at hand. The result holds
  // the damage left for health, the part of the share not used, and the mana spent. For 10 damage
  // with a share of 4, health takes 6 and mana 4; with no mana, health takes all 10 and the share
  // of 4 is still unused.
  EXPECT_EQ(combat_math::splitIncomingDamageToMana(10, 4, 100), (ManaSplit{6, 0, 4}));
  EXPECT_EQ(combat_math::splitIncomingDamageToMana(10, 4, 0), (ManaSplit{10, 4, 0}));
  EXPECT_EQ(combat_math::splitIncomingDamageToMana(0, 4, 100), (ManaSplit{0, 4, 0}));
  EXPECT_EQ(combat_math::splitIncomingDamageToMana(50, 30, 100), (ManaSplit{20, 0, 30}));
  // The flag lifts the percentage to at least 100 and lets it go beyond, so 130 stays. Without the
  // flag it is held between 0 and 100.
  EXPECT_EQ(combat_math::incomingDamageManaSplitPercent(true, 30), 100);
  EXPECT_EQ(combat_math::incomingDamageManaSplitPercent(true, 130), 130);
  EXPECT_EQ(combat_math::incomingDamageManaSplitPercent(false, 130), 100);
  EXPECT_EQ(combat_math::incomingDamageManaSplitPercent(false, -5), 0);
  // Distance is counted in whole tiles and the longer axis wins: 63 units are tile 3 and 32 units
  // are tile 2, so the answer is 3.
  EXPECT_EQ(combat_math::chebTiles(0, 0, 3 * 16 + 15, 2 * 16), 3);
}

TEST(HealMathTest, DenyDeathOverhealAndEarth) {
  using heal_math::DenyDeathAbsorb;
  // The result is the health left, the health really lost, and whether a death was denied. At 40
  // health a hit of 60 takes 39 and leaves 1. The flag stays false when the hit wouldn't have
  // killed, as with 20 against 50. Without the effect, a hit of 25 on 10 health counts as just 10
  // lost.
  EXPECT_EQ(heal_math::absorbDenyDeathHit(true, 1, 5), (DenyDeathAbsorb{1, 0, true}));
  EXPECT_EQ(heal_math::absorbDenyDeathHit(true, 40, 60), (DenyDeathAbsorb{1, 39, true}));
  EXPECT_EQ(heal_math::absorbDenyDeathHit(true, 10, 0), (DenyDeathAbsorb{10, 0, false}));
  EXPECT_EQ(heal_math::absorbDenyDeathHit(false, 10, 25), (DenyDeathAbsorb{0, 10, false}));
  EXPECT_EQ(heal_math::absorbDenyDeathHit(true, 50, 20), (DenyDeathAbsorb{30, 20, false}));
  EXPECT_EQ(heal_math::grantedOverhealShield(0, 500, 300), 300);
  // The new shield adds to the old one up to the cap: 30 + 10 is 40, held to 35.
  EXPECT_EQ(heal_math::grantedOverhealShield(30, 10, 35), 35);
  EXPECT_EQ(heal_math::overhealShieldFraction(100, 0), 0);
  // The shield is measured against the first argument, so 150 over 100 would be 1.5 and is capped
  // at 1.
  EXPECT_EQ(heal_math::overhealShieldFraction(100, 150), 1);
  // Earth proficiency 10 raises a heal by 25 %, as it does earth damage.
  EXPECT_EQ(heal_math::earthScaledHealAmount(100, 10), 125);
  EXPECT_EQ(heal_math::earthScaledHealAmount(0, 10), 0);
  EXPECT_EQ(heal_math::friendHealingPower(0, std::nullopt, 10), 30);
  EXPECT_EQ(heal_math::breathOfForestTickHeal(0, 5, 2, std::nullopt, 3, 10), 35);
  EXPECT_EQ(heal_math::potionRestoreLabel(50, 0, "HP"), "+50 HP");
  EXPECT_EQ(heal_math::potionRestoreLabel(50, 10, "HP"), "+50 HP +10% max");
  EXPECT_EQ(heal_math::scaleIncomingHealForClassIds(40, 50, std::nullopt, 100, {}), 40);
  EXPECT_EQ(heal_math::scaleIncomingHealForClassIds(0, 50, std::nullopt, 100, {}), 0);
}

TEST(RegenMathTest, BillsAndFormats) {
  using regen_math::PeriodicManaBill;
  // The clock holds 0.6 s and gains 0.5 s, which passes the 1 s interval once: 5 of 12 mana is
  // paid and 0.1 s carries over to the next call.
  EXPECT_EQ(regen_math::billPeriodicMana(5, 12, 0.6, 0.5, 1.0).mana, 7);
  const auto once = regen_math::billPeriodicMana(5, 12, 0.6, 0.5, 1.0);
  EXPECT_NEAR(once.leftoverSeconds, 0.1, 1e-9);
  EXPECT_EQ(once.manaSpent, 5);
  EXPECT_FALSE(once.ranOut);
  // When the mana can't cover the cost, nothing is taken, the clock restarts at 0 and ranOut is
  // set. A cost or an interval of zero is not billed at all, so the clock keeps its 0.6 s.
  EXPECT_EQ(regen_math::billPeriodicMana(5, 3, 0.6, 0.5, 1.0), (PeriodicManaBill{0.0, 3, 0, true}));
  EXPECT_EQ(regen_math::billPeriodicMana(0, 3, 0.6, 0.5, 1.0), (PeriodicManaBill{0.6, 3, 0, false}));
  EXPECT_EQ(regen_math::billPeriodicMana(5, 3, 0.6, 0.5, 0), (PeriodicManaBill{0.6, 3, 0, false}));
  // Small values keep up to four decimals and larger ones fewer, with trailing zeros dropped:
  // 0.0625 is shown in full, while 12.04 becomes "12".
  for (auto [v, text] : std::vector<std::pair<double, std::string>>{
           {3.0, "3"}, {0.0625, "0.0625"}, {2.5, "2.5"}, {0.1, "0.1"}, {0.33333, "0.3333"}, {12.04, "12"}}) {
    EXPECT_EQ(regen_math::formatRegenAmount(v), text) << v;
  }
  EXPECT_EQ(regen_math::regenGainFromMaxPercent(250), 5);
  EXPECT_EQ(regen_math::regenGainFromMaxPercent(0), 0);
  EXPECT_EQ(regen_math::manaDrainFromMaxPercent(200, 2.5), 5);
  EXPECT_DOUBLE_EQ(regen_math::ringRegenGainPerSecondExact(100, 2, 1, 10), 12 * 0.25 / 4);
  // A negative second argument gives no regeneration rather than a drain.
  EXPECT_EQ(regen_math::effectiveRegenPerTick(8, -1), 0);
}

TEST(CombatTimersTest, CountdownsAndTexts) {
  using CS = CombatStatusAuthority;
  using FS = FightStatusAuthority;
  EXPECT_EQ(tickDeathRevivalRemaining(60, 61), 0);
  EXPECT_EQ(tickDeathRevivalRemaining(0, 1), 0);
  EXPECT_EQ(tickDeathRevivalRemaining(10, 0.5), 9.5);
  // Resistance stops at 75 %, so even 90 leaves a quarter of the stun: 4 s becomes 1 s.
  EXPECT_EQ(StunResistance::combinedPercent(50, 50), 75);
  EXPECT_EQ(StunResistance::combinedPercent(0, 90), 75);
  EXPECT_EQ(StunResistance::reduceSeconds(4, 50, 50), 1);
  EXPECT_EQ(CS::logoutRejectedMessage(false, 0.0), "Cannot log out yet. Wait a moment after monsters stop targeting you.");
  // The wait is rounded up, so any fraction of a second reads as 1s and 4.2 as 5s. Exactly 0 has
  // no number to show and gets the "a moment" wording.
  EXPECT_EQ(CS::logoutRejectedMessage(false, 0.01), "Cannot log out yet. Wait 1s after monsters stop targeting you.");
  EXPECT_EQ(CS::logoutRejectedMessage(false, 4.2), "Cannot log out yet. Wait 5s after monsters stop targeting you.");
  EXPECT_TRUE(CS::isLogoutRejectedMessage(CS::logoutRejectedMessage(true, 0)));
  EXPECT_TRUE(CS::isLogoutRejectedMessage(CS::logoutRejectedMessage(false, 3)));
  EXPECT_FALSE(CS::isLogoutRejectedMessage("Cannot log out while fight status is active."));
  // The fight timer has two full lengths: 450 is half of 900, and 60 is half of 120. The combat
  // timer below has one, with 5 as half of 10.
  EXPECT_EQ(FS::cooldownProgress(450), 0.5);
  EXPECT_EQ(FS::cooldownProgress(60), 0.5);
  EXPECT_EQ(CS::cooldownProgress(5), 0.5);
  // This row meets all the conditions: a second id that matches the first, an age of 0, and a
  // different last id. Each row after it breaks exactly one of them.
  EXPECT_TRUE(FS::shouldRefreshFor("me", std::string("me"), 0, "you"));
  EXPECT_FALSE(FS::shouldRefreshFor("me", std::string("me"), 1001, "you"));
  EXPECT_FALSE(FS::shouldRefreshFor("me", std::string("me"), 0, "me"));
  EXPECT_FALSE(FS::shouldRefreshFor("me", std::nullopt, 0, "you"));
}

TEST(CombatTimersTest, CombatStatusStepsReportOnlyChanges) {
  const auto stepCombatStatus = &CombatStatusAuthority::step;
  // The second flag is the state before the step and the third the state now. Each step feeds on
  // the remaining time of the one before, so their order can't be changed. While the third flag
  // holds, the timer stays at 10; once it drops, the first step leaves 9.95 and reports the
  // change. Plain counting down is silent until the timer reaches 0.
  auto s = stepCombatStatus(true, false, true, 0.05, 0);
  EXPECT_TRUE(s.changed);
  s = stepCombatStatus(true, true, true, 0.05, s.remainingSeconds);
  EXPECT_FALSE(s.changed);
  s = stepCombatStatus(true, true, false, 0.05, s.remainingSeconds);
  EXPECT_TRUE(s.changed);
  EXPECT_DOUBLE_EQ(s.remainingSeconds, 9.95);
  s = stepCombatStatus(true, false, false, 0.05, s.remainingSeconds);
  EXPECT_FALSE(s.changed);
  s = stepCombatStatus(true, false, false, 10, s.remainingSeconds);
  EXPECT_TRUE(s.changed);
  EXPECT_EQ(s.remainingSeconds, 0);
  // With the first argument false, a running status ends at once and is reported, but one that was
  // already clear stays silent.
  EXPECT_TRUE(stepCombatStatus(false, true, true, 0.05, 10).changed);
  EXPECT_FALSE(stepCombatStatus(false, false, false, 0.05, 0).changed);
}

TEST(CombatTimersTest, StairIntoNonPvpZone) {
  // Column 5 is the protected zone. Either of the two positions lying in it is enough: (5, 2)
  // counts although the other is (4, 1). The leading flag overrides both, and an unset position is
  // simply passed over.
  auto nonPvp = [](int64_t, int64_t x, int64_t) { return x == 5; };
  EXPECT_FALSE(FightStatusAuthority::stairEntersNonPvpZone(nonPvp, true, 5, 1, 100, 5, 1));
  EXPECT_TRUE(FightStatusAuthority::stairEntersNonPvpZone(nonPvp, false, std::nullopt, std::nullopt, 100, 5, 1));
  EXPECT_TRUE(FightStatusAuthority::stairEntersNonPvpZone(nonPvp, false, 5, 2, 100, 4, 1));
  EXPECT_FALSE(FightStatusAuthority::stairEntersNonPvpZone(nonPvp, false, 4, 1, 100, 4, 1));
}

}  // namespace
