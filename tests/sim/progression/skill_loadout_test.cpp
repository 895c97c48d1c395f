/*
 * Follows spent skill points from a SkillPointMap through SkillTrees into a SkillLoadout, which
 * holds the summed stats and a list of abilities. Loadouts are shared objects cached on the map,
 * so many checks compare pointers to tell a reused loadout from a rebuilt one. The getters turn
 * raw stats into rounded, capped or HP-dependent values, and incomingDefense joins several of
 * them. SkillAbilityIds gives the loadouts' abilities numeric ids that live only as long as the
 * abilities are in use.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "sim/progression/skill_loadout.h"

namespace vorthune {
namespace {

using Stat = SkillStat;

// A loadout with one value set, for the getters.
SkillLoadout with(Stat stat, double v) {
  std::array<double, kSkillStatCount> values{};
  // The braces above zero the whole array, so a getter under test sees one stat and nothing from
  // the others.
  values[static_cast<size_t>(stat)] = v;
  return SkillLoadout(values, {});
}

TEST(SkillLoadout, SumsNodesAndAddsOneSkillTreeAbility) {
  // "toughness" gives 2 % max HP a point, "warded" 2 % elemental resistance.
  const SkillPointMap points{{"toughness", 2}, {"warded", 1}, {"arcane_wellspring", 3}, {"unknown", 4},
                             {"clarity", 0}};
  // Two points of toughness give 2 * 2 = 4 % max HP. The third point of arcane_wellspring brings
  // its total to 4, not 3, because its steps are uneven. The unknown id and the entry with 0
  // points must add nothing, hence the 0 for max mana.
  const auto l = SkillTrees::loadout("iceMage", points);
  EXPECT_DOUBLE_EQ(l->value(Stat::maxHpPercent), 4);
  EXPECT_DOUBLE_EQ(l->value(Stat::elementalResistancePercent), 2);
  EXPECT_DOUBLE_EQ(l->value(Stat::regenManaPercentPerTick), 4);
  EXPECT_DOUBLE_EQ(l->value(Stat::maxManaPercent), 0);
  ASSERT_EQ(l->abilities().size(), 1u);
  const UniqueWeaponAbility& tree = *l->abilities().front();
  EXPECT_EQ(tree.summary, "Skill tree");
  EXPECT_EQ(tree.groundSlamBonusElement, "physical");
  EXPECT_TRUE(tree.lines.empty());
  EXPECT_DOUBLE_EQ(tree.maxHpPercent, 4);
  EXPECT_DOUBLE_EQ(tree.elementalResistancePercent, 2);

  // Damage reduction travels as damage received, negated; node abilities come first.
  const auto sword = SkillTrees::loadout("swordsman", SkillPointMap{{"bulwark", 6}, {"second_wind", 1}});
  ASSERT_EQ(sword->abilities().size(), 2u);
  EXPECT_DOUBLE_EQ(sword->abilities()[0]->lastStandHealPercent, 20);
  // The reduction from six bulwark points arrives as -6 because the ability field counts damage
  // received, where less is better.
  EXPECT_DOUBLE_EQ(sword->abilities()[1]->damageReceivedPercent, -6);

  // Nothing of the nine ability stats: no "Skill tree" ability.
  EXPECT_TRUE(SkillTrees::loadout("iceMage", SkillPointMap{{"hoarfrost_1", 1}})->abilities().empty());
}

TEST(SkillLoadout, TwoNodesOfOneStatMakeOneAbility) {
  auto node = [](const char* id) {
    SkillNode n;
    n.id = id;
    n.maxPoints = 1;
    n.perPoint = {{Stat::maxHpPercent, 2}};
    return n;
  };
  const SkillTree tree({}, "testClass", {node("a"), node("b")}, "Test");
  // Two nodes with 2 % each must merge into one ability of 4 %. Two separate abilities would
  // change the ability count and any merge that takes only the strongest.
  const auto l = SkillTrees::build(tree, SkillPointMap{{"a", 1}, {"b", 1}});
  EXPECT_DOUBLE_EQ(l->value(Stat::maxHpPercent), 4);
  ASSERT_EQ(l->abilities().size(), 1u);
  EXPECT_DOUBLE_EQ(l->abilities()[0]->maxHpPercent, 4);
  // Past its limit a node counts its limit.
  EXPECT_DOUBLE_EQ(SkillTrees::build(tree, SkillPointMap{{"a", 7}})->value(Stat::maxHpPercent), 2);
}

TEST(SkillLoadout, EmptyMapsAndClasslessCharactersShareTheEmptyLoadout) {
  // The comparisons below are between pointers, so a freshly built loadout that merely holds zeros
  // would fail them.
  const auto& empty = SkillLoadout::empty();
  EXPECT_EQ(SkillTrees::loadout("iceMage", SkillPointMap{}), empty);
  EXPECT_EQ(SkillTrees::loadout(std::nullopt, SkillPointMap{{"toughness", 1}}), empty);
  EXPECT_EQ(SkillTrees::loadout("none", SkillPointMap{{"toughness", 1}}), empty);
  EXPECT_TRUE(empty->abilities().empty());
  // Legacy class ids find their class's tree.
  EXPECT_DOUBLE_EQ(SkillTrees::loadout("berserker", SkillPointMap{{"reavers_constitution", 2}})->flatMaxHp(), 40);
}

TEST(SkillLoadout, CachedOnTheMapUntilItChanges) {
  SkillPointMap points{{"toughness", 1}};
  const auto first = SkillTrees::loadout("fireMage", points);
  EXPECT_EQ(SkillTrees::loadout("fireMage", points), first);  // the same object
  points.set("toughness", 2);
  const auto second = SkillTrees::loadout("fireMage", points);
  // set has to invalidate the cached loadout. The old object is left as it was, since first is
  // still held here while second carries the new total of 2 * 2 = 4 %.
  EXPECT_NE(second, first);
  EXPECT_DOUBLE_EQ(second->value(Stat::maxHpPercent), 4);
  EXPECT_EQ(SkillTrees::loadout("fireMage", points), second);
  // Another class, the same map: a loadout of that class's tree.
  EXPECT_DOUBLE_EQ(SkillTrees::loadout("archer", points)->value(Stat::maxHpPercent), 4);
  // iron_hide is not a vampire node, so its points are ignored instead of being looked up in
  // another class's tree.
  EXPECT_DOUBLE_EQ(SkillTrees::loadout("vampire", SkillPointMap{{"iron_hide", 3}})->flatMaxHp(), 0);
  // Removing the point and putting it back is a change, even if the contents
  // end as they were: never a stale answer.
  points.erase("toughness");
  points.set("toughness", 2);
  EXPECT_NE(SkillTrees::loadout("fireMage", points), second);
  // A copy answers for its own contents.
  SkillPointMap copy = points;
  copy.add("toughness", 1);
  // The copy has three points of toughness, 3 * 2 = 6 %, and the original keeps two. A cache entry
  // carried over by the copy must not answer for the changed map.
  EXPECT_DOUBLE_EQ(SkillTrees::loadout("fireMage", copy)->value(Stat::maxHpPercent), 6);
  EXPECT_DOUBLE_EQ(SkillTrees::loadout("fireMage", points)->value(Stat::maxHpPercent), 4);
}

TEST(SkillLoadout, Getters) {
  // Halves round away from zero in both directions, so 20.5 gives 21 and -20.5 gives -21.
  EXPECT_EQ(with(Stat::maxHp, 20.5).flatMaxHp(), 21);
  EXPECT_EQ(with(Stat::maxHp, 20.4).flatMaxHp(), 20);
  EXPECT_EQ(with(Stat::maxHp, -20.5).flatMaxHp(), -21);
  EXPECT_DOUBLE_EQ(with(Stat::regenHpPercentPerTick, 120).passiveRegenHpPercentPerTick(), 100);
  EXPECT_DOUBLE_EQ(with(Stat::manaRegenFrequencyPercent, 50).passiveManaRegenFrequencyMultiplier(), 1.5);
  EXPECT_DOUBLE_EQ(with(Stat::valorMaxPercent, 40).valorDamageReductionPercentPerMissingHpPercent(), 0.4);
  EXPECT_TRUE(with(Stat::iceShield, 1).iceShield());
  EXPECT_FALSE(with(Stat::iceShield, 0.99).iceShield());
  EXPECT_TRUE(with(Stat::groundSlamPull, 1).groundSlamPulls());
  // 0.5 a level times level 1 is 0.5, which rounds up to 1. The next case is held at 9999.
  EXPECT_EQ(with(Stat::bonusHpPerLevel, 0.5).passiveBonusHpForLevel(0), 1);  // level 0 counts as 1
  EXPECT_EQ(with(Stat::bonusHpPerLevel, 1).passiveBonusHpForLevel(20000), 9999);

  const SkillLoadout distance = with(Stat::distanceDamageReductionMaxPercent, 25);
  EXPECT_DOUBLE_EQ(distance.passiveDistanceDamageNegationPercent(0.9), 0);
  // Negation grows by 10 for each whole step of distance: 2.5 counts as 2 and gives 20, 0.9 counts
  // as 0, and 7 would give 70 but stops at the stat's 25.
  EXPECT_DOUBLE_EQ(distance.passiveDistanceDamageNegationPercent(2.5), 20);
  EXPECT_DOUBLE_EQ(distance.passiveDistanceDamageNegationPercent(7), 25);
  EXPECT_DOUBLE_EQ(distance.passiveDistanceDamageNegationPercent(std::nan("")), 0);
  EXPECT_DOUBLE_EQ(SkillLoadout().passiveDistanceDamageNegationPercent(7), 0);

  // The missing-HP curves: life steal is full only at 0 HP, rage and valor at 1 %.
  const SkillLoadout leech = with(Stat::missingHpLifeStealMaxPercent, 10);
  EXPECT_DOUBLE_EQ(leech.missingHpLifeStealBonusPercent(50, 100), 5);
  EXPECT_DOUBLE_EQ(leech.missingHpLifeStealBonusPercent(100, 100), 0);
  const SkillLoadout rage = with(Stat::rageMaxPercent, 82);
  EXPECT_DOUBLE_EQ(rage.axeRageBonusPercent(1, 100), 82);
  // The curve divides the missing share by 0.99, so it reaches its full value at 1 % HP: (1 -
  // 0.01) / 0.99 = 1. At half HP it is 0.5 / 0.99, about 41.4 of 82. A maximum HP of 0 must give 0
  // instead of a division by zero.
  EXPECT_DOUBLE_EQ(rage.axeRageBonusPercent(50, 100), 82 * (0.5 / 0.99));
  EXPECT_DOUBLE_EQ(rage.axeRageBonusPercent(10, 0), 0);
  EXPECT_DOUBLE_EQ(SkillLoadout().axeRageBonusPercent(1, 100), 0);
  // At 0 HP the formula alone would give 1 / 0.99 of the maximum, so the value has to be capped at
  // 40.
  EXPECT_DOUBLE_EQ(with(Stat::valorMaxPercent, 40).valorDamageReductionPercent(0, 100), 40);
}

TEST(SkillLoadout, ClassDefenceFromTheLoadout) {
  const SkillPointMap points{{"soldiers_constitution", 1}, {"resolve", 1}, {"shield_discipline", 1}};
  // At 50 of 100 HP the class reduction is 20 * (0.5 / 0.99), about 10.1. Distance 3.4 counts as
  // three whole steps, hence 30, and a physical defence of -5 is raised to 0. Without a class the
  // points count for nothing and the defence of 12 passes through.
  const auto d = hunter_class::incomingDefense(50, "greatswordsman", 100, points, 3.4, -5);
  EXPECT_DOUBLE_EQ(d.classDamageReductionPercent, 20 * (0.5 / 0.99));
  EXPECT_DOUBLE_EQ(d.physicalDefensePercent, 0);
  EXPECT_DOUBLE_EQ(d.distanceNegationPercent, 30);
  EXPECT_EQ(hunter_class::incomingDefense(50, std::nullopt, 100, points, 3.4, 12),
            (hunter_class::IncomingDefense{0, 12, 0}));
}

TEST(SkillLoadout, BotsHoldTheTrunkAndEverySpellNode) {
  EXPECT_TRUE(SkillTrees::trunkPoints("none").empty());
  // Trunk nodes are filled to their limit, or get one point where there is no limit. Off the trunk
  // the spell nodes get a point, while upgrades such as quake_1 and roots such as endless_fury
  // stay at 0.
  const SkillPointMap bot = SkillTrees::trunkPoints("brawler");
  EXPECT_EQ(bot.get("iron_hide"), 1);       // unlimited: one point
  EXPECT_EQ(bot.get("mending_flesh"), 3);   // full
  EXPECT_EQ(bot.get("ground_slam"), 1);     // spell nodes of both routes
  EXPECT_EQ(bot.get("leap"), 1);
  EXPECT_EQ(bot.get("perseverance"), 1);
  EXPECT_EQ(bot.get("quake_1"), 0);
  EXPECT_EQ(bot.get("endless_fury"), 0);
  const SkillPointMap nature = SkillTrees::trunkPoints("natureMage");
  EXPECT_EQ(nature.get("revive"), 1);
  EXPECT_EQ(nature.get("breath_of_the_forest"), 1);
}

TEST(SkillAbilityIds, StableIdsSharedByEqualAbilitiesAndReleasedWithTheirLoadouts) {
  const SkillPointMap points{{"toughness", 1}, {"phoenix_ward", 1}};
  const auto a = SkillTrees::loadout("fireMage", points);
  // Two ids are expected: one for the keystone's own ability, which comes first, and one for the
  // "Skill tree" ability built from toughness.
  const std::vector<int64_t> ids = SkillAbilityIds::idsFor(*a);
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_LE(ids[0], SkillAbilityIds::kFirstId);
  EXPECT_EQ(SkillAbilityIds::idsFor(*a), ids);
  EXPECT_EQ(SkillAbilityIds::lookup(ids[0]), a->abilities()[0]);
  EXPECT_EQ(SkillAbilityIds::lookup(ids[1]), a->abilities()[1]);
  EXPECT_FALSE(SkillAbilityIds::lookup(-699'999));
  EXPECT_FALSE(SkillAbilityIds::lookup(42));
  EXPECT_FALSE(SkillAbilityIds::lookup(-799'999'999));

  // An equal loadout built from another map shares the "Skill tree" ability and its id.
  const SkillPointMap same{{"phoenix_ward", 1}, {"toughness", 1}};
  const auto b = SkillTrees::loadout("fireMage", same);
  // The loadouts are different objects, so the equal ids below come from matching the abilities
  // themselves. The first loadout must still be alive here, or its ids would already be released.
  EXPECT_NE(a, b);
  const std::vector<int64_t> other = SkillAbilityIds::idsFor(*b);
  EXPECT_EQ(other[0], ids[0]);  // the keystone
  EXPECT_EQ(other[1], ids[1]);

  // Many rebuilds do not grow the table: released ids go, and are never reused.
  const size_t before = SkillAbilityIds::liveIds();
  int64_t lowest = 0;
  // Each pass builds a new map with another endless_vigor value and drops it at the end, which
  // should release the ids of that pass. One id above the earlier count is tolerated. lowest
  // remembers the smallest id handed out.
  for (int i = 1; i <= 500; ++i) {
    const SkillPointMap grown{{"toughness", 1 + i % 5}, {"endless_vigor", i}};
    for (int64_t id : SkillAbilityIds::idsFor(*SkillTrees::loadout("iceMage", grown))) lowest = std::min(lowest, id);
  }
  EXPECT_LE(SkillAbilityIds::liveIds(), before + 1);
  const SkillPointMap fresh{{"toughness", 5}, {"endless_vigor", 1}};
  const auto last = SkillTrees::loadout("iceMage", fresh);
  // Ids count downwards, so an id below the lowest of the loop proves that a released one was not
  // handed out again.
  EXPECT_LT(SkillAbilityIds::idsFor(*last).front(), lowest);
}

}  // namespace
}  // namespace vorthune
