/*
 * Reads dungeon classes from short JSON texts and checks the reward lists gathered from them, and
 * that a malformed creature id throws.
 */
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include "dungeon/dungeon_classes.h"
#include "imports/catalog_json.h"
#include "imports/dungeon_class_import.h"

using namespace vorthune;

// Reward pools may name items, groups and unique groups; none of them is lost at load.
TEST(DungeonClassRewards, ObjectEntriesSurviveTheLoad) {
  auto doc = boost::json::parse(R"({"id":"c","levels":[{"name":"A","creatureIds":[1,2]}],
    "completionRewardPool":[8712,{"itemId":290},{"group":3},{"uniqueGroup":7},8712],
    "completionRewardGroups":[4,3]})");
  DungeonClassDef c = DungeonClassDef::fromJson(doc.as_object());
  DungeonCompletionRewards r = completionRewardsOf(c);
  // The second 8712 is dropped. Group 3 stands in both the pool and the group list but comes out
  // once, ahead of 4.
  EXPECT_EQ(r.itemIds, (std::vector<int64_t>{8712, 290}));
  EXPECT_EQ(r.groups, (std::vector<int64_t>{3, 4}));
  EXPECT_EQ(r.uniqueGroups, (std::vector<int64_t>{7}));
}

TEST(DungeonClassRewards, ABrokenLevelFailsTheLoad) {
  // A text where a creature id belongs is an error, not an entry to skip.
  auto doc = boost::json::parse(R"({"id":"c","levels":[{"name":"A","creatureIds":["bat"]}]})");
  EXPECT_THROW(DungeonClassDef::fromJson(doc.as_object()), CatalogFormatError);
}
