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

struct DetachedHero : HeroRig {
  DetachedHero() : HeroRig(10, 10) { f.world->intentSubmitter = nullptr; }
};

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
  const int64_t stepped = int64_t(std::round(100 * shadowStepMultiplier()));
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
         h.hunterClassId = "swordsman";
         h.skillPoints = SkillPointMap{{"battle_fury", 1}};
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
    bool extraction;
    int64_t hpGain, manaGain;
  };
  for (bool detached : {true, false}) {
    for (const Case& c : {Case{"sanguine thirst: 4 %", "vampire", "sanguine_thirst", false, 4, 0},
                          Case{"with extraction: 14 %", "vampire", "sanguine_thirst", true, 14, 0},
                          Case{"soul siphon: 2.5 % of mana", "necromancer", "soul_siphon", false, 0, 3},
                          Case{"no class gives nothing", nullptr, nullptr, false, 0, 0}}) {
      SCOPED_TRACE(std::string(c.what) + (detached ? " detached" : " simulated"));
      HeroRig r(10, 10);
      if (detached) r.f.world->intentSubmitter = nullptr;
      if (c.hunterClass) {
        r.hero->hunterClassId = c.hunterClass;
        r.hero->skillPoints = SkillPointMap{{c.skill, 1}};
      }
      r.hero->extractionActive = c.extraction;
      r.hero->hitPoints = 50;
      r.hero->maxMana = 100;
      r.hero->mana = 10;
      r.hero->onDealtDamage(100, DamageElement::physical);
      EXPECT_EQ(r.hero->hitPoints, 50 + (detached ? c.hpGain : 0));
      EXPECT_EQ(r.hero->mana, 10 + (detached ? c.manaGain : 0));
    }
  }
  // A dead hero steals nothing.
  DetachedHero r;
  r.hero->hunterClassId = "vampire";
  r.hero->skillPoints = SkillPointMap{{"sanguine_thirst", 1}};
  r.hero->hitPoints = 0;
  r.hero->onDealtDamage(100, DamageElement::physical);
  EXPECT_EQ(r.hero->hitPoints, 0);
}

TEST(CharacterIncoming, AHitPaidFromManaShowsOneNumberInTheShieldsColour) {
  DetachedHero r;
  r.hero->mana = 30;
  r.hero->applyMagicShield();
  r.hero->damageNumbers.clear();
  ASSERT_EQ(r.hero->receiveDamage(50, nullptr, DamageElement::physical), 50);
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

}  // namespace character_passives_test
