/*
 * Exercises skill nodes, the tree that links them and the English text built from their stats, all
 * on small hand-built data instead of the game's real trees. Nodes are made in memory, asked for
 * the value of a stat at a point count, then joined into a five-node tree to check branch choice
 * and links by index. The last two tests turn stat values into display lines, first one stat at a
 * time and then for a whole node.
 */
#include <gtest/gtest.h>

#include "sim/progression/number_text.h"
#include "sim/progression/skill_tree.h"

namespace vorthune {
namespace {

using Stat = SkillStat;

// Fields not passed here keep their defaults, so a test that needs a value cap sets maxValue on
// the result afterwards.
SkillNode nodeWith(std::optional<int64_t> maxPoints, std::vector<std::pair<Stat, double>> perPoint,
                   std::vector<std::pair<Stat, std::vector<double>>> perRank = {}) {
  SkillNode n;
  n.id = "n";
  n.maxPoints = maxPoints;
  n.perPoint = std::move(perPoint);
  n.perRank = std::move(perRank);
  return n;
}

TEST(SkillNode, ValueGrowsWithPointsUnderItsLimits) {
  // Takes five points but lists three ranks, so points four and five must hold the last listed
  // value, 2.0, instead of reading past the list.
  const SkillNode ranks = nodeWith(5, {}, {{Stat::lifeStealPercent, {0.5, 1.0, 2.0}}});
  // The two sources add up: at two points the rank list gives 20 and the per-point part 2 * 1, so
  // 22.
  const SkillNode both = nodeWith(std::nullopt, {{Stat::lifeStealPercent, 1}}, {{Stat::lifeStealPercent, {10, 20}}});
  // 334 points are worth 334 * 0.3 = 100.2, just over the cap of 100, while 333 would still give
  // 99.9.
  SkillNode capped = nodeWith(334, {{Stat::regenHpPercentPerTick, 0.3}});
  capped.maxValue = 100;
  struct Case {
    const char* what;
    const SkillNode& node;
    Stat stat;
    int64_t points;
    double want;
  };
  const Stat ls = Stat::lifeStealPercent, regen = Stat::regenHpPercentPerTick;
  const Case cases[] = {
      {"no points", ranks, ls, 0, 0},
      {"negative points", ranks, ls, -3, 0},
      {"first rank", ranks, ls, 1, 0.5},
      {"third rank", ranks, ls, 3, 2.0},
      {"holds the last rank", ranks, ls, 5, 2.0},
      {"rank plus per point", both, ls, 2, 22},
      {"ten points", capped, regen, 10, 3},
      {"capped value", capped, regen, 334, 100},
      {"beyond the limit", capped, regen, 400, 100},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(c.node.valueAt(c.stat, c.points), c.want) << c.what;
  EXPECT_DOUBLE_EQ(ranks.valueAt(Stat::maxHp, 3), 0);  // a stat the node does not touch
  EXPECT_TRUE(capped.even());
  EXPECT_FALSE(ranks.even());
  // The stat sits in both perPoint and perRank but must be listed once.
  EXPECT_EQ(both.stats(), std::vector<Stat>{Stat::lifeStealPercent});
}

TEST(SkillTree, ChosenExclusiveBranchSkipsEmptyAndUnknownEntries) {
  // A node built without a hangs list has no prerequisite, which is the case for both root and
  // ghost.
  auto make = [](std::string id, std::optional<std::string> branch, std::vector<std::string> hangs = {}) {
    SkillNode n;
    n.id = std::move(id);
    n.branchId = std::move(branch);
    n.hangsFrom = std::move(hangs);
    return n;
  };
  const SkillTree tree({{"left", "Left", "", 0, true}, {"right", "Right", "", 0, true}, {"open", "Open", "", 0, false}},
                       "testClass",
                       {make("root", std::nullopt), make("l1", "left", {"root"}), make("r1", "right", {"root"}),
                        make("o1", "open", {"root"}), make("ghost", "nowhere")},
                       "Test");
  EXPECT_EQ(tree.root().id, "root");
  // Entries are passed over until r1: l1 holds zero points, unknown is no node, and o1 lies in a
  // branch that is not exclusive.
  EXPECT_EQ(tree.chosenExclusiveBranch(SkillPointMap{{"l1", 0}, {"unknown", 4}, {"o1", 2}, {"r1", 1}, {"l1x", 1}})->id,
            "right");
  EXPECT_EQ(tree.chosenExclusiveBranch(SkillPointMap{{"root", 1}, {"o1", 1}}), nullptr);
  EXPECT_FALSE(tree.isExclusive(*tree.node("o1")));
  EXPECT_TRUE(tree.isExclusive(*tree.node("l1")));
  EXPECT_EQ(tree.branchOf(*tree.node("ghost")), nullptr);  // a branch the tree lacks
  // Indices follow the order the nodes were given in, so root is 0 and l1, r1, o1 are 1 to 3.
  EXPECT_EQ(tree.prerequisitesOf(*tree.indexOf("l1")), std::vector<size_t>{0});
  EXPECT_EQ(tree.dependentsOf(0), (std::vector<size_t>{1, 2, 3}));
  EXPECT_EQ(tree.node("nope"), nullptr);
}

TEST(SkillStatTexts, NumbersWordsAndTurnedValues) {
  EXPECT_EQ(SkillStatText::number(0.5), "0.5");
  EXPECT_EQ(SkillStatText::number(20), "20");
  EXPECT_EQ(SkillStatText::number(1.25), "1.25");
  EXPECT_EQ(SkillStatText::number(0.30), "0.3");
  EXPECT_EQ(SkillStatText::number(2.0 / 3), "0.67");
  EXPECT_EQ(SkillStatText::number(-6), "-6");
  // Rounding to two decimals leaves zero here, and the minus sign must go with it: "0", not "-0".
  EXPECT_EQ(SkillStatText::number(-0.001), "0");

  EXPECT_EQ(skill_stat::describe(Stat::groundSlamRadiusTiles, 1), "Ground Slam reaches 1 square further");
  // The singular belongs to exactly 1; zero and fractions take the plural.
  for (double v : {2.0, 0.0, 0.5}) {
    EXPECT_EQ(skill_stat::describe(Stat::groundSlamRadiusTiles, v),
              "Ground Slam reaches " + SkillStatText::number(v) + " squares further");
  }
  EXPECT_EQ(skill_stat::describe(Stat::leapCooldownSeconds, 1), "Leap is ready 1 second sooner");
  EXPECT_EQ(skill_stat::describe(Stat::iceMissileRicochetTargets, 2), "Heavy Ice Missile ricochets to 2 more enemies");
  EXPECT_EQ(skill_stat::describe(Stat::bowSplitTargets, 1), "Bow attacks hop to 1 more enemy near the target");
  // The value is added to a base before it is shown: 2 + 50 / 100 = 2.5, and for Double Hit below
  // 50 + 25 = 75.
  EXPECT_EQ(skill_stat::describe(Stat::shadowStepPercent, 50),
            "Night Dash's shadow step multiplies damage by 2.5 instead of 2");
  EXPECT_EQ(skill_stat::describe(Stat::doubleHitPercent, 25), "Double Hit's second hit deals 75% instead of 50%");
  EXPECT_EQ(skill_stat::describe(Stat::damageReductionPercent, 6), "-6% damage received");
  EXPECT_EQ(skill_stat::describe(Stat::iceShield, 1),
            "Magic Shield becomes Ice Shield: +20% physical resistance while it is up");
  EXPECT_EQ(skill_stat::describe(Stat::summonGuardPercent, 10),
            "10% of the damage you take is dealt to your summon instead");
  EXPECT_EQ(skill_stat::index(Stat::summonGuardPercent), 147);

  int unlocks = 0;
  // The cast needs the stats to be numbered from zero without gaps up to kSkillStatCount.
  for (int i = 0; i < kSkillStatCount; ++i) unlocks += skill_stat::unlocksSpell(static_cast<Stat>(i)) ? 1 : 0;
  EXPECT_EQ(unlocks, 8);
}

TEST(SkillStatTexts, NodeLinesAreItsStatsThenItsAbility) {
  SkillNode n = nodeWith(5, {{Stat::maxHp, 20}, {Stat::thornsPercent, 3}});
  n.ability = std::make_shared<const UniqueWeaponAbility>(
      UniqueWeaponAbility{.cleaveDamagePercent = 60, .lines = {"Cleave: one", "Cleave: two"}});
  // The stat lines show what one point gives, 20 and 3, not the total at the limit of five, and
  // the ability's own lines follow unchanged.
  EXPECT_EQ(n.effectLines(), (std::vector<std::string>{"+20 max HP", "Reflects 3% of damage taken back at the attacker",
                                                       "Cleave: one", "Cleave: two"}));
}

}  // namespace
}  // namespace vorthune
