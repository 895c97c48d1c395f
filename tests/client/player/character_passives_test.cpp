// The hero's own hits in a world it settles itself: what raises them before
// they land, what they give back in life and mana, and the one number a hit
// paid partly from mana shows. With a simulation none of it is settled here.
#include <gtest/gtest.h>

#include "client/player/hero_rig.h"
#include "core/spell_ids.h"
#include "imports/spell_balance.h"

using namespace vorthune;
using namespace vorthune::hero_test;

namespace character_passives_test {

// Clearing clientRuntime once the rig is built leaves the hero with no simulation, so its own code
// settles hits, heals and maxima. Tests that need the other mode build a plain HeroRig, which
// keeps the runtime.
struct DetachedHero : HeroRig {
  DetachedHero() : HeroRig(10, 10) { f.world->clientRuntime = nullptr; }
};

// Reads the factor from the balance table, so the expectation follows the loaded data, and takes
// 2.0 when the table has no entry for the spell.
double shadowStepMultiplier() {
  const SpellBalanceEntry* e = SpellBalanceData::entryFor(spell_ids::kNightDash);
  return e ? e->damageMultiplier : 2.0;
}

TEST(CharacterOutgoing, ShadowStepRageAndFocusRaiseAHitInTurn) {
  struct Case {
    const char* what;
    std::function<void(Character&)> set;
    int64_t want;
  };
  // Rounded to whole damage before the combined case doubles it: a factor of 2.0 gives 200 here
  // and 400 there.
  const int64_t stepped = int64_t(std::round(100 * shadowStepMultiplier()));
  // The focus bonus is added to one, so 1.5 turns 100 into 100 x 2.5 = 250, and 7 counts as 3 and
  // gives 100 x 4 = 400.
  const std::vector<Case> cases = {
      {"nothing running", [](Character&) {}, 100},
      {"stalk focus at 1.5", [](Character& h) { h.stalkFocusBonus = 1.5; }, 250},
      {"stalk focus past its cap counts 3", [](Character& h) { h.stalkFocusBonus = 7; }, 400},
      {"shadow step", [](Character& h) { h.nightDashShadowStepSeconds = 1; }, stepped},
      {"shadow step, then focus",
       [](Character& h) {
         h.nightDashShadowStepSeconds = 1;
         h.stalkFocusBonus = 1;
       },
       stepped * 2},
      // Battle Fury: up to 82 % more; at half health 82 x 0.5 / 0.99.
      {"axe rage at half health",
       [](Character& h) {
         // Class, points and hit points are set directly, with no recompute call: scaling a hit
         // reads them as they stand.
         h.hunterClassId = "swordsman";
         h.skillPoints = SkillPointMap{{"battle_fury", 1}};
         // Half of the 100 hit points are missing, which makes 41.4 % more, and 141.4 ends as 141.
         h.hitPoints = 50;
       },
       141},
      {"axe rage at full health",
       [](Character& h) {
         h.hunterClassId = "swordsman";
         h.skillPoints = SkillPointMap{{"battle_fury", 1}};
       },
       100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh hero for each case, so no bonus carries over into the next.
    DetachedHero r;
    c.set(*r.hero);
    EXPECT_EQ(r.hero->scaleOutgoingDamage(100), c.want);
  }
}

TEST(CharacterOutgoing, DealtDamageStealsLifeAndDrainsManaOnlyInADetachedWorld) {
  struct Case {
    const char* what;
    const char* hunterClass;
    const char* skill;
    // Extraction adds ten points to the life stolen, taking 4 % to 14 % of the damage dealt.
    bool extraction;
    int64_t hpGain, manaGain;
  };
  // The same cases run in both modes; with a simulation the expected gain is zero, whatever the
  // class.
  for (bool detached : {true, false}) {
    for (const Case& c : {Case{"sanguine thirst: 4 %", "vampire", "sanguine_thirst", false, 4, 0},
                          Case{"with extraction: 14 %", "vampire", "sanguine_thirst", true, 14, 0},
                          Case{"soul siphon: 2.5 % of mana", "necromancer", "soul_siphon", false, 0, 3},
                          Case{"no class gives nothing", nullptr, nullptr, false, 0, 0}}) {
      SCOPED_TRACE(std::string(c.what) + (detached ? " detached" : " simulated"));
      HeroRig r(10, 10);
      if (detached) r.f.world->clientRuntime = nullptr;
      // The guard leaves the hero without a class and keeps the null skill name from being used as
      // a map key.
      if (c.hunterClass) {
        r.hero->hunterClassId = c.hunterClass;
        r.hero->skillPoints = SkillPointMap{{c.skill, 1}};
      }
      r.hero->extractionActive = c.extraction;
      // Life and mana start well below their maxima, so the largest gain, 50 to 64, is not cut
      // off.
      r.hero->hitPoints = 50;
      r.hero->maxMana = 100;
      r.hero->mana = 10;
      r.hero->onDealtDamage(100, DamageElement::physical);
      EXPECT_EQ(r.hero->hitPoints, 50 + (detached ? c.hpGain : 0));
      // 2.5 % of 100 is 2.5 mana, which is paid as a whole 3.
      EXPECT_EQ(r.hero->mana, 10 + (detached ? c.manaGain : 0));
    }
  }
  // A dead hero steals nothing.
  DetachedHero r;
  r.hero->hunterClassId = "vampire";
  r.hero->skillPoints = SkillPointMap{{"sanguine_thirst", 1}};
  // Stealing 4 % of 100 would otherwise lift the hero from 0 to 4 and bring it back to life.
  r.hero->hitPoints = 0;
  r.hero->onDealtDamage(100, DamageElement::physical);
  EXPECT_EQ(r.hero->hitPoints, 0);
}

TEST(CharacterIncoming, AHitPaidFromManaShowsOneNumberInTheShieldsColour) {
  DetachedHero r;
  // 30 mana cannot cover a hit of 50, so hit points pay the rest.
  r.hero->mana = 30;
  r.hero->applyMagicShield();
  // Emptied after the shield is applied, so the size checked below counts only what the hit itself
  // adds.
  r.hero->damageNumbers.clear();
  // The returned damage is the whole hit, the part paid from mana included.
  ASSERT_EQ(r.hero->receiveDamage(50, nullptr, DamageElement::physical), 50);
  // An assertion that stops the test, because back() on an empty list is undefined.
  ASSERT_EQ(r.hero->damageNumbers.size(), 1u) << "the hit-point number gives way to the whole";
  EXPECT_EQ(r.hero->damageNumbers.back().amount(), 50);
  EXPECT_EQ(r.hero->damageNumbers.back().color(), engine::gfx::Color(0xFF2A5098));

  // All of it from mana: still one number of the whole hit.
  DetachedHero rich;
  rich.hero->maxMana = rich.hero->mana = 80;
  rich.hero->applyMagicShield();
  rich.hero->damageNumbers.clear();
  rich.hero->receiveDamage(50, nullptr, DamageElement::physical);
  ASSERT_EQ(rich.hero->damageNumbers.size(), 1u);
  EXPECT_EQ(rich.hero->damageNumbers.back().amount(), 50);

  // Without mana paid, the plain number stays.
  DetachedHero plain;
  plain.hero->damageNumbers.clear();
  plain.hero->receiveDamage(20, nullptr, DamageElement::physical);
  ASSERT_EQ(plain.hero->damageNumbers.size(), 1u);
  EXPECT_NE(plain.hero->damageNumbers.back().color(), engine::gfx::Color(0xFF2A5098));
}

// ---- the tree's passives behind the recompute -------------------------------------------------

struct TreeCase {
  const char* what;
  const char* hunterClass;  // none: no class
  SkillPointMap points;
};

// Replaces the points as a whole instead of adding to them, then recomputes through
// onEquipmentChange, so it must come after any value the recompute reads and before any maximum a
// test pins by hand. A null class keeps the class the hero already has.
void learn(Character& hero, const TreeCase& c) {
  if (c.hunterClass) hero.hunterClassId = c.hunterClass;
  hero.skillPoints = c.points;
  hero.onEquipmentChange();
}

TEST(CharacterTreeStats, AttackSpeedFollowsTheTreeAndRageAsHitPointsDrop) {
  struct Case {
    TreeCase tree;
    int64_t hp;
    int64_t perMinute;
  };
  const Case cases[] = {
      {{"no class", nullptr, {}}, 100, 20},
      {{"quick hands: 40 %", "stalker", {{"quick_hands", 1}}}, 100, 28},
      {{"battle fury at full health", "swordsman", {{"battle_fury", 1}}}, 100, 20},
      // 82 % in full at 1 % of the hit points: 20 x 1.82.
      {{"battle fury at 1 hit point", "swordsman", {{"battle_fury", 1}}}, 1, 36},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tree.what);
    HeroRig r;  // the swing shows in both modes; here the maxima stay put
    // Set before learn, whose recompute reads the hit points to work out the rage.
    r.hero->hitPoints = c.hp;
    learn(*r.hero, c.tree);
    EXPECT_EQ(r.hero->attacksPerMinute, c.perMinute);
  }
  // A hit and a heal move the rage at once, without a recompute.
  DetachedHero r;
  learn(*r.hero, {"", "swordsman", {{"battle_fury", 1}}});
  // The recompute in a detached world sets the maxima itself, so they are put back to 100; the hit
  // of 99 then leaves exactly 1 %.
  r.hero->maxHitPoints = r.hero->hitPoints = 100;
  r.hero->receiveDamage(99, nullptr, DamageElement::physical);
  ASSERT_EQ(r.hero->hitPoints, 1);
  EXPECT_EQ(r.hero->attacksPerMinute, 36);
  r.hero->applyIncomingHeal(99);
  EXPECT_EQ(r.hero->attacksPerMinute, 20);
}

TEST(CharacterTreeStats, WalkSpeedTakesTheTreeNightDashAndHasteUnlessTheWorldPacesIt) {
  // Level 1 walks 1.85 x 32 = 59.2 px/s before any bonus.
  DetachedHero r;
  EXPECT_DOUBLE_EQ(r.hero->walkSpeed, 32) << "the built hero keeps the pace it was given";
  learn(*r.hero, {"no class", nullptr, {}});
  EXPECT_NEAR(r.hero->naturalSpeed, 59.2, 1e-9);
  learn(*r.hero, {"fleet shadow: 60 %", "stalker", {{"fleet_shadow", 1}}});
  EXPECT_NEAR(r.hero->naturalSpeed, 59.2 * 1.6, 1e-9);
  // Night Dash multiplies on top of the tree: 59.2 x 1.6 = 94.72, and x 1.3 = 123.136.
  r.hero->applyNightDash(3);
  EXPECT_NEAR(r.hero->naturalSpeed, 59.2 * 1.6 * 1.3, 1e-9);
  // Ended before haste begins, so that the 1.3 measured next comes from haste alone.
  r.hero->clearNightDash();
  r.hero->applyHaste(spell_ids::kHaste, 5, 30, 0);
  EXPECT_NEAR(r.hero->naturalSpeed, 59.2 * 1.6 * 1.3, 1e-9);
  r.hero->clearHaste();
  EXPECT_NEAR(r.hero->walkSpeed, 59.2 * 1.6, 1e-9);

  // The world's pace holds through recomputes and statuses until cleared;
  // stone skin still slows it.
  r.hero->applyAuthoritativeNaturalWalkSpeed(70);
  // Without the world's pace, the recompute would bring back 94.72 and the haste after it 123.136.
  r.hero->onEquipmentChange();
  r.hero->applyHaste(spell_ids::kHaste, 5, 30, 0);
  EXPECT_DOUBLE_EQ(r.hero->naturalSpeed, 70);
  r.hero->applyStoneSkin();
  // Stone skin leaves a tenth of the pace, 70 to 7, and shows in walkSpeed.
  EXPECT_DOUBLE_EQ(r.hero->walkSpeed, 7);
  r.hero->clearStoneSkin();
  // Haste has to be gone before the world's pace is cleared, or the last check would find it in
  // the speed.
  r.hero->clearHaste();
  r.hero->applyAuthoritativeNaturalWalkSpeed(-5);
  EXPECT_DOUBLE_EQ(r.hero->naturalSpeed, 70) << "only a positive pace is taken";
  // Clearing brings the tree's pace back at once, with no recompute asked for by the test.
  r.hero->clearAuthoritativeWalkSpeed();
  EXPECT_NEAR(r.hero->walkSpeed, 59.2 * 1.6, 1e-9);
}

TEST(CharacterTreeStats, TheTreesHitPointsRaiseTheMaximumAndHitPointsInADetachedWorldOnly) {
  // Iron Hide: 20 more hit points per point over the 150 of level 1.
  DetachedHero r;
  // Two points give 150 + 2 x 20 = 190, and the hero's 100 of 100 rises by the same 90.
  learn(*r.hero, {"iron hide 2", "brawler", {{"iron_hide", 2}}});
  EXPECT_EQ(r.hero->maxHitPoints, 190);
  EXPECT_EQ(r.hero->hitPoints, 190) << "a higher maximum adds the difference";
  // 180 lies under the old maximum but over the coming 150, so the cut can be seen.
  r.hero->hitPoints = 180;
  learn(*r.hero, {"points taken back", "brawler", {}});
  EXPECT_EQ(r.hero->maxHitPoints, 150);
  EXPECT_EQ(r.hero->hitPoints, 150) << "a lower one cuts what lies above it";
  // The maximum rises by 40 again here; adding that difference at 0 would revive the hero.
  r.hero->hitPoints = 0;
  learn(*r.hero, {"points while dying", "brawler", {{"iron_hide", 2}}});
  EXPECT_EQ(r.hero->hitPoints, 0) << "a dying hero stays at 0";

  HeroRig simulated;
  learn(*simulated.hero, {"with a simulation", "brawler", {{"iron_hide", 2}}});
  EXPECT_EQ(simulated.hero->maxHitPoints, 100) << "the world's vitals events carry the maxima";
  EXPECT_EQ(simulated.hero->hitPoints, 100);
}

// The reduction grows with the share of hit points missing and is complete at 1 % left. At half
// health it is 20.2 %, so a hit of 100 takes 79.8, counted as 80.
TEST(CharacterTreeStats, ValorTakesLessTheLowerTheHitPoints) {
  struct Case {
    const char* what;
    int64_t hp, hit, taken;
  } cases[] = {
      {"full health", 1000, 100, 100},
      {"half health: 40 x 0.5 / 0.99 off", 500, 100, 80},
      {"1 % left: all 40 % off", 10, 10, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DetachedHero r;
    learn(*r.hero, {"valor", "brawler", {{"valor", 1}}});
    // Pinned after learn, because its recompute would overwrite the maximum; with 1000, the case
    // of 10 hit points is exactly 1 %.
    r.hero->maxHitPoints = 1000;
    r.hero->hitPoints = c.hp;
    EXPECT_EQ(r.hero->receiveDamage(c.hit, nullptr, DamageElement::physical), c.taken);
  }
}

// Healing comes in whole ticks: 2 s without a passive give nothing, while a tick every 2 s already
// pays its 5.83, rounded to 6.
TEST(CharacterTreeStats, TheTreeQuickensAndDeepensNaturalRegeneration) {
  struct Case {
    TreeCase tree;
    double seconds;
    int64_t healed;
  };
  // 1000 hit points regenerate 5.83 a tick, every 4 s.
  const Case cases[] = {
      {{"no class, half a tick", nullptr, {}}, 2, 0},
      {{"no class, one tick", nullptr, {}}, 4, 6},
      {{"steady pulse: a tick every 2 s", "swordsman", {{"steady_pulse", 1}}}, 2, 6},
      {{"mending flesh: 1 % more a tick", "swordsman", {{"mending_flesh", 1}}}, 4, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tree.what);
    DetachedHero r;
    learn(*r.hero, c.tree);
    // Set after learn, whose recompute would replace the maximum the tick is worked out from;
    // starting at 500 leaves room for the heal.
    r.hero->maxHitPoints = 1000;
    r.hero->hitPoints = 500;
    r.hero->mana = r.hero->maxMana;
    r.frames(c.seconds, 0.5);
    EXPECT_EQ(r.hero->hitPoints, 500 + c.healed);
  }
}

}  // namespace character_passives_test
