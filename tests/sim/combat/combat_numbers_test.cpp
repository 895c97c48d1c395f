/*
 * Pins the damage a hit starts with and the cuts it meets, again without a world. Sheets are built
 * by hand and go through the outgoing formulas, while mitigation is checked on plain numbers. The
 * functions ending in "At" take the roll as an argument and give exact results; those that draw
 * from the generator are checked by range. Swing timing, reach and a few timer rules close the
 * set.
 */
#include <gtest/gtest.h>

#include "sim/combat/combat_authority.h"
#include "sim/combat/combat_math.h"
#include "sim/combat/combat_timers.h"
#include "core/rng.h"

using namespace vorthune;
namespace cm = vorthune::combat_math;

namespace {

// The whole damage comes from the weapon here, so both damage fields get the same value;
// physicalPoints adds the percentage bonus on top.
CombatSheetSnapshot sheet(int64_t level, int64_t weapon, int64_t physicalPoints = 0) {
  CombatSheetSnapshot s;
  s.actorId = "a";
  s.level = level;
  s.totalDamage = weapon;
  s.equippedWeaponDamage = weapon;
  s.physicalDamageRating = physicalPoints;
  return s;
}

TEST(OutgoingDamageTest, LevelledWeaponDamage) {
  // Bare hands still deal 5 at level 1. The level factor starts at 0.2 and stops growing at 1.0,
  // so levels 600 and 2000 are equal.
  EXPECT_EQ(cm::autoAttackOutgoingTotalFromSheet(0, 1, 0), 5);
  EXPECT_DOUBLE_EQ(cm::levelDamageFactor(1), 0.2);
  EXPECT_DOUBLE_EQ(cm::levelDamageFactor(600), 1.0);
  EXPECT_DOUBLE_EQ(cm::levelDamageFactor(2000), 1.0);
  EXPECT_EQ(cm::scaleEquippedWeaponForAutoAttack(10), 7);
  EXPECT_EQ(cm::autoAttackOutgoingTotalFromSheet(10, 1, 0), 9);
  EXPECT_EQ(cm::autoAttackOutgoingTotalFromSheet(20, 10, 0), 17);
  EXPECT_EQ(cm::runeDamageRange(100, 5, 2, 0.795, 0.405), (cm::RuneRange{102, 124}));
  EXPECT_EQ(cm::spellLevelBonus(100), 130);
  // The bow's bonus is the spell bonus plus the extra bow damage checked next: 130 + 7 = 137.
  EXPECT_EQ(cm::bowSpellLevelBonus(100), 137);
  EXPECT_EQ(cm::bowRangedExtraLevelDamage(100), 7);
  EXPECT_DOUBLE_EQ(cm::iceArrowProficiencyPercentPerPoint(78), 1.25);
  EXPECT_DOUBLE_EQ(cm::iceArrowProficiencyPercentPerPoint(200), 2.5);
}

TEST(OutgoingDamageTest, TheLevelTenSwordsmanAndTheSwingHalves) {
  Rng rng(1);
  // 17 from the weapon, +10 % for four physical points, then a middle roll.
  EXPECT_EQ(CombatAuthority::computeOutgoing("melee", DamageElement::physical, sheet(10, 20, 4), std::nullopt,
                                             std::string("swordsman"), rng, nullptr),
            19);
  EXPECT_EQ(cm::rollMeleeDamageAt(19, 0.5), 10);
  // A weapon roll spans 40 % to just under 160 %. For 10 that is 4 up to 15, as a roll stays below
  // 1 and 16 is never reached.
  EXPECT_EQ(cm::rollWeaponDamageAt(10, 0.0), 4);
  EXPECT_EQ(cm::rollWeaponDamageAt(10, 0.999999), 15);
  // Weapon 4 at level 1 gives 7: the left half takes 4, the right 3.
  struct Case {
    const char* kind;
    int64_t damage;
  } cases[] = {{"melee_left", 4}, {"melee_right", 3}, {"wand", 7}};
  // The halves add up to the whole swing, 4 + 3 = 7, with the odd point going to the left hand.
  // The wand isn't halved.
  for (const Case& c : cases) {
    EXPECT_EQ(CombatAuthority::computeOutgoing(c.kind, DamageElement::physical, sheet(1, 4), std::nullopt,
                                               std::nullopt, rng, nullptr),
              c.damage)
        << c.kind;
  }
}

TEST(OutgoingDamageTest, SpellScalingsAndRolls) {
  EXPECT_EQ(cm::scaleSpellDamage(3), 1);
  EXPECT_EQ(cm::scaleSpellDamage(0), 0);
  EXPECT_EQ(cm::scaleMissileRuneDamage(100), 135);
  EXPECT_EQ(cm::scaleByBonus(10, -100), 0);
  EXPECT_EQ(cm::scaleOutgoingByAreaFactor(10, 0), 0);
  // An area factor above zero leaves at least 1 damage: 10 * 0.01 is 0.1 and becomes 1. Only a
  // factor of 0 removes the hit.
  EXPECT_EQ(cm::scaleOutgoingByAreaFactor(10, 0.01), 1);
  EXPECT_EQ(cm::restoreFromDamageDealtPercent(50, 10), 5);
  Rng rng(7);
  // The seed is fixed, so the same 200 rolls are checked in every run.
  for (int i = 0; i < 200; ++i) {
    const int64_t w = cm::rollWeaponDamage(100, rng);
    EXPECT_GE(w, 40);
    EXPECT_LT(w, 160);
  }
  EXPECT_EQ(cm::rollWeaponDamage(0, rng), 0);
}

TEST(OutgoingDamageTest, SwingInterval) {
  // The base is 20 swings a minute, so 60 / 20 = 3 s. A bonus of 100 % makes it 40 and 1.5 s, and
  // 600 % gives 20 * 7 = 140.
  EXPECT_DOUBLE_EQ(cm::meleeSwingIntervalSeconds(0), 3.0);
  EXPECT_DOUBLE_EQ(cm::meleeSwingIntervalSeconds(100), 1.5);
  EXPECT_EQ(cm::meleeAttackSpeedPerMinute(600), 140);
  EXPECT_DOUBLE_EQ(cm::meleeSwingIntervalSeconds(-100), 3.0);  // no swings a minute falls back to 3 s
}

TEST(MitigationTest, ArmourPenetrationResistanceAndPvp) {
  auto none = [](DamageElement) { return 0.0; };
  // The inner lambda copies p, because it is still called after the outer one has returned.
  auto percent = [](double p) { return [p](DamageElement) { return p; }; };
  struct Case {
    int64_t damage;
    DamageElement element;
    double resistance;
    cm::IncomingOptions options;
    int64_t expected;
  } cases[] = {
      {100, DamageElement::physical, 0, {50, 40, 0, 0}, 70},
      {100, DamageElement::physical, 0, {50, 40, 0, 40}, 42},
      {10, DamageElement::physical, 0, {50, 0, 0, 0}, 0},
      {100, DamageElement::physical, 0, {50, 140, 0, 0}, 100},
      {100, DamageElement::fire, 90, {}, 25},
      {100, DamageElement::fire, -80, {}, 150},
      {10, DamageElement::fire, 50, {0, 0, 4, 0}, 3},
  };
  for (const Case& c : cases) {
    // The two lambdas have different types, so both branches are wrapped in ResistanceOf to give
    // the conditional one common type. Resistance comes from this lookup here, and the same limits
    // hold: 90 counts as 75 and -80 as -50.
    EXPECT_EQ(cm::applyIncomingDamage(c.damage, c.element, c.resistance ? cm::ResistanceOf(percent(c.resistance))
                                                                        : cm::ResistanceOf(none),
                                      c.options),
              c.expected);
  }
  EXPECT_EQ(cm::applyPvpDamageReduction(1), 1);
  EXPECT_EQ(cm::applyPvpDamageReduction(3), 2);
  EXPECT_EQ(cm::applyPvpDamageReduction(0), 0);
  EXPECT_EQ(cm::applyPvpDamageReduction(10, 50), 7);
}

TEST(CombatTimersTest, StunProtectionAndLogoutTexts) {
  EXPECT_EQ(StunProtectionAuthority::armRemaining(3), 7);
  EXPECT_EQ(StunProtectionAuthority::armRemaining(30, 5), 30);
  EXPECT_EQ(CombatStatusAuthority::logoutRejectedMessage(false, 4.2),
            "Cannot log out yet. Wait 5s after monsters stop targeting you.");
  EXPECT_EQ(StunResistance::combinedPercent(50, 50), 75);
}

TEST(ShotKindTest, OnlyPlainShotsReportAKind) {
  EXPECT_EQ(CombatAuthority::basicShotKind("wand", false), "wand");
  // With the flag set, even a ranged attack reports no shot kind; melee has none to report either
  // way.
  EXPECT_EQ(CombatAuthority::basicShotKind("ranged", true), std::nullopt);
  EXPECT_EQ(CombatAuthority::basicShotKind("melee", false), std::nullopt);
  // Positions are turned into tiles before they are compared: 15 is still tile 0 and 16 is tile 1.
  EXPECT_EQ(CombatAuthority::chebDistanceTiles(15, 16, 0, 0), 1);
  EXPECT_EQ(CombatAuthority::chebDistanceTiles(0, 15.9, 0, 15.9), 0);
  // Two different limits: the weapon's own reach is 1 tile, while the attack check accepts melee
  // up to 3.
  EXPECT_EQ(CombatAuthority::weaponReachTiles("melee_left"), 1);
  EXPECT_EQ(CombatAuthority::attackReachTiles("melee"), 3);
  EXPECT_EQ(CombatAuthority::attackReachTiles("ranged"), 10);
}

}  // namespace
