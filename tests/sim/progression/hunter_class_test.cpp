/*
 * Checks how a hunter's class is found and what it brings: ids parse to classes, trained skills
 * lead to a destined class, and a lottery may then turn that class into a rarer one.
 * ScriptedRandom replays queued answers and counts the draws in ints and reals, so the tests fix
 * both the result and the number of draws. XP boosts, rank ids and the passive display texts are
 * compared with exact values.
 */
#include <gtest/gtest.h>

#include "sim/dungeon/dungeon_test_support.h"
#include "sim/progression/hunter_class.h"

namespace vorthune {
namespace {

using H = HunterClass;
using S = CombatSkill;
using testing_dungeon::ScriptedRandom;

TEST(HunterClassIds, AliasesAndElementPrefixedWarriors) {
  struct Case {
    const char* id;
    std::optional<H> want;
  };
  // Three outcomes must stay apart: an unknown id gives no value, "none" gives the real class
  // H::none, and an alias gives its class. The prefix alone does not decide:
  // deathStaffFighterWarrior becomes deathMage, yet fireBrawlerWarrior stays brawler.
  const Case cases[] = {
      {"", std::nullopt},
      {"knight", std::nullopt},
      {"none", H::none},
      {"fireMage", H::fireMage},
      {"firemage", std::nullopt},  // ids are exact
      {"berserker", H::axeman},
      {"greatswordsman", H::swordsman},
      {"tank", H::brawler},
      {"staffFighter", H::brawler},
      {"wandDuelist", H::iceMage},
      {"deathStaffFighterWarrior", H::deathMage},
      {"natureMaulerWarrior", H::natureMage},
      {"energyGreatswordsmanWarrior", H::swordsman},
      {"fireBrawlerWarrior", H::brawler},
      {"fireArcher", H::archer},
      {"iceArcher", H::archer},
      {"Archer", std::nullopt},
      {"fireKnightWarrior", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(hunter_class::fromId(c.id), c.want) << c.id;
  EXPECT_FALSE(hunter_class::fromId(std::nullopt));
  EXPECT_EQ(hunter_class::canonicalId("berserker"), "axeman");
  // An unknown id comes back unchanged, where fromId gives no value, so a result from canonicalId
  // does not prove that the id is known.
  EXPECT_EQ(hunter_class::canonicalId("knight"), "knight");
  EXPECT_EQ(hunter_class::id(H::energyMage), "energyMage");
}

TEST(HunterClasses, RolesAndTraining) {
  EXPECT_EQ(hunter_class::role(H::none), HunterClassRole::generic);
  EXPECT_EQ(hunter_class::role(H::vampire), HunterClassRole::mage);
  EXPECT_EQ(hunter_class::role(H::stalker), HunterClassRole::warrior);
  EXPECT_EQ(hunter_class::role(H::archer), HunterClassRole::archer);
  EXPECT_TRUE(hunter_class::isPureMage(H::energyMage));
  EXPECT_FALSE(hunter_class::isPureMage(H::necromancer));
  EXPECT_TRUE(hunter_class::canUseGroundSlam(H::axeman));
  EXPECT_FALSE(hunter_class::canUseEnemyPull(H::stalker));

  struct Case {
    int64_t xp;
    H c;
    S skill;
    int64_t want;
  };
  // The boost multiplies: 250 sword XP becomes 250 * 25 = 6,250 for a swordsman, while axe XP
  // stays 250. Negative XP becomes 0. INT64_MAX / 2 times 25 does not fit in 64 bits, so the
  // result has to stop at INT64_MAX instead of overflowing.
  for (const Case& c : {Case{250, H::swordsman, S::sword, 6'250}, Case{250, H::swordsman, S::axe, 250},
                        Case{250, H::none, S::sword, 250}, Case{0, H::fireMage, S::fire, 0},
                        Case{-4, H::none, S::fire, 0}, Case{10, H::brawler, S::club, 250},
                        Case{10, H::vampire, S::axe, 250}, Case{INT64_MAX / 2, H::fireMage, S::fire, INT64_MAX}}) {
    EXPECT_EQ(hunter_class::boostedCombatXp(c.xp, c.c, c.skill), c.want) << hunter_class::id(c.c);
  }
  EXPECT_EQ(hunter_class::proficiencyBoostFor(H::brawler, S::club), 25);
  EXPECT_EQ(hunter_class::proficiencyBoostFor(H::none, S::bareHanded), 0);
}

TEST(HunterClasses, DestinyFollowsTheStrongestSkillThenTheLottery) {
  ElementProgression nothing;
  ScriptedRandom r;
  EXPECT_EQ(hunter_class::resolveDestinedClass(nothing, r), H::brawler);
  EXPECT_EQ(r.ints, 0);
  // Nothing trained: the weapon in hand names the class; a trained skill
  // still outweighs it.
  for (auto [held, want] : {std::pair{S::distance, H::archer}, {S::fire, H::fireMage}, {S::bareHanded, H::brawler}})
    EXPECT_EQ(hunter_class::resolveDestinedClass(nothing, r, held), want);
  ElementProgression swords;
  // A single XP point counts as trained, so sword beats the distance weapon held in the call
  // below.
  swords.setXp(S::sword, 1);
  EXPECT_EQ(hunter_class::resolveDestinedClass(swords, r, S::distance), H::swordsman);

  ElementProgression tie;
  tie.setXp(S::fire, 500);
  tie.setXp(S::ice, 500);
  tie.setXp(S::sword, 400);
  // Fire and ice lead with 500 each and sword's 400 drops out, so the drawn integer chooses
  // between two candidates: 0 gives fire, 1 gives ice.
  for (auto [draw, want] : {std::pair<int64_t, H>{0, H::fireMage}, {1, H::iceMage}}) {
    ScriptedRandom pick;
    pick.intAnswers = {draw};
    EXPECT_EQ(hunter_class::resolveDestinedClass(tie, pick), want);
  }

  ElementProgression clubs;
  clubs.setXp(S::club, 9);
  clubs.setXp(S::staff, 3);  // staff never decides
  ScriptedRandom one;
  EXPECT_EQ(hunter_class::resolveDestinedClass(clubs, one), H::brawler);

  struct Lottery {
    H destined;
    std::deque<double> draws;
    H want;
    int64_t used;
  };
  // The first draw turns a hunter into a vampire below 0.02, so 0.0199 hits and 0.02 misses. After
  // a miss a death mage draws again and becomes a necromancer below 0.5. The used value holds the
  // draw count: a vampire hit ends after one.
  for (const Lottery& l : {Lottery{H::archer, {0.0199}, H::vampire, 1}, Lottery{H::archer, {0.02}, H::archer, 1},
                           Lottery{H::deathMage, {0.5, 0.49}, H::necromancer, 2},
                           Lottery{H::deathMage, {0.5, 0.5}, H::deathMage, 2},
                           Lottery{H::deathMage, {0.01}, H::vampire, 1}}) {
    ScriptedRandom draw;
    draw.realAnswers = l.draws;
    EXPECT_EQ(hunter_class::applySpecializationLottery(l.destined, draw), l.want);
    EXPECT_EQ(draw.reals, l.used);
  }

  ElementProgression death;
  death.setXp(S::death, 10);
  ScriptedRandom full;
  // 0.3 misses the vampire chance and 0.1 falls under the necromancer's 0.5. An integer is drawn
  // even though death is the sole leading skill.
  full.realAnswers = {0.3, 0.1};
  EXPECT_EQ(hunter_class::resolveFromProgression(death, &full), H::necromancer);
  EXPECT_EQ(full.ints, 1);  // the tie pick comes first
  // Without a source the unseeded generator draws.
  const H unseeded = hunter_class::resolveFromProgression(death);
  EXPECT_TRUE(unseeded == H::deathMage || unseeded == H::necromancer || unseeded == H::vampire);
}

TEST(HunterRanks, IdsAndBoosts) {
  EXPECT_EQ(hunter_rank::fromId("a"), HunterRank::a);
  EXPECT_FALSE(hunter_rank::fromId("A"));
  EXPECT_FALSE(hunter_rank::fromId(""));
  EXPECT_FALSE(hunter_rank::fromId(std::nullopt));
  EXPECT_DOUBLE_EQ(hunter_rank::tierBonusPercent(HunterRank::e), 0);
  EXPECT_DOUBLE_EQ(hunter_rank::tierBonusPercent(HunterRank::s), 35);
}

TEST(HunterPassiveDisplay, NumberFormats) {
  EXPECT_EQ(HunterPassiveDisplay::pct(12.0), "12");
  EXPECT_EQ(HunterPassiveDisplay::pct(12.26), "12.3");
  EXPECT_EQ(HunterPassiveDisplay::pct(12.25), "12.3");  // a tie goes up
  EXPECT_EQ(HunterPassiveDisplay::rate(0.3), "0.3");
  EXPECT_EQ(HunterPassiveDisplay::rate(1.0), "1");
  EXPECT_EQ(HunterPassiveDisplay::rate(0.12345), "0.1235");
  EXPECT_EQ(HunterPassiveDisplay::regenIntervalLabel(2.0), "2");
  // A 4 s interval at 1.5 times the frequency is 2.67 s, shown as 2.7. In the next case 3.96
  // rounds to 4.0 and then loses its zero.
  EXPECT_EQ(HunterPassiveDisplay::regenIntervalLabel(4 / 1.5), "2.7");
  EXPECT_EQ(HunterPassiveDisplay::regenIntervalLabel(3.96), "4");
  EXPECT_EQ(HunterPassiveDisplay::regenIntervalLabel(std::nan("")), "NaN");
}

TEST(HunterPassiveDisplay, LinesInTheirOrder) {
  HunterPassiveDisplay::Inputs twice;
  twice.hpRegenFrequencyMultiplier = 2;
  EXPECT_EQ(HunterPassiveDisplay::lines(twice),
            std::vector<std::string>{"Health regenerates twice as often (every 2 s)"});
  EXPECT_TRUE(HunterPassiveDisplay::lines({}).empty());

  HunterPassiveDisplay::Inputs in;
  in.thornsPercent = 34;
  in.valorMaxDamageReductionPercent = 40;
  in.valorDamageReductionPerMissingHpPercent = 0.4;
  in.hpRegenPercentPerTick = 4;
  in.hpRegenFrequencyMultiplier = 1.5;  // no line of its own
  in.manaRegenFrequencyMultiplier = 1.5;
  in.manaRegenSpeedPercent = 20;
  in.manaLeechMultiplier = 2;
  in.distanceDamageNegationMaxPercent = 50;
  // The whole vector is compared, so line order counts: distance comes first though it is set
  // last. The HP multiplier shows only in its interval, 4 / 1.5 = 2.7 s. Both mana lines carry the
  // combined interval, 4 / (1.5 * 1.2) = 2.2 s.
  EXPECT_EQ(HunterPassiveDisplay::lines(in),
            (std::vector<std::string>{
                "Up to 50% damage reduction vs distant attackers (10% per sqm)",
                "34% thorns \u2014 reflect damage to attackers",
                "Valor: +0.4% damage reduction per 1% HP missing (up to +40%)",
                "+4% HP every 2.7 s",
                "Mana regenerates 50% more often (every 2.2 s)",
                "Mana regenerates 20% faster from rites (every 2.2 s)",
                "Mana leech from items, rites and shards x2",
            }));
}

}  // namespace
}  // namespace vorthune
