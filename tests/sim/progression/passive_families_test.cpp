/*
 * Checks how passive effects from several worn abilities combine. strength and signedValue turn
 * one ability into a number for a family, and inForce merges those numbers over the worn set, by
 * capped sum for stacking families and by the strongest bonus for the others. The same split
 * drives the texts: the exclusive marker and the stacking note tell a player which families do not
 * add up.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "sim/progression/passive_families.h"

namespace vorthune {
namespace {

using F = PassiveFamily;
using A = UniqueWeaponAbility;

TEST(PassiveFamilies, StackingFamiliesAddToTheirCapOthersTakeTheStrongest) {
  struct Case {
    const char* what;
    std::vector<A> abilities;
    F family;
    double want;
  };
  // Four times 60 attack speed is 240, cut to 200. In a family that takes the strongest, negative
  // values are still added to the best bonus: cleave 40 and -5 give 35. Damage received flips its
  // sign on the way in, so +20 counts as -20 and -10 as 10, which leaves -10.
  const Case cases[] = {
      {"nothing worn", {}, F::attackSpeed, 0},
      {"attack speed adds", {A{.attackSpeedPercent = 30}, A{.attackSpeedPercent = 25}}, F::attackSpeed, 55},
      {"attack speed caps at 200",
       {A{.attackSpeedPercent = 60}, A{.attackSpeedPercent = 60}, A{.attackSpeedPercent = 60},
        A{.attackSpeedPercent = 60}},
       F::attackSpeed, 200},
      {"cleave takes the strongest", {A{.cleaveDamagePercent = 60}, A{.cleaveDamagePercent = 80}}, F::cleave, 80},
      {"a penalty always counts, the bonus only as the strongest",
       {A{.damageReceivedPercent = 20}, A{.damageReceivedPercent = -10}}, F::damageReduction, -10},
      {"elemental resistance caps at 30",
       {A{.elementalResistancePercent = 15}, A{.elementalResistancePercent = 15},
        A{.elementalResistancePercent = 15}},
       F::elementalResistance, 30},
      {"unlimited damage never cuts", {A{.damageDealtPercent = 500}, A{.damageDealtPercent = 700}}, F::damageDealt,
       1200},
      {"a negative cleave still adds", {A{.cleaveDamagePercent = 40}, A{.cleaveDamagePercent = -5}}, F::cleave, 35},
      {"NaN reads 0", {A{.attackSpeedPercent = std::nan("")}, A{.attackSpeedPercent = 10}}, F::attackSpeed, 10},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(PassiveFamilies::inForce(c.abilities, c.family), c.want) << c.what;
}

TEST(PassiveFamilies, StrengthOfCompoundEffects) {
  struct Case {
    const char* what;
    A ability;
    F family;
    double want;
  };
  // Each compound effect is folded into one number in which larger means stronger, so that
  // abilities can be ranked. Void mark spreads its damage over the hits, 75 / 5 = 15 or 75 / 4 =
  // 18.75. Death ward counts down from 1,000, so losing one level (999) beats losing three (997),
  // and block every 5th hit is 100 / 5 = 20.
  const Case cases[] = {
      {"void mark without a count detonates every 5th", A{.voidMarkDetonationPercent = 75}, F::voidMark, 15},
      {"void mark every 4th", A{.voidMarkDetonationPercent = 75, .voidMarkMarks = 4}, F::voidMark, 18.75},
      {"overcharge chains alone", A{.wandChainTargets = 2}, F::overcharge, 300},
      {"no overcharge", A{}, F::overcharge, 0},
      {"death ward one level", A{.deathWardMaxLevelsLost = 1}, F::deathWard, 999},
      {"death ward three levels", A{.deathWardMaxLevelsLost = 3}, F::deathWard, 997},
      {"block every 5th", A{.blockEveryHits = 5}, F::block, 20},
      {"rebirth: shorter cooldown is stronger", A{.rebirthCooldownSeconds = 360, .rebirthHealPercent = 25},
       F::rebirth, 1'000'000 - 360 + 25},
      {"damage received -5 is a 5 % reduction", A{.damageReceivedPercent = -5}, F::damageReduction, 5},
      {"damage received +20 has no strength", A{.damageReceivedPercent = 20}, F::damageReduction, 0},
      {"healing cut needs seconds", A{.regenCutPercent = 30}, F::regenCut, 0},
      {"thunderclap", A{.thunderclapEveryHits = 4, .thunderclapTargets = 3, .thunderclapDamagePercent = 130},
       F::thunderclap, 130.0 * 4 / 4},
      {"kindle without a count", A{.kindleBurnPercent = 50}, F::kindle, 0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(PassiveFamilies::strength(c.family, c.ability), c.want) << c.what;
  // strength floors this penalty at 0, but signedValue keeps it as -20; a merge built on strength
  // alone would lose the penalty.
  EXPECT_DOUBLE_EQ(PassiveFamilies::signedValue(F::damageReduction, A{.damageReceivedPercent = 20}), -20);

  // A record with nothing set belongs to no family.
  EXPECT_TRUE(PassiveFamilies::familiesOf(A{}).empty());
  EXPECT_FALSE(PassiveFamilies::isExclusive(A{}));
}

TEST(PassiveFamilies, StrongestAbilityIsTheFirstOfEquals) {
  const std::vector<AbilityRef> worn = {std::make_shared<const A>(A{.cleaveDamagePercent = 60}),
                                        std::make_shared<const A>(A{.cleaveDamagePercent = 80}),
                                        std::make_shared<const A>(A{.cleaveDamagePercent = 80}), nullptr};
  // The second and third entries are equal at 80, so comparing addresses is what shows that the
  // earlier one wins. The null entry at the end must be passed over.
  EXPECT_EQ(PassiveFamilies::strongestAbility(worn, F::cleave), worn[1].get());
  EXPECT_DOUBLE_EQ(PassiveFamilies::strongest(worn, F::cleave), 80);
  EXPECT_EQ(PassiveFamilies::strongestAbility(worn, F::momentum), nullptr);
  EXPECT_DOUBLE_EQ(PassiveFamilies::strongest(worn, F::momentum), 0);
}

TEST(PassiveFamilies, ExclusiveMarkerAndNotes) {
  const A stacking{.attackSpeedPercent = 20, .lifeStealPercent = 3};
  EXPECT_FALSE(PassiveFamilies::isExclusive(stacking));
  EXPECT_FALSE(PassiveFamilies::stackingNote(stacking));
  EXPECT_EQ(PassiveFamilies::tagged("Fang", &stacking), "Fang");

  // One stacking family is enough to lose the exclusive marker, yet the note still has to name
  // Momentum, which does not stack. The marker and the note therefore answer different questions.
  const A mixed{.attackSpeedPercent = 20, .momentumDamagePercentPerStack = 4};
  EXPECT_FALSE(PassiveFamilies::isExclusive(mixed));
  EXPECT_EQ(PassiveFamilies::stackingNote(mixed), "Does not stack: only the strongest equipped Momentum counts");

  const A exclusive{.cleaveDamagePercent = 60, .shockwaveEveryHits = 4, .shockwaveStunSeconds = 1};
  EXPECT_TRUE(PassiveFamilies::isExclusive(exclusive));
  EXPECT_EQ(PassiveFamilies::tagged("Maul", &exclusive), "Maul (exclusive)");
  EXPECT_EQ(PassiveFamilies::tagged("Maul", nullptr), "Maul");
  // With two families the note switches to its plural wording and lists both names.
  EXPECT_EQ(PassiveFamilies::stackingNote(exclusive),
            "Do not stack: Cleave, Shockwave (only the strongest equipped of each counts)");
  EXPECT_EQ(PassiveFamilies::requirementNote(exclusive), "Cleave works with melee weapons only");
  EXPECT_FALSE(PassiveFamilies::requirementNote(mixed));

  EXPECT_EQ(PassiveFamilies::label(F::duelist), "Duelist's Oath");
  EXPECT_EQ(PassiveFamilies::cap(F::damageDealt), std::numeric_limits<double>::infinity());
  // An empty cap differs from an infinite one: damageDealt adds without limit, as in 500 + 700 =
  // 1,200 above, while tempering has no cap value at all.
  EXPECT_FALSE(PassiveFamilies::cap(F::tempering));
}

}  // namespace
}  // namespace vorthune
