/*
 * Checks the rules that decide how skill points are earned, spent, planned, repaired and reset,
 * against the real trees of the ice mage and the brawler. The rules are static calls that take the
 * class id, level, rebirths and a map of node id to points, so the tests share no changing state.
 * Budget and reachability come back throughout: a block reason, a clamped request, a planned path
 * and a sanitized map all depend on both. Expected numbers therefore follow from the level given,
 * at one point for five levels.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <cmath>
#include <limits>

#include "sim/progression/skill_loadout.h"
#include "sim/progression/skill_tree_rules.h"

namespace vorthune {
namespace {

namespace bj = boost::json;
using R = SkillTreeRules;

// The ice mage: trunk arcane_wellspring (3) -> quickened_flow -> attunement,
// then the exclusive paths rime (biting_cold_1 -> hoarfrost_1 -> ...) and
// shatter (frost_mastery (10) -> splinter_1 -> ...).
constexpr const char* kIce = "iceMage";
// One point in each trunk node is enough to open what hangs below it, so this map costs three
// points and leads to both exclusive paths.
const SkillPointMap kTrunk{{"arcane_wellspring", 1}, {"quickened_flow", 1}, {"attunement", 1}};

// Parses the text and passes the address of the local value, which lives until sanitize has
// returned its own map. Malformed JSON would throw here, so the cases use valid JSON with odd
// contents.
SkillPointMap sanitized(const char* json, int64_t level, int64_t rebirths = 0, const char* cls = kIce) {
  const bj::value stored = bj::parse(json);
  return R::sanitize(cls, level, &stored, rebirths);
}

TEST(SkillTreeRules, PointsEarnedSpentAndLeft) {
  struct Case {
    int64_t level, rebirths, earned;
  };
  // Levels give a point per five, so 300 gives 60. Rebirths add more than a flat share: one adds
  // 50, ten add 750, and level 300 with ten makes 60 + 750 = 810. Negative levels and rebirths
  // count as zero.
  for (const Case& c : {Case{4, 0, 0}, Case{5, 0, 1}, Case{0, 0, 0}, Case{-10, 0, 0}, Case{1, 10, 750},
                        Case{300, 0, 60}, Case{300, 1, 110}, Case{300, 10, 810}, Case{300, -3, 60}}) {
    EXPECT_EQ(R::earnedPoints(c.level, c.rebirths), c.earned) << c.level << " " << c.rebirths;
  }
  EXPECT_GT(R::earnedPoints(1000, std::numeric_limits<int64_t>::max()), 0);  // clamped, no overflow

  // A negative entry is ignored, not subtracted, so the sum is 3 and not 1.
  EXPECT_EQ(R::spentPoints(SkillPointMap{{"a", 3}, {"b", -2}, {"c", 0}}), 3);
  // Level 5 earns one point and nine are spent; the answer stops at 0 instead of going to -8.
  EXPECT_EQ(R::availablePoints(5, SkillPointMap{{"a", 9}}, 0), 0);
  // Level 50 earns 10 and the trunk costs 3, which leaves 7.
  EXPECT_EQ(R::availablePoints(50, kTrunk, 0), 7);
}

TEST(SkillTreeRules, BlocksInTheirOrder) {
  struct Case {
    const char* what;
    const char* cls;
    int64_t level;
    const char* node;
    SkillPointMap points;
    std::optional<SkillBlock> want;
  };
  // Several rows meet more than one refusal, which fixes the order. The maxed row also has no
  // points and lacks its prerequisite, yet answers maxed; the splinter_1 row lacks frost_mastery,
  // yet answers otherBranch before locked.
  const Case cases[] = {
      {"a class without a tree", "none", 50, "attunement", {}, SkillBlock::noTree},
      {"an unknown node", kIce, 50, "fireball", {}, SkillBlock::unknownNode},
      {"at its limit with no points left", kIce, 1, "quickened_flow", {{"quickened_flow", 1}}, SkillBlock::maxed},
      {"the other path before the lock", kIce, 50, "splinter_1",
       {{"arcane_wellspring", 1}, {"quickened_flow", 1}, {"attunement", 1}, {"biting_cold_1", 1}},
       SkillBlock::otherBranch},
      {"locked", kIce, 50, "attunement", {}, SkillBlock::locked},
      {"no points", kIce, 4, "arcane_wellspring", {}, SkillBlock::noPoints},
      {"learnable", kIce, 5, "arcane_wellspring", {}, std::nullopt},
      {"a legacy class id", "wandDuelist", 5, "arcane_wellspring", {}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(R::blockFor(c.cls, c.level, c.node, c.points, 0), c.want) << c.what;
  EXPECT_EQ(skill_block::message(SkillBlock::otherBranch),
            "You already follow the other path. Reset your skills to change it.");

  // A warrior's first trunk node opens with either route start.
  EXPECT_TRUE(R::reachable(SkillPointMap{{"leap", 1}}, *SkillTrees::forClassId("brawler")->node("iron_hide")));
  EXPECT_TRUE(R::reachable(SkillPointMap{{"ground_slam", 1}}, *SkillTrees::forClassId("brawler")->node("iron_hide")));
  // An entry with zero points does not count as a learned prerequisite.
  EXPECT_FALSE(R::reachable(SkillPointMap{{"leap", 0}}, *SkillTrees::forClassId("brawler")->node("iron_hide")));
}

TEST(SkillTreeRules, AllowedPointsClampToWhatIsLeft) {
  const SkillPointMap two{{"arcane_wellspring", 2}};
  // The node takes three points and holds two, so a request for five is cut to one although eight
  // points are unspent.
  EXPECT_EQ(R::allowedPoints(kIce, 50, "arcane_wellspring", two, 0, 5), 1);
  EXPECT_EQ(R::allowedPoints(kIce, 50, "arcane_wellspring", two, 0, 0), 0);
  EXPECT_EQ(R::allowedPoints(kIce, 50, "arcane_wellspring", two, 0, -9), 0);
  // This node has no limit of its own, so the budget decides: 10 earned at level 50 less 2 spent
  // is 8.
  EXPECT_EQ(R::allowedPoints(kIce, 50, "endless_fury", two, 0, 1'000'000'000), 8);
  // With 100,000 rebirths the budget no longer holds the request back, so the fixed ceiling on a
  // single request does.
  EXPECT_EQ(R::allowedPoints(kIce, 1000, "endless_fury", two, 100'000, 1'000'000'000), R::kMaxRequest);
  EXPECT_EQ(R::allowedPoints(kIce, 50, "attunement", two, 0, 1), 0);  // locked
}

TEST(SkillTreeRules, PlansTheChainToALockedNode) {
  const SkillTree& ice = *SkillTrees::forClassId(kIce);
  // The path lists the nodes to learn first, in learning order, and leaves out the target itself.
  EXPECT_EQ(R::unlockPath(ice, {}, *ice.node("biting_cold_1")),
            (std::vector<std::string>{"arcane_wellspring", "quickened_flow", "attunement"}));
  EXPECT_EQ(R::unlockPath(ice, kTrunk, *ice.node("hoarfrost_1")), std::vector<std::string>{"biting_cold_1"});
  // The other path is closed once one is chosen.
  EXPECT_FALSE(R::unlockPath(ice, SkillPointMap{{"arcane_wellspring", 1}, {"quickened_flow", 1}, {"attunement", 1},
                                                {"frost_mastery", 1}},
                             *ice.node("hoarfrost_1")));

  // At level 15 this map leaves 3 - 1 = 2 points. Hoarfrost costs four: quickened_flow,
  // attunement, biting_cold_1 and the node itself. A refused plan has an empty path and zero
  // points but still reports that cost.
  const SkillPointMap one{{"arcane_wellspring", 1}};
  // Three steps out with two points left: refused with the cost.
  EXPECT_EQ(R::planPath(kIce, 15, "hoarfrost_1", one, 0),
            (SkillPathPlan{{}, 0, "Reaching Hoarfrost I takes 4 skill points; you have 2.", 4}));
  // A request for zero points still plans one point in the target, so the total is three steps
  // plus one.
  EXPECT_EQ(R::planPath(kIce, 50, "hoarfrost_1", one, 0, 0),
            (SkillPathPlan{{"quickened_flow", "attunement", "biting_cold_1"}, 1, std::nullopt, 4}));
  // The node is already open, so the plan has no steps, keeps the three requested points and
  // reports a path cost of 0.
  EXPECT_EQ(R::planPath(kIce, 50, "endless_fury", one, 0, 3), (SkillPathPlan{{}, 3, std::nullopt, 0}));
  EXPECT_EQ(R::planPath(kIce, 50, "nothing", one, 0), (SkillPathPlan{{}, 0, "That skill does not exist.", 0}));
  // The other path answers before the lock.
  const SkillPointMap rime{{"arcane_wellspring", 1}, {"quickened_flow", 1}, {"attunement", 1}, {"biting_cold_1", 1}};
  EXPECT_EQ(R::planPath(kIce, 50, "splinter_1", rime, 0).reason,
            "You already follow the other path. Reset your skills to change it.");
  // No route runs through an exclusive branch before one is chosen: a
  // warrior's trunk stays a plain lock until Ground Slam or Leap is learned.
  EXPECT_EQ(R::planPath("brawler", 50, "iron_hide", {}, 0),
            (SkillPathPlan{{}, 0, "Learn a skill connected to this one first.", 0}));
  // Leap has settled the branch, so the route through iron_hide may now be planned: one point
  // there and one in the target cost 2.
  EXPECT_EQ(R::planPath("brawler", 50, "mending_flesh", SkillPointMap{{"leap", 1}}, 0),
            (SkillPathPlan{{"iron_hide"}, 1, std::nullopt, 2}));
}

TEST(SkillTreeRules, SanitizeRepairsStoredMaps) {
  struct Case {
    const char* what;
    const char* json;
    int64_t level;
    SkillPointMap want;
  };
  // The level sets the budget that counts are cut to: 10 gives 2 points, 5 gives 1, and 300 gives
  // 60, of which 59 are left after one in arcane_wellspring. In the tie, frost_mastery's 3 equals
  // 1 + 1 + 1 on the rime side, so the branch stored first stays; with 2 against 3 the rime side
  // wins. In the trimming row 11 points meet a budget of 5, and endless_vigor and toughness go
  // before the trunk is touched.
  const Case cases[] = {
      {"truncates a count", R"({"arcane_wellspring": 2.7})", 10, {{"arcane_wellspring", 2}}},
      {"within a budget of one", R"({"arcane_wellspring": 2.7})", 5, {{"arcane_wellspring", 1}}},
      {"holds a count to the node's limit", R"({"arcane_wellspring": 40})", 100, {{"arcane_wellspring", 3}}},
      {"drops unknown nodes, non-numbers and empty counts",
       R"({"x": 3, "arcane_wellspring": 1, "quickened_flow": "1", "attunement": -2, "toughness": 0})", 50,
       {{"arcane_wellspring", 1}}},
      {"drops a node whose prerequisite is missing", R"({"arcane_wellspring": 1, "attunement": 1})", 50,
       {{"arcane_wellspring", 1}}},
      {"keeps the first met of two equal exclusive branches",
       R"({"arcane_wellspring": 1, "quickened_flow": 1, "attunement": 1, "frost_mastery": 3,
           "biting_cold_1": 1, "hoarfrost_1": 1, "sleet_1": 1})",
       100,
       {{"arcane_wellspring", 1}, {"quickened_flow", 1}, {"attunement", 1}, {"frost_mastery", 3}}},
      {"keeps the richer exclusive branch",
       R"({"arcane_wellspring": 1, "quickened_flow": 1, "attunement": 1, "frost_mastery": 2,
           "biting_cold_1": 1, "hoarfrost_1": 1, "sleet_1": 1})",
       100,
       {{"arcane_wellspring", 1}, {"quickened_flow", 1}, {"attunement", 1}, {"biting_cold_1", 1}, {"hoarfrost_1", 1},
        {"sleet_1", 1}}},
      {"trims from the end of the tree, never disconnecting",
       R"({"arcane_wellspring": 3, "quickened_flow": 1, "attunement": 1, "toughness": 5, "endless_vigor": 1})", 25,
       {{"arcane_wellspring", 3}, {"quickened_flow", 1}, {"attunement", 1}}},
      {"a billion on an unlimited root node", R"({"arcane_wellspring": 1, "endless_fury": 1000000000})", 300,
       {{"arcane_wellspring", 1}, {"endless_fury", 59}}},
      {"a count beyond any integer", R"({"arcane_wellspring": 1, "endless_fury": 1e308})", 300,
       {{"arcane_wellspring", 1}, {"endless_fury", 59}}},
      {"nothing earned", R"({"arcane_wellspring": 1, "quickened_flow": 1})", 1, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(sanitized(c.json, c.level), c.want) << c.what;

  // Rebirths raise the budget; the order of the stored map is kept.
  EXPECT_EQ(sanitized(R"({"endless_fury": 500, "arcane_wellspring": 1})", 1, 10),
            (SkillPointMap{{"endless_fury", 500}, {"arcane_wellspring", 1}}));
  // A warrior whose route start went with the other branch keeps its trunk
  // through the branch that stayed.
  EXPECT_EQ(sanitized(R"({"ground_slam": 1, "iron_hide": 1, "leap": 1, "heavy_hands": 2})", 100, 0, "brawler"),
            (SkillPointMap{{"iron_hide", 1}, {"leap", 1}, {"heavy_hands", 2}}));

  // JSON text has no way to write infinity, so the value is built directly. It must be cut to the
  // remaining 59 points like a huge finite count.
  const bj::value inf = std::numeric_limits<double>::infinity();
  bj::object withInf{{"arcane_wellspring", 1}, {"endless_fury", inf}};
  const bj::value stored = withInf;
  EXPECT_EQ(R::sanitize(kIce, 300, &stored, 0), (SkillPointMap{{"arcane_wellspring", 1}, {"endless_fury", 59}}));
  // Valid JSON that is not an object, a null pointer and a class without a tree all give an empty
  // map instead of an error.
  const bj::value list = bj::parse("[1, 2]");
  EXPECT_TRUE(R::sanitize(kIce, 300, &list, 0).empty());
  EXPECT_TRUE(R::sanitize(kIce, 300, nullptr, 0).empty());
  EXPECT_TRUE(R::sanitize("none", 300, &stored, 0).empty());
}

TEST(SkillTreeRules, EncodeAndResetPrices) {
  const SkillPointMap encoded = R::encode(SkillPointMap{{"b", 1}, {"a", 0}, {"c", 2}});
  EXPECT_EQ(encoded, (SkillPointMap{{"b", 1}, {"c", 2}}));

  const SkillPointMap twelve{{"arcane_wellspring", 3}, {"endless_fury", 9}};
  // The price follows the points spent: 3 + 9 = 12 at 10,000 gold each.
  EXPECT_EQ(R::resetCostGold(twelve), 120'000);
  // Gold equal to the price is enough; one coin less is refused.
  EXPECT_EQ(R::resetBlockFor(120'000, twelve), std::nullopt);
  EXPECT_EQ(R::resetBlockFor(119'999, twelve), SkillResetBlock::notEnoughGold);
  // With nothing spent the reset is refused for that reason, not granted at a price of zero.
  EXPECT_EQ(R::resetBlockFor(0, {}), SkillResetBlock::nothingSpent);
  EXPECT_EQ(skill_block::message(SkillResetBlock::notEnoughGold), "You cannot afford that.");
  // The price of a huge count stays at the largest int64_t instead of wrapping round to a negative
  // number.
  EXPECT_EQ(R::resetCostGold(SkillPointMap{{"a", std::numeric_limits<int64_t>::max()}}),
            std::numeric_limits<int64_t>::max());
}

}  // namespace
}  // namespace vorthune
