#include <gtest/gtest.h>

#include "dungeon/dungeon_depth.h"
#include "dungeon_test_support.h"
#include "imports/catalog_json.h"

using namespace vorthune;
using namespace vorthune::testing_dungeon;

TEST(DungeonDepth, ScaleAtTheWorkedDepths) {
  EXPECT_DOUBLE_EQ(DungeonDepth::scaleT(0, 1), 0);
  EXPECT_DOUBLE_EQ(DungeonDepth::scaleT(0, 2), 0);
  // The last floor's value grows by 0.13 for each added floor: 0.48 of two, 0.61 of three, 0.87 of
  // five.
  EXPECT_DOUBLE_EQ(DungeonDepth::scaleT(1, 2), 0.48);
  EXPECT_NEAR(DungeonDepth::scaleT(0, 3), 0.065, 1e-12);
  EXPECT_NEAR(DungeonDepth::scaleT(1, 3), 0.2761875, 1e-12);
  EXPECT_NEAR(DungeonDepth::scaleT(2, 3), 0.61, 1e-12);
  // These values are rounded to six decimals, so the tolerance is half a unit of the last digit.
  const double l5[] = {0.195, 0.306797, 0.456563, 0.644297, 0.87};
  for (int d = 0; d < 5; ++d) EXPECT_NEAR(DungeonDepth::scaleT(d, 5), l5[d], 5e-7) << d;
  EXPECT_NEAR(DungeonDepth::scaleT(0, 10), 0.52, 1e-12);
  // From depth 6 of 10 the scale stays at exactly 1, while depth 5 is still below it.
  for (int d = 6; d < 10; ++d) EXPECT_DOUBLE_EQ(DungeonDepth::scaleT(d, 10), 1.0) << d;
  EXPECT_LT(DungeonDepth::scaleT(5, 10), 1.0);
}

TEST(DungeonDepth, DefaultClassOverThreeLevels) {
  struct Row {
    int64_t side, roomLo, roomHi, targetBase, targetBound, corridor, radius, monsters, perZone;
  };
  const Row rows[] = {{49, 5, 11, 8, 5, 0, 0, 7, 4}, {54, 7, 12, 9, 4, 1, 2, 9, 5}, {61, 8, 15, 10, 3, 2, 4, 15, 8}};
  const DungeonClassDef def = classFrom(R"({"id":"d","levels":[{"creatureIds":[1]}]})");
  for (int64_t d = 0; d < 3; ++d) {
    const Row& r = rows[d];
    // The scaled side is passed on to the room sizes below, so a wrong side can fail both checks.
    const int64_t side = DungeonDepth::scaledMapSize(48, 3, d);
    EXPECT_EQ(side, r.side) << d;
    EXPECT_EQ(DungeonDepth::scaledRoomSizes(3, d, side, 10, 5), std::make_pair(r.roomLo, r.roomHi)) << d;
    ScriptedRandom zero;
    EXPECT_EQ(DungeonDepth::scaledRoomTarget(3, d, zero, 12, 8), r.targetBase) << d;
    // The bound spans the base up to the maximum of 12 inclusive: base 8 with bound 5 gives 8 to
    // 12, base 10 with bound 3 gives 10 to 12.
    CountingRandom counting;
    const int64_t target = DungeonDepth::scaledRoomTarget(3, d, counting, 12, 8);
    EXPECT_EQ(counting.draws(), 1);
    EXPECT_EQ(counting.lastBound, r.targetBound);
    EXPECT_LE(target, 12);
    EXPECT_EQ(DungeonDepth::corridorHalfWidth(3, d, false), r.corridor) << d;
    EXPECT_EQ(DungeonDepth::scaledCircularRadiusBonus(3, d), r.radius) << d;
    EXPECT_EQ(DungeonDepth::scaledMonstersPerZone(6, 3, d), r.monsters) << d;
    EXPECT_EQ(DungeonClassDepth::monstersPerZoneAtDepth(def, d, 3), r.perZone) << d;
  }
  // The flag widens the corridor to 1 at a depth where the table has 0 without it.
  EXPECT_EQ(DungeonDepth::corridorHalfWidth(3, 0, true), 1);
}

TEST(DungeonDepth, RoomTargetDrawsOnceEvenWithNoChoice) {
  CountingRandom counting;
  // With equal limits one value is possible, yet a draw with bound 1 is still taken, so the number
  // of draws does not depend on the limits.
  EXPECT_EQ(DungeonDepth::scaledRoomTarget(3, 2, counting, 5, 5), 5);
  EXPECT_EQ(counting.draws(), 1);
  EXPECT_EQ(counting.lastBound, 1);
  // A room-count minimum above the maximum is the clamp's argument error.
  EXPECT_THROW(DungeonDepth::scaledRoomTarget(3, 0, counting, 4, 9), std::invalid_argument);
  EXPECT_THROW(DungeonDepth::scaledMonstersPerZone(-3, 3, 0), std::invalid_argument);
}

TEST(DungeonDepth, SwarmRomanAndRequestClamp) {
  EXPECT_EQ(DungeonDepth::swarmTightness(2, 0), 0);
  // The floor count comes first here, while scaleT takes the depth first. The 0.61 is scaleT(2,
  // 3), and the curve is t * t * 0.42 + t * 0.58, about 0.51.
  EXPECT_NEAR(DungeonDepth::swarmTightness(3, 2), 0.61 * 0.61 * 0.42 + 0.61 * 0.58, 1e-12);
  // Forty is written with four tens, not as XL, and zero or a negative number gives empty text.
  const std::pair<int64_t, const char*> roman[] = {{4, "IV"}, {9, "IX"}, {14, "XIV"}, {40, "XXXX"}, {0, ""}, {-3, ""}};
  for (const auto& [n, text] : roman) EXPECT_EQ(DungeonDepth::romanNumeral(n), text) << n;
  EXPECT_EQ(DungeonDepth::clampRequestedLevels(1), 2);
  EXPECT_EQ(DungeonDepth::clampRequestedLevels(17), 10);
  // Halves round away from zero on both sides.
  EXPECT_EQ(rounded(2.5), 3);
  EXPECT_EQ(rounded(-2.5), -3);
}

TEST(DungeonClasses, LevelsPastTheListAndTheirErrors) {
  std::string levels;
  for (int i = 1; i <= 10; ++i)
    levels += std::string(i > 1 ? "," : "") + R"({"name":"Crypt )" + DungeonDepth::romanNumeral(i) +
              R"(","creatureIds":[)" + std::to_string(i) + "," + std::to_string(100 + i) + "]}";
  const DungeonClassDef crypt = classFrom(R"({"id":"crypt","name":"Crypt","levels":[)" + levels + "]}");
  // Depth counts from zero, so 11 is the twelfth floor: the tenth level's creatures are reused and
  // the name is renumbered to XII.
  const DungeonClassLevel deep = DungeonClassDepth::levelForDepth(crypt, 11);
  EXPECT_EQ(deep.name, "Crypt XII");
  EXPECT_EQ(deep.creatureIds, (std::vector<int64_t>{10, 110}));
  EXPECT_EQ(DungeonClassDepth::levelForDepth(crypt, 5).name, "Crypt VI");
  EXPECT_EQ(DungeonClassDepth::levelForDepth(crypt, 5).zoneCount(), 2);

  EXPECT_THROW(DungeonClassDepth::levelForDepth(classFrom(R"({"id":"empty"})"), 0), DungeonGenerationError);
  // Creature ids read as numbers, truncated; a text id is a document error.
  EXPECT_EQ(DungeonClassLevel::fromJson(boost::json::parse(R"({"creatureIds":[5.9,7]})").as_object()).creatureIds,
            (std::vector<int64_t>{5, 7}));
  EXPECT_THROW(DungeonClassLevel::fromJson(boost::json::parse(R"({"creatureIds":["5"]})").as_object()),
               CatalogFormatError);
  EXPECT_THROW(DungeonClassLevel::fromJson(boost::json::parse(R"({"name":3})").as_object()), CatalogFormatError);
  EXPECT_TRUE(usesUnderwaterFog(classFrom(R"({"tileTheme":"hadal_trench"})")));
  EXPECT_FALSE(usesUnderwaterFog(classFrom(R"({"tileTheme":"cave"})")));
}

TEST(DungeonClasses, RewardListsSortIdsGroupsAndUniqueGroups) {
  // The repeated 5 is kept once, and the zero id and the bare text are dropped.
  const auto pool = boost::json::parse(R"([5, {"group":3}, {"uniqueGroup":9}, 5, {"itemId":0}, "x", {"id":6}])");
  const auto groups = boost::json::parse(R"([4, 3, {"itemGroup":8}, {"itemId":77}, {"uniqueGroup":9}])");
  // The group list is the first argument. A bare number there is a group id, while in the pool it
  // is an item id; the item entry 77 in the group list adds nothing.
  const DungeonCompletionRewards r = splitDungeonCompletionRewards(&groups, &pool);
  EXPECT_EQ(r.itemIds, (std::vector<int64_t>{5, 6}));
  EXPECT_EQ(r.groups, (std::vector<int64_t>{3, 4, 8}));
  EXPECT_EQ(r.uniqueGroups, (std::vector<int64_t>{9}));
  const auto bad = boost::json::parse(R"([{"group":"3"}])");
  // A group given as text throws, unlike the bare text entry above, which is skipped.
  EXPECT_THROW(splitDungeonCompletionRewards(nullptr, &bad), CatalogFormatError);
  EXPECT_EQ(splitDungeonCompletionRewards(nullptr, nullptr), DungeonCompletionRewards{});
}
