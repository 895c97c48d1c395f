/*
 * Checks the rules for opening a dungeon instance: which floor ids it gets, what it costs, where
 * it opens, which level it needs and how many floors it has. An intent carries what the client
 * claims, and the entrance authority works out its own answer from the class, the story catalog
 * and facts about the opener. The tests therefore feed in claims that differ from the expected
 * result. Floor ids are negative and handed out in blocks of 16, which ties the level limit to the
 * id layout.
 */
#include <gtest/gtest.h>

#include "imports/dungeon_class_import.h"
#include "sim/world/instance_mini_shard.h"

using namespace vorthune;

namespace {

class FakeStory : public StoryDungeonCatalog {
 public:
  bool isStoryDungeon(std::string_view classId) const override { return classId == "story_crypt"; }
  int64_t floorsToBuild(std::string_view classId, int64_t requested) const override {
    return classId == "story_crypt" ? 2 : requested;
  }
};

// The claimed goldCost stays 0, so a price of 500 further down can't have come from the client.
OpenInstanceIntent openAt(std::string classId, int64_t x, int64_t y, int64_t levels = 3) {
  OpenInstanceIntent i;
  i.actorId = "p1";
  i.classId = std::move(classId);
  i.cityX = x;
  i.cityY = y;
  i.levelCount = levels;
  i.goldCost = 0;
  return i;
}

}  // namespace

TEST(InstanceMiniShard, FloorIdBlocks) {
  // Ids count down from -1000 minus 16 times the sequence number, so sequence 1 starts at -1016. A
  // full block of 16 ends at -1015, right before the next one.
  EXPECT_EQ(InstanceMiniShard::allocateFloorIds(3, 0), (std::vector<int64_t>{-1000, -1001, -1002}));
  EXPECT_EQ(InstanceMiniShard::allocateFloorIds(2, 1), (std::vector<int64_t>{-1016, -1017}));
  EXPECT_EQ(InstanceMiniShard::allocateFloorIds(16, 0).back(), -1015);
  try {
    InstanceMiniShard::allocateFloorIds(17, 0);
    // FAIL leaves the test when nothing is thrown; the catch also checks which argument was
    // blamed.
    FAIL();
  } catch (const InstanceArgumentError& e) {
    EXPECT_EQ(e.name(), "levelCount");
    EXPECT_EQ(e.message(), "must be 1..16");
  }
  try {
    InstanceMiniShard::allocateFloorIds(1, -1);
    FAIL();
  } catch (const InstanceArgumentError& e) {
    EXPECT_EQ(e.name(), "seq");
    EXPECT_EQ(e.message(), "must be >= 0");
  }
  EXPECT_THROW(InstanceMiniShard::allocateFloorIds(0, 0), InstanceArgumentError);
  // The block start for this sequence number would overflow int64, so it has to be refused before
  // the multiplication.
  EXPECT_THROW(InstanceMiniShard::allocateFloorIds(1, INT64_MAX), InstanceArgumentError);
}

TEST(InstanceMiniShard, NextExclusiveBlockSkipsUsedIds) {
  // One used id rules out its whole block. Block 0 still has 14 free ids, enough for 4 floors, but
  // the search moves on to -1016.
  EXPECT_EQ(InstanceMiniShard::nextExclusiveFloorIds(4, {-1000, -1001}),
            (std::vector<int64_t>{-1016, -1017, -1018, -1019}));
  EXPECT_EQ(InstanceMiniShard::nextExclusiveFloorIds(4, {-1016}), (std::vector<int64_t>{-1000, -1001, -1002, -1003}));
  EXPECT_EQ(InstanceMiniShard::nextExclusiveFloorIds(1, {-1000, -1016, -1032}), (std::vector<int64_t>{-1048}));
  EXPECT_EQ(InstanceMiniShard::idFor("crypt", 42), "inst_crypt_42");
  InstanceMiniShard shard;
  shard.floorIds = InstanceMiniShard::allocateFloorIds(2, 0);
  EXPECT_TRUE(shard.ownsFloor(-1001));
  // -1002 lies in the same block but was not allocated to this two-floor shard.
  EXPECT_FALSE(shard.ownsFloor(-1002));
}

TEST(HeadlessInstanceState, ClampsPlayersAndTimeLimit) {
  HeadlessInstanceState s;
  s.maxCapacity = 4;
  s.playersInside = 9;
  s.timeLimitSeconds = 99999999999;
  s = HeadlessInstanceState::make(s);
  EXPECT_EQ(s.playersInside, 4);
  EXPECT_EQ(s.timeLimitSeconds, 31536000);
  // Both ends are clamped: 9 players drop to the capacity of 4, and -3 rises to 0.
  s.playersInside = -3;
  EXPECT_EQ(HeadlessInstanceState::make(s).playersInside, 0);
}

TEST(InstanceEntranceAuthority, GoldIsPricedByClassNotByTheClaimedTile) {
  FakeStory story;
  // The ritual site and any other claimed tile cost the same for a paid class.
  EXPECT_EQ(InstanceEntranceAuthority::authoritativeGoldCost(openAt("crypt", 99, 97), story), 500);
  EXPECT_EQ(InstanceEntranceAuthority::authoritativeGoldCost(openAt("crypt", 12, 14), story), 500);
  // The last argument replaces the default price of 500 for a paid class.
  EXPECT_EQ(InstanceEntranceAuthority::authoritativeGoldCost(openAt("crypt", 1, 1), story, 750), 750);
  EXPECT_EQ(InstanceEntranceAuthority::authoritativeGoldCost(openAt("story_crypt", 99, 97), story), 0);
}

// The origin a client claims holds only where this opener may open the
// class from; anything else opens at the opener's feet, and never inside an
// instance.
TEST(InstanceEntranceAuthority, TheClaimedOriginHoldsOnlyWhereTheOpenerMayOpenFrom) {
  FakeStory story;
  InstanceOriginFacts city;
  city.actor = {100, 101, 95};  // by the quest board
  city.cityEntrances = {{100, 88, 90}, {100, 100, 102}};
  city.storyGiverSpawn = FloorTile{100, 104, 96};
  InstanceOriginFacts cellar;
  cellar.actor = {105, 30, 31};
  cellar.classStairsBeside = {{105, 30, 30}};
  cellar.cityEntrances = city.cityEntrances;
  // Copied from cellar, so the stair has to be cleared again; the city entrances are kept and are
  // the fallback for an opener inside an instance.
  InstanceOriginFacts inside = cellar;
  inside.actor = {-1001, 5, 5};
  inside.actorInInstance = true;
  inside.classStairsBeside.clear();
  // facts is a reference, so the three fact sets above must outlive the table.
  struct Case {
    const char* what;
    const char* classId;
    FloorTile claim;
    const InstanceOriginFacts& facts;
    FloorTile want;
  };
  const Case cases[] = {
      {"the ritual site, asked for in the city", "crypt", {100, 99, 97}, city, {100, 99, 97}},
      {"the ritual site of another floor", "crypt", {105, 99, 97}, cellar, {105, 30, 31}},
      {"the ritual site, asked for away from the city", "crypt", {100, 99, 97}, cellar, {105, 30, 31}},
      {"a story dungeon never opens at the ritual site", "story_crypt", {100, 99, 97}, city, {100, 101, 95}},
      {"the story giver's spawn", "story_crypt", {100, 104, 96}, city, {100, 104, 96}},
      {"a regular class at the giver's spawn", "crypt", {100, 104, 96}, city, {100, 101, 95}},
      {"the stair of the class beside the opener", "crypt", {105, 30, 30}, cellar, {105, 30, 30}},
      {"a stair tile the opener is not beside", "crypt", {105, 40, 40}, cellar, {105, 30, 31}},
      {"the standing city entrance", "crypt", {100, 88, 90}, cellar, {100, 88, 90}},
      {"the city's start", "crypt", {100, 100, 102}, inside, {100, 100, 102}},
      {"a scroll's claim of its own tile", "crypt", {105, 30, 31}, cellar, {105, 30, 31}},
      {"a far tile claimed from inside an instance", "crypt", {-1001, 9, 9}, inside, {100, 88, 90}},
      {"any tile claimed in the city", "crypt", {100, 60, 60}, city, {100, 101, 95}},
  };
  // A refused claim gives the actor's own tile, such as 105,30,31 in the cellar. From inside an
  // instance it gives the first city entrance, 100,88,90, instead.
  for (const Case& c : cases) {
    OpenInstanceIntent i = openAt(c.classId, c.claim.x, c.claim.y);
    i.cityFloorId = c.claim.floorId;
    EXPECT_EQ(InstanceEntranceAuthority::authoritativeOrigin(i, c.facts, story), c.want) << c.what;
  }
}

TEST(InstanceEntranceAuthority, LevelsAndFloorCounts) {
  DungeonClassDef def;
  def.id = "deep";
  def.minimumLevel = 20;
  // The class table is shared by the whole process, so it is emptied again below. The checks in
  // between use EXPECT, which carries on after a failure and still reaches that reset.
  DungeonClasses::bind({def});
  EXPECT_EQ(InstanceEntranceAuthority::lockedEntryLevel(10, "deep"), 20);
  // Being exactly at the minimum level is enough; a result means locked and holds the level
  // needed.
  EXPECT_EQ(InstanceEntranceAuthority::lockedEntryLevel(20, "deep"), std::nullopt);
  EXPECT_EQ(InstanceEntranceAuthority::lockedEntryLevel(1, std::nullopt), std::nullopt);
  EXPECT_EQ(InstanceEntranceAuthority::requiredLevelForClass("nothing"), 1);
  EXPECT_TRUE(InstanceEntranceAuthority::isKnownClass("deep"));
  EXPECT_FALSE(InstanceEntranceAuthority::isKnownClass("nothing"));
  DungeonClasses::bind({});

  FakeStory story;
  // The catalog overrides the 9 levels asked for with 2. Other classes are clamped to 1..16, the
  // range allocateFloorIds accepts.
  EXPECT_EQ(InstanceEntranceAuthority::authoritativeLevelCount(openAt("story_crypt", 0, 0, 9), story), 2);
  EXPECT_EQ(InstanceEntranceAuthority::authoritativeLevelCount(openAt("crypt", 0, 0, 40), story), 16);
  EXPECT_EQ(InstanceEntranceAuthority::authoritativeLevelCount(openAt("crypt", 0, 0, -4), story), 1);
}

TEST(InstanceEntranceAuthority, StoryTeleportRange) {
  FakeStory story;
  EXPECT_EQ(InstanceEntranceAuthority::cityEntryOriginChebyshev("story_crypt", story), 3);
  EXPECT_EQ(InstanceEntranceAuthority::cityEntryOriginChebyshev("crypt", story), 0);
}
