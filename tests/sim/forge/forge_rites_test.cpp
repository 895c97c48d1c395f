// The rite data: the fixed rites by key, the facets a unique splits into,
// their tooltip numbers and the gear category each power belongs to.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "sim/forge/forge_rites.h"

namespace vorthune {
namespace {

using F = ForgePassiveFacet;
using U = UniqueWeaponAbility;

// Walks the whole table once, checking lookup, content and uniqueness together, then probes keys
// that must find nothing.
TEST(ForgeRites, EveryRiteIsFoundByItsOwnKeyOnly) {
  const auto& all = ForgePvpRite::all();
  ASSERT_EQ(all.size(), 121u);
  std::set<std::string_view> keys;
  for (const ForgePvpRite& r : all) {
    // Compares addresses, so the lookup has to return the table's own entry and not an equal copy.
    // That is also why the loop variable is a reference. Two rites sharing a key would fail here
    // too, since one key can yield only one address.
    EXPECT_EQ(ForgePvpRite::byKey(r.key), &r) << r.key;
    // An ASSERT, because the next line dereferences the ability and a null one must end the test
    // first.
    ASSERT_TRUE(r.ability) << r.key;
    EXPECT_FALSE(r.ability->lines.empty()) << r.key;
    keys.insert(r.key);
  }
  EXPECT_EQ(keys.size(), 121u) << "keys repeat";
  EXPECT_EQ(ForgePvpRite::byKey("DuelistsOath"), nullptr) << "keys are case-sensitive";
  EXPECT_EQ(ForgePvpRite::byKey(""), nullptr);
  // Places in the declaration order that recipes and drops rely on.
  EXPECT_EQ(all[0].key, "vyreSpark");
  // Index 120 is the last of the 121 entries, so these samples span the table. A rite inserted in
  // the middle shifts those after it and shows up here.
  EXPECT_EQ(all[52].key, "shieldwall");
  EXPECT_EQ(all[101].key, "gravenThirst");
  EXPECT_EQ(all[120].key, "drought");
}

TEST(ForgeRites, FlagsAndNumbersOfTheRitesCombatReads) {
  int pacts = 0, necro = 0, scaling = 0;
  for (const ForgePvpRite& r : ForgePvpRite::all()) {
    // Each flag adds 1 when true, so the sums count the rites that carry it.
    pacts += r.pact;
    necro += r.necromancerOnly;
    scaling += r.scaling;
  }
  EXPECT_EQ(pacts, 2);
  EXPECT_EQ(necro, 2);
  EXPECT_EQ(scaling, 9);
  EXPECT_FALSE(ForgePvpRite::byKey("windstepPact")->pact) << "named a pact, but not one";
  EXPECT_TRUE(ForgePvpRite::byKey("ragnarokPact")->pact);
  EXPECT_TRUE(ForgePvpRite::byKey("hallowedColossus")->scaling);

  EXPECT_EQ(ForgePvpRite::byKey("hollowShieldwall")->ability->blockEveryHits, 5);
  EXPECT_EQ(ForgePvpRite::byKey("duelistsOath")->ability->duelistDamagePercent, 15);
  EXPECT_EQ(ForgePvpRite::byKey("unbreakable")->ability->crowdControlProtectionBonusSeconds, 3);
  EXPECT_EQ(ForgePvpRite::byKey("hollowWard")->ability->wardRefillSeconds, 6);
  // Exact comparison of doubles works here only while the table holds 0.8 as written; a value
  // reached by arithmetic could differ in the last bit.
  EXPECT_EQ(ForgePvpRite::byKey("cinderSiphon")->ability->manaDrainPercent, 0.8);
  EXPECT_EQ(ForgePvpRite::byKey("hollowFlow")->ability->lines,
            std::vector<std::string>{"+16% mana regen speed: mana regen ticks come 16% more often"});
  EXPECT_EQ(ForgePvpRite::byKey("gravenMending")->ability->summary, "+10.5% healing received, mana leech included");
  const auto& spark = *ForgePvpRite::byKey("vyreSpark")->ability;
  EXPECT_EQ(spark.kindleEveryHits, 2);
  // The text must agree with the number checked just above: 2 hits read as "2nd".
  EXPECT_NE(spark.lines[0].find("every 2nd hit"), std::string::npos);
  EXPECT_FALSE(spark.summary.empty());
}

// Strength depends on the sign that helps the wearer. Damage received of -9 counts as defensive,
// while +25 does not, and a healing change of -20 gives no category at all.
TEST(ForgeRites, CategoryFollowsTheFirstFamilyOfPositiveStrength) {
  struct Case {
    const char* what;
    // Fields not named in a case keep their defaults, and designated initialisers must follow the
    // declaration order of the struct.
    U ability;
    std::optional<RiteCategory> expected;
  };
  // Some powers need two fields to count: a ward of 12 percent with no refill time has no
  // category. In the first row the 40 percent damage decides, and the 25 percent extra damage
  // taken does not pull it towards defensive.
  const Case cases[] = {
      {"damage up, more taken", U{.damageDealtPercent = 40, .damageReceivedPercent = 25}, RiteCategory::offensive},
      {"less damage taken", U{.damageReceivedPercent = -9}, RiteCategory::defensive},
      {"healing cut only", U{.healingReceivedPercent = -20}, std::nullopt},
      {"ward without refill", U{.wardPercent = 12}, std::nullopt},
      {"soulbind", U{.soulbind = true}, RiteCategory::utility},
      {"block", U{.blockEveryHits = 7}, RiteCategory::defensive},
      {"drought", U{.regenCutPercent = 15, .regenCutSeconds = 2}, RiteCategory::offensive},
  };
  for (const Case& c : cases) EXPECT_EQ(RiteCategories::ofAbility(c.ability), c.expected) << c.what;
  // The result is dropped, so this loop fails only if a call throws or aborts.
  for (int i = 0; i < kPassiveFamilyCount; ++i) RiteCategories::ofFamily(PassiveFamily(i));  // all mapped
}

TEST(ForgeRites, NumberTexts) {
  using T = RiteNumberText;
  EXPECT_EQ(T::label(3), "3");
  EXPECT_EQ(T::label(3.5), "3.5");
  EXPECT_EQ(T::label(0.8), "0.8");
  EXPECT_EQ(T::signedLabel(0), "+0");
  EXPECT_EQ(T::signedLabel(-2.5), "-2.5");
  // Whole minutes are written as minutes, so 120 gives "2 minutes" but 90 stays "90 seconds".
  // Exactly one drops the plural s.
  const std::pair<double, const char*> durations[] = {
      {120, "2 minutes"}, {90, "90 seconds"}, {60, "1 minute"}, {1, "1 second"}, {2.5, "2.5 seconds"}};
  for (const auto& [v, text] : durations) EXPECT_EQ(T::duration(v), text) << v;
  // The last two digits decide before the last one does: 111 ends in 11 and takes "th", while 101
  // ends in 01 and takes "st".
  const std::pair<int64_t, const char*> ordinals[] = {{1, "1st"},   {2, "2nd"},   {3, "3rd"},   {4, "4th"},
                                                      {11, "11th"}, {12, "12th"}, {13, "13th"}, {23, "23rd"},
                                                      {111, "111th"}, {101, "101st"}};
  for (const auto& [v, text] : ordinals) EXPECT_EQ(T::ordinal(v), text) << v;
}

TEST(ForgeFacets, DerivedFacetsForgeWeakerWithTheirOwnLine) {
  EXPECT_EQ(ForgePassiveFacets::attackSpeedRitePercent(25), 10);
  // Two fifths of 27 is 10.8, which lies between 10.5 and 11 and rounds to 11. A penalty is not
  // weakened: -5 passes through as it is.
  EXPECT_EQ(ForgePassiveFacets::attackSpeedRitePercent(27), 11) << "10.8 to the nearest 0.5";
  EXPECT_EQ(ForgePassiveFacets::attackSpeedRitePercent(-5), -5);

  const AbilityRef speed = ForgePassiveFacets::project(F::attackSpeed, U{.attackSpeedPercent = 25, .lifeStealPercent = 8});
  ASSERT_TRUE(speed);
  EXPECT_EQ(speed->attackSpeedPercent, 10);
  EXPECT_EQ(speed->lifeStealPercent, 0) << "only the facet's fields are carried";
  // The line is built from the weakened value, so it says 10 and not the 25 that went in.
  EXPECT_EQ(speed->lines, std::vector<std::string>{"+10% attack speed"});
  EXPECT_EQ(speed->summary, "+10% attack speed");

  // Cooldown reduction is halved, 20 to 10, while the penalty of -10 keeps its full size.
  EXPECT_EQ(ForgePassiveFacets::project(F::cooldownReduction, U{.cooldownReductionPercent = 20})->cooldownReductionPercent, 10);
  EXPECT_EQ(ForgePassiveFacets::project(F::cooldownReduction, U{.cooldownReductionPercent = -10})->cooldownReductionPercent, -10);
  EXPECT_EQ(ForgePassiveFacets::project(F::lifeSteal, U{.lifeStealPercent = 5})->lines,
            std::vector<std::string>{"+2.5% life steal"});
}

TEST(ForgeFacets, PresenceAndLines) {
  EXPECT_EQ(ForgePassiveFacets::project(F::voidMark, U{.voidMarkMarks = 3}), nullptr)
      << "a mark count alone is no Void Mark";
  // The lookup key is its own short text and differs from the enumerator's name, so renaming one
  // does not rename the other.
  EXPECT_EQ(ForgePassiveFacets::byKey("staticCharge"), std::nullopt);
  EXPECT_EQ(ForgePassiveFacets::byKey("static"), F::staticCharge);
  // NaN differs from zero but is not greater than it, so a presence check written as "> 0" would
  // fail here.
  EXPECT_TRUE(ForgePassiveFacets::presentIn(F::thorns, U{.thornsPercent = std::nan("")}));
  EXPECT_FALSE(ForgePassiveFacets::presentIn(F::kindle, U{.kindleEveryHits = 3}));
  // Overcharge is present through chain targets alone; the table below reaches it through shot
  // damage alone.
  EXPECT_TRUE(ForgePassiveFacets::presentIn(F::overcharge, U{.wandChainTargets = 2}));
  // Vectors compare in order, so damageDealt must come before thorns. The outer parentheses keep
  // the macro from splitting its argument at the comma inside the braces.
  EXPECT_EQ(ForgePassiveFacets::facetsOf(U{.damageDealtPercent = 5, .thornsPercent = 3}),
            (std::vector<F>{F::damageDealt, F::thorns}));

  struct Case {
    F facet;
    U ability;
    const char* line;
  };
  // Several rows leave fields unset to pin the wording used then. Rebirth with just a cooldown
  // says 1 HP and 2 seconds, while the next row sets 20 percent and 3 seconds and must show both.
  const Case cases[] = {
      {F::voidMark, U{.voidMarkDetonationPercent = 40},
       "Void Mark: every 5th hit detonates 40% of the stored damage as death damage within 2 tiles"},
      {F::rebirth, U{.rebirthCooldownSeconds = 120},
       "Rebirth: a killing blow leaves you at 1 HP with 2 seconds of immunity instead (2 minutes cooldown)"},
      {F::rebirth, U{.rebirthCooldownSeconds = 90, .rebirthHealPercent = 20, .rebirthImmunitySeconds = 3},
       "Rebirth: a killing blow leaves you at 20% HP with 3 seconds of immunity instead (90 seconds cooldown)"},
      {F::groundSlam, U{.groundSlamBonusDamagePercent = 30, .groundSlamBonusElement = "fire"},
       "Ground Slam deals 30% of each hit as additional fire damage"},
      {F::overcharge, U{.wandShotDamagePercent = 60}, "Overcharge: +60% wand shot damage"},
      {F::lastStand, U{.lastStandHealPercent = 15, .lastStandDamageReductionPercent = 40},
       "Last Stand: dropping below 30% HP heals 15% max HP and cuts damage taken by 40%"},
      {F::shockwave, U{.shockwaveEveryHits = 3, .shockwaveStunSeconds = 1},
       "Shockwave: every 3rd swing stuns your target and adjacent enemies for 1 second"},
      {F::damageReceived, U{.damageReceivedPercent = -9}, "-9% damage received"},
  };
  // Comparing with a one-element vector also fails if a facet produces an extra line, such as one
  // for a field the case left unset.
  for (const Case& c : cases)
    EXPECT_EQ(ForgePassiveFacets::linesFor(c.facet, c.ability), std::vector<std::string>{c.line});
}

}  // namespace
}  // namespace vorthune
