/*
 * Pins the content and layout of the skill trees: which nodes exist, where they are drawn, what
 * they hang from and what they give per point. SkillTreeCatalog::build makes a fresh list of
 * trees, while SkillTrees::forClassId finds one tree by class id, aliases included. The helpers
 * below go through forClassId and then the node id. Positions are compared as exact numbers, so
 * moving a trunk or fork shows up here at once.
 */
#include <gtest/gtest.h>

#include <set>

#include "sim/progression/skill_loadout.h"
#include "sim/progression/skill_tree_catalog.h"

namespace vorthune {
namespace {

using Stat = SkillStat;

const SkillTree& tree(const char* classId) {
  const SkillTree* t = SkillTrees::forClassId(classId);
  // A missing tree throws, which fails the one test with a readable message, where a null pointer
  // would bring down the whole run. The node helper does the same for a mistyped node id.
  if (!t) throw std::runtime_error(std::string("no tree for ") + classId);
  return *t;
}

const SkillNode& node(const char* classId, const char* id) {
  const SkillNode* n = tree(classId).node(id);
  if (!n) throw std::runtime_error(std::string("no node ") + id);
  return *n;
}

void expectAt(const char* classId, const char* id, double x, double y) {
  const SkillNode& n = node(classId, id);
  // The class and id are added to the message because callers run this in loops, where the line of
  // the failure would not tell which node is off.
  EXPECT_DOUBLE_EQ(n.x, x) << classId << " " << id;
  EXPECT_DOUBLE_EQ(n.y, y) << classId << " " << id;
}

std::vector<std::string> hangs(const char* classId, const char* id) { return node(classId, id).hangsFrom; }

TEST(SkillTreeCatalog, TwelveTreesWithTheirNodeCountsAndUniqueIds) {
  const std::vector<SkillTree> trees = SkillTreeCatalog::build();
  const std::pair<const char*, size_t> want[] = {
      {"brawler", 68},  {"swordsman", 71}, {"axeman", 68},     {"stalker", 67},     {"archer", 61},
      {"fireMage", 23}, {"iceMage", 54},   {"deathMage", 48},  {"natureMage", 57}, {"energyMage", 46},
      {"necromancer", 58}, {"vampire", 24}};
  // This has to stop the test on a mismatch, because the loop indexes want with the tree's
  // position, and a longer list would read past its end. The order is fixed too: index 5 below is
  // the fire mage.
  ASSERT_EQ(trees.size(), 12u);
  for (size_t i = 0; i < trees.size(); ++i) {
    const SkillTree& t = trees[i];
    EXPECT_EQ(t.classId(), want[i].first);
    EXPECT_EQ(t.nodes().size(), want[i].second) << t.classId();
    std::set<std::string> ids;
    int exclusive = 0;
    for (const SkillNode& n : t.nodes()) {
      EXPECT_TRUE(ids.insert(n.id).second) << t.classId() << " repeats " << n.id;
      // Every prerequisite is a node of the tree, and only the warriors' first
      // trunk node has two.
      for (const std::string& pre : n.hangsFrom) EXPECT_TRUE(t.node(pre)) << t.classId() << " " << n.id;
      // The root is recognised by address, so t.nodes() and t.root() must refer to the same stored
      // node and not to copies.
      if (&n != &t.root()) {
        EXPECT_LE(n.hangsFrom.size(), 1u) << t.classId() << " " << n.id;
      }
      if (!n.branchId) {
        EXPECT_EQ(n.kind, SkillNodeKind::core) << n.id;
      }
    }
    // Two exclusive branches are the routes a player chooses between, and "renewal" must stay the
    // last branch of the list.
    for (const SkillBranch& b : t.branches()) exclusive += b.exclusive ? 1 : 0;
    EXPECT_EQ(exclusive, 2) << t.classId();
    EXPECT_EQ(t.branches().back().id, "renewal");
  }
  EXPECT_EQ(trees[5].title(), "Fire Mage");
  EXPECT_FALSE(SkillTrees::forClassId("none"));
  EXPECT_FALSE(SkillTrees::forClassId(""));
  EXPECT_FALSE(SkillTrees::forClassId(std::nullopt));
  EXPECT_EQ(SkillTrees::forClassId("berserker"), SkillTrees::forClassId("axeman"));
}

TEST(SkillTreeCatalog, RouteTreesForkAndKeepToTheirColumns) {
  // A fork at the end of a three-node trunk.
  for (auto [cls, a, b] : {std::tuple{"iceMage", "biting_cold_1", "frost_mastery"},
                           std::tuple{"deathMage", "necrology", "malice_1"},
                           std::tuple{"energyMage", "thunderclap_1", "arc_1"}}) {
    // The two paths mirror each other around the centre line at x = 50: 30 and 70 at the fork,
    // then 14 and 86 for the outer columns below. Both start from the same trunk node.
    expectAt(cls, a, 30, 44);
    expectAt(cls, b, 70, 44);
    EXPECT_EQ(hangs(cls, a), std::vector<std::string>{"attunement"});
    EXPECT_EQ(hangs(cls, b), std::vector<std::string>{"attunement"});
  }
  expectAt("iceMage", "hoarfrost_1", 14, 53.5);
  expectAt("iceMage", "splinter_1", 86, 53.5);
  // Trunks that go on past the fork push the paths outward.
  expectAt("necromancer", "bone_legion_1", 20, 44);
  // Here the fork sits at 20 and 80 rather than 30 and 70, which leaves the middle free for trunk
  // nodes such as warded at x = 50.
  expectAt("necromancer", "reaping_1", 80, 44);
  expectAt("necromancer", "grave_tether_1", 6, 53.5);
  expectAt("necromancer", "warded", 50, 63);
  // Trunk nodes near the end are 13 apart, 63 + 13 = 76. The nature mage below shows the same
  // step: 232, 245 and 258.
  expectAt("necromancer", "unshakable", 50, 76);
  expectAt("archer", "keen_eye_1", 20, 44);
  expectAt("archer", "crippling_shot_1", 6, 53.5);
  expectAt("archer", "steady_pulse", 47.5, 37);
  expectAt("archer", "sidestep", 52.5, 76);
  expectAt("archer", "crippled_prey", 6, 281.5);
  expectAt("archer", "warded", 50, 89);
  expectAt("stalker", "shadow_arts", 47.5, 89);
  expectAt("stalker", "relentless", 80, 272);
  expectAt("stalker", "unshakable", 50, 115);
  expectAt("natureMage", "breath_of_the_forest", 52.5, 154);
  expectAt("natureMage", "tree_bark_skin", 20, 161);
  // Both forks of the nature mage start at y = 161, 7 below breath_of_the_forest, the trunk node
  // they follow.
  expectAt("natureMage", "kindred_touch_1", 80, 161);
  expectAt("natureMage", "verdant_touch_7", 52.5, 232);
  expectAt("natureMage", "warded", 50, 245);
  expectAt("natureMage", "unshakable", 50, 258);
  EXPECT_EQ(hangs("natureMage", "tree_bark_skin"), std::vector<std::string>{"breath_of_the_forest"});
  // Twigs hang from the first trunk node.
  expectAt("iceMage", "toughness", 37, 16);
  expectAt("iceMage", "endless_vigor", 30, 30);
  expectAt("iceMage", "clarity", 63, 16);
  EXPECT_EQ(hangs("iceMage", "clarity"), std::vector<std::string>{"arcane_wellspring"});
}

TEST(SkillTreeCatalog, WarriorsOpenWithSlamOrLeap) {
  // wardY differs because the swordsman's trunk is longer: 128 - 89 = 39, or three steps of 13.
  // The other positions are the same for the three classes.
  for (auto [cls, first, wardY] : {std::tuple{"brawler", "iron_hide", 89.0},
                                   std::tuple{"swordsman", "soldiers_constitution", 128.0},
                                   std::tuple{"axeman", "reavers_constitution", 89.0}}) {
    expectAt(cls, "ground_slam", 27, 0);
    expectAt(cls, "leap", 73, 0);
    EXPECT_TRUE(hangs(cls, "ground_slam").empty());
    EXPECT_TRUE(hangs(cls, "leap").empty());
    expectAt(cls, first, 50, 11);
    // Two prerequisites make the opening a choice between slam and leap, and the order of the ids
    // in the list is compared as well.
    EXPECT_EQ(hangs(cls, first), (std::vector<std::string>{"ground_slam", "leap"}));
    expectAt(cls, "stoneform", 22, 266.5);
    expectAt(cls, "hobble_5", 78, 190.5);
    expectAt(cls, "warded", 50, wardY);
    expectAt(cls, "unshakable", 50, wardY + 13);
    expectAt(cls, "endless_fury", 23, -24);
    expectAt(cls, "endless_flow", 78, -33);
    EXPECT_TRUE(tree(cls).isExclusive(node(cls, "stoneform")));
  }
  // Only the brawler's quake nodes are scaled, to the nearest half.
  const double brawler[] = {8.5, 8.5, 16.5, 16.5}, others[] = {25, 25, 50, 50};
  const char* quakes[] = {"quake_1", "quake_2", "quake_3", "quake_4"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_DOUBLE_EQ(node("brawler", quakes[i]).valueAt(Stat::groundSlamDamagePercent, 1), brawler[i]);
    EXPECT_DOUBLE_EQ(node("axeman", quakes[i]).valueAt(Stat::groundSlamDamagePercent, 1), others[i]);
  }
  EXPECT_DOUBLE_EQ(node("brawler", "tremor_1").valueAt(Stat::groundSlamSlowPercent, 1), 10);
}

TEST(SkillTreeCatalog, ShapeTreesAndRoots) {
  expectAt("fireMage", "wildfire", 32, 88);
  expectAt("fireMage", "phoenix_ward", 68, 88);
  EXPECT_EQ(hangs("fireMage", "flame_mastery"), std::vector<std::string>{"attunement"});
  EXPECT_EQ(hangs("fireMage", "mana_skin"), std::vector<std::string>{"attunement"});
  // The roots are placed relative to the tree's start. For the warriors fury sits at (23, -24) and
  // flow at (78, -33); here both move down by 7.
  expectAt("fireMage", "endless_fury", 23, 7 - 24);
  expectAt("fireMage", "endless_flow", 78, 7 - 33);

  expectAt("vampire", "sanguine_thirst", 62, 6);
  expectAt("vampire", "night_blood", 56, 19);
  expectAt("vampire", "nocturne", 60, 33);
  expectAt("vampire", "predator", 62.5, 46);
  EXPECT_EQ(hangs("vampire", "predator"), std::vector<std::string>{"nocturne"});
  expectAt("vampire", "deep_bite", 72, 46);
  expectAt("vampire", "blood_magic", 46, 41);
  EXPECT_EQ(hangs("vampire", "deep_bite"), std::vector<std::string>{"nocturne"});
  EXPECT_EQ(hangs("vampire", "blood_magic"), std::vector<std::string>{"nocturne"});
  expectAt("vampire", "warded", 54, 59);
  EXPECT_EQ(hangs("vampire", "warded"), std::vector<std::string>{"predator"});
  // The vampire's start at (62, 6) lies 12 right of and 6 below (50, 0), and the roots move with
  // it: 23 + 12 = 35 and -24 + 6 = -18, then 78 + 12 = 90 and -33 + 6 = -27.
  expectAt("vampire", "endless_fury", 35, -18);
  expectAt("vampire", "endless_flow", 90, -27);

  const SkillNode& recovery = node("fireMage", "endless_recovery");
  EXPECT_EQ(recovery.maxPoints, SkillTreeCatalog::kRegenRootMaxPoints);
  // A point is worth 0.3, so 333 points give 99.9 and the 334th passes 100. perPoint shows the raw
  // product, and valueAt cuts it to 100.
  EXPECT_DOUBLE_EQ(recovery.perPoint.front().second * 334, 100.2);  // before the cap
  EXPECT_DOUBLE_EQ(recovery.valueAt(Stat::regenHpPercentPerTick, 334), 100);
  EXPECT_EQ(recovery.colorRgb, 0xD9534F);
  EXPECT_EQ(recovery.hangsFrom, std::vector<std::string>{"arcane_wellspring"});
  // An empty maxPoints means that the node has no limit, so callers must check for a value before
  // comparing points with it.
  EXPECT_FALSE(node("fireMage", "endless_fury").maxPoints);
  EXPECT_EQ(node("fireMage", "endless_alacrity").maxPoints, 75);
}

TEST(SkillTreeCatalog, NodeContent) {
  const SkillNode& wellspring = node("iceMage", "arcane_wellspring");
  EXPECT_DOUBLE_EQ(wellspring.valueAt(Stat::regenManaPercentPerTick, 1), 1);
  EXPECT_DOUBLE_EQ(wellspring.valueAt(Stat::regenManaPercentPerTick, 2), 2);
  // The steps are 1, 2 and 4, so the value can't be found by multiplying the first point. Code
  // that needs a node's total has to ask valueAt.
  EXPECT_DOUBLE_EQ(wellspring.valueAt(Stat::regenManaPercentPerTick, 3), 4);
  EXPECT_EQ(wellspring.maxPoints, 3);
  EXPECT_DOUBLE_EQ(node("iceMage", "frost_mastery").valueAt(Stat::spellDamagePercent, 10), 20);
  EXPECT_EQ(node("iceMage", "frost_mastery").title, "Cryomancy");
  EXPECT_DOUBLE_EQ(node("iceMage", "avalanche").valueAt(Stat::frostAreaDamagePercent, 5), 200);
  EXPECT_DOUBLE_EQ(node("natureMage", "bramble_fury").valueAt(Stat::forceOfNatureDamagePercent, 2), 20);
  EXPECT_DOUBLE_EQ(node("vampire", "night_blood").valueAt(Stat::regenManaPercentPerTick, 1), 0.5);
  EXPECT_EQ(node("natureMage", "deep_roots_5").kind, SkillNodeKind::notable);
  EXPECT_EQ(node("natureMage", "deep_roots_4").title, "Deep Roots IV");
  // A title is kept apart from its id: frost_mastery is shown as Cryomancy, and pinning_shot_2
  // carries the numeral III. Neither can be worked out from the other.
  EXPECT_EQ(node("archer", "pinning_shot_2").title, "Frostbite III");
  EXPECT_EQ(node("archer", "coup_de_grace_1").title, "Coup de Gr\u00e2ce I");
  EXPECT_FALSE(node("archer", "hunters_constitution").maxPoints);

  // Keystones carry their abilities, the same objects in every build.
  const SkillNode& bastion = node("brawler", "last_bastion");
  // The assertion stops the test before the null pointer would be followed in the next line.
  ASSERT_TRUE(bastion.ability);
  EXPECT_DOUBLE_EQ(bastion.ability->lastStandHpPercent, 35);
  // The pointers are compared, not the contents: the brawler and the swordsman share one ability
  // object although their nodes have different ids.
  EXPECT_EQ(bastion.ability, node("swordsman", "second_wind").ability);
  EXPECT_EQ(node("energyMage", "static_field").ability->staticChainTargets, 2);
  const std::vector<SkillTree> again = SkillTreeCatalog::build();
  // Index 0 is the brawler. A second build makes new trees but has to reuse the ability objects,
  // so that a pointer to a keystone's ability means the same thing whichever build it came from.
  EXPECT_EQ(again[0].node("last_bastion")->ability, bastion.ability);
  EXPECT_EQ(node("fireMage", "phoenix_ward").effectLines(),
            (std::vector<std::string>{
                "Rebirth: a killing blow leaves you at 25% HP with 3 seconds of immunity instead",
                "6 minute cooldown (kept across relogs)"}));
}

}  // namespace
}  // namespace vorthune
