/*
 * Checks the rules for entering and reopening a dungeon instance as plain functions over
 * hand-filled state. The entry and entrance checks stop at the first reason that applies, so the
 * tests stack several reasons on one state and watch which one is answered. Later steps in a test
 * build on the fields set by earlier ones, so their order matters. The last two tests send a
 * NetInstanceOpen record through JSON text and back, and feed the reader values of the wrong type.
 */
#include "components/game/world/instance_entry.h"

#include <boost/json.hpp>

#include "components/game/sim/net_instance_open_json.h"

#include <gtest/gtest.h>

using namespace vorthune;

TEST(InstanceEntry, ReopenTextRoundsUpToWholeSeconds) {
  struct Case {
    double seconds;
    const char* text;
  };
  // Rounding comes before the split into minutes and seconds: 59.2 becomes 60 and so reads 1m 0s,
  // not 60s. 125 is 2 times 60 plus 5. A negative time and a non-number both read as 0s.
  for (Case c : {Case{59.2, "1m 0s"}, Case{42, "42s"}, Case{0.1, "1s"}, Case{125, "2m 5s"}, Case{-3, "0s"},
                 Case{std::nan(""), "0s"}}) {
    EXPECT_EQ(reopenTimeText(c.seconds), c.text) << c.seconds;
  }
  EXPECT_EQ(reopenBannerText(59.2), "Dungeon reopens in 1m 0s.");
}

TEST(InstanceEntry, RefusalsComeInOrderBusyThenLevelThenCooldown) {
  InstanceEntryState s;
  EXPECT_EQ(checkInstanceEntry(s), InstanceEntryVerdict::allowed);
  // The cooldown stays set while the level and then the busy flags are added, so each later
  // verdict has to win over the ones before it.
  s.cooldownRemaining = 42;
  EXPECT_EQ(checkInstanceEntry(s), InstanceEntryVerdict::coolingDown);
  EXPECT_EQ(instanceEntryBanner(InstanceEntryVerdict::coolingDown, s), "Dungeon reopens in 42s.");
  s.requiredLevel = 8;
  EXPECT_EQ(checkInstanceEntry(s), InstanceEntryVerdict::levelTooLow);
  EXPECT_EQ(instanceEntryBanner(InstanceEntryVerdict::levelTooLow, s), "Level 8 required");
  // Pointers to members let one loop body raise a different flag each time. The copy of s keeps
  // the flags apart, so each is shown to be enough alone, even with the level and cooldown
  // refusals still pending.
  for (auto busy : {&InstanceEntryState::entering, &InstanceEntryState::floorChangeInFlight,
                    &InstanceEntryState::characterDead}) {
    InstanceEntryState b = s;
    b.*busy = true;
    EXPECT_EQ(checkInstanceEntry(b), InstanceEntryVerdict::busy);
    EXPECT_EQ(instanceEntryBanner(InstanceEntryVerdict::busy, b), "");  // silent
  }
}

TEST(InstanceEntry, PortalOriginFollowsStairScrollAndCity) {
  // One set of inputs is changed step by step through the whole test, so each expectation depends
  // on every assignment above it.
  PortalOriginInputs in;
  in.cityFloorId = 100;
  in.cityStart = {100, 102};
  in.currentFloorId = 101;
  in.characterTile = {40, 41};
  // A stair that opens this class: the origin is that stair.
  in.stairUnderCharacterOpens = "crypt";
  in.stairUnderCharacterTile = TileXY{40, 41};
  EXPECT_EQ(resolvePortalOrigin("crypt", in), (PortalOrigin{101, {40, 41}}));
  // A stair of another class: the city, at its start without a standing entrance.
  EXPECT_EQ(resolvePortalOrigin("cave", in), (PortalOrigin{100, {100, 102}}));
  // With an entrance standing in the city the origin is that entrance, and the start tile is no
  // longer used.
  in.standingCityEntrance = TileXY{99, 97};
  EXPECT_EQ(resolvePortalOrigin("cave", in), (PortalOrigin{100, {99, 97}}));
  // A scroll on a static floor: the character's tile; inside an instance: the city.
  in.stairUnderCharacterOpens.reset();
  in.leavePortalAtPlayer = true;
  EXPECT_EQ(resolvePortalOrigin("cave", in), (PortalOrigin{101, {40, 41}}));
  // leavePortalAtPlayer is still set, yet the instance floor overrides it. The answer is (99, 97)
  // and not the city start because the standing entrance from above is still there.
  in.currentFloorInInstance = true;
  EXPECT_EQ(resolvePortalOrigin("cave", in), (PortalOrigin{100, {99, 97}}));
}

TEST(InstanceEntry, RecordsWithAWrongFloorListAreRefused) {
  // The refusal is an optional text: no value means the record is accepted.
  NetInstanceOpen r;
  r.classId = "cave";
  r.levelCount = 3;
  EXPECT_FALSE(netInstanceOpenRefusal(r));  // empty: fresh ids are made
  r.floorIds = {-1000, -1001, -1002};
  EXPECT_FALSE(netInstanceOpenRefusal(r));
  r.floorIds = {-1000, -1001};
  EXPECT_EQ(*netInstanceOpenRefusal(r), "floorIds has 2 ids for 3 levels");
  // The count is right this time, so the refusal can come only from the positive id in the middle.
  r.floorIds = {-1000, 101, -1002};  // would overwrite a catalogue floor
  EXPECT_TRUE(netInstanceOpenRefusal(r));
  // The floor list is emptied as well, which was accepted above, so the missing class id alone
  // causes this refusal.
  r.classId.clear();
  r.floorIds.clear();
  EXPECT_TRUE(netInstanceOpenRefusal(r));

  // An empty first list agrees with the second one. Otherwise the ids must match in order, so the
  // same two ids swapped are different.
  EXPECT_TRUE(sameFloorIds({}, {-1000, -1001}));
  EXPECT_TRUE(sameFloorIds({-1000, -1001}, {-1000, -1001}));
  EXPECT_FALSE(sameFloorIds({-1001, -1000}, {-1000, -1001}));
}

TEST(InstanceEntry, ActivityEntranceAnswersTheFirstFailingCheck) {
  // Start from a request that fails every check and lift them one by one:
  // each step must show the next text in the board's order.
  ActivityEntranceState s;
  s.cityPortal = true;
  s.cityEntranceStanding = true;
  s.onInstanceFloor = true;
  s.someoneAliveInside = true;
  s.classKnown = false;
  // characterLevel keeps its default here, which is below 12. Raising it to exactly 12 later is
  // enough to pass, just as exactly 500 gold covers a cost of 500.
  s.requiredLevel = 12;
  s.entryItemName = "Ember Key";
  s.holdsEntryItem = false;
  s.floorChangeInFlight = true;
  s.goldCost = 500;
  s.gold = 10;
  s.ritualSiteBlocked = true;
  const std::vector<std::pair<std::function<void(ActivityEntranceState&)>, std::string>> steps = {
      {[](auto&) {}, "A dungeon entrance is already open in the city."},
      {[](auto& x) { x.cityEntranceStanding = false; }, "Return to the city square before requesting a new entrance."},
      {[](auto& x) { x.onInstanceFloor = false; },
       "Your party is still inside the dungeon. Clear out before I open another entrance."},
      {[](auto& x) { x.someoneAliveInside = false; }, "I cannot reach that place from here."},
      {[](auto& x) { x.classKnown = true; }, "Level 12 required"},
      {[](auto& x) { x.characterLevel = 12; }, "You need a Ember Key to start this activity."},
      {[](auto& x) { x.holdsEntryItem = true; }, "Wait until you are ready, hunter."},
      {[](auto& x) { x.floorChangeInFlight = false; }, "You need 500 gold to open the entrance."},
      {[](auto& x) { x.gold = 500; }, "The ritual site is blocked. Clear the ground near me first."},
  };
  // Each lift changes s for good, so a step has all earlier obstacles removed and all later ones
  // still in place. A check moved out of order would therefore show the wrong text. The assertion
  // stops the test before an empty answer is dereferenced.
  for (const auto& [lift, text] : steps) {
    lift(s);
    auto answer = activityEntranceRefusal(s);
    ASSERT_TRUE(answer) << text;
    EXPECT_EQ(*answer, text);
  }
  s.ritualSiteBlocked = false;
  EXPECT_FALSE(activityEntranceRefusal(s));

  // A story activity: a standing city entrance and a blocked ritual site do
  // not matter, its giver's cooldown does.
  ActivityEntranceState story;
  story.cityPortal = false;
  story.cityEntranceStanding = true;
  story.ritualSiteBlocked = true;
  EXPECT_FALSE(activityEntranceRefusal(story));
  // The time is rounded up before it is split: 125.2 becomes 126, which is 2 minutes and 6
  // seconds, shown with two digits each.
  story.storyCooldownRemaining = 125.2;
  EXPECT_EQ(*activityEntranceRefusal(story), "Next activity in 02:06.");
  story.storyCooldownRemaining = 0;
  // An item name that is present but empty still demands an item. The text then falls back to
  // general words in place of the name.
  story.entryItemName = "";
  story.holdsEntryItem = false;
  EXPECT_EQ(*activityEntranceRefusal(story), "You need a required item to start this activity.");
  story.holdsEntryItem = true;
  story.characterDead = true;
  // Being dead and being away are both true now, and the dead character's text comes first.
  story.awayFromGiver = "Zezavu";
  EXPECT_EQ(*activityEntranceRefusal(story), "Wait until you are ready, hunter.");
  // Too far from its giver to be taken in, it opens nothing; a regular
  // entrance does not ask.
  story.characterDead = false;
  EXPECT_EQ(*activityEntranceRefusal(story), "Stand beside Zezavu to start this activity.");
  // s has had all its obstacles lifted and is still a city portal, so the distance to the giver is
  // the one thing that could refuse it.
  s.awayFromGiver = "Zezavu";
  EXPECT_FALSE(activityEntranceRefusal(s));
}

TEST(NetInstanceOpenJson, TheSavedFormReadsBackWhole) {
  NetInstanceOpen r;
  r.classId = "rat_warrens";
  // Far above the 32-bit range, so a reader that narrows the seed would change it and fail the
  // comparison below.
  r.seed = 1765900000123456;
  r.instanceId = "inst_rat_warrens_1765900000123456";
  r.floorIds = {-1000, -1001, -1002};
  r.cityFloorId = -1;
  r.cityX = 158;
  r.cityY = 136;
  r.levelCount = 3;
  r.bossKilled = true;
  r.bossFightStarted = true;
  r.maxCapacity = 5;
  // 412.5 has an exact binary form, so it can be compared with plain equality after the trip
  // through text.
  r.timeoutRemainingSeconds = 412.5;
  // Through text, as the sealed save carries it.
  const auto back =
      netInstanceOpenFromJson(boost::json::parse(boost::json::serialize(netInstanceOpenToJson(r))).as_object());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->classId, r.classId);
  EXPECT_EQ(back->seed, r.seed);
  EXPECT_EQ(back->instanceId, r.instanceId);
  EXPECT_EQ(back->floorIds, r.floorIds);
  EXPECT_EQ(back->cityFloorId, -1);
  EXPECT_EQ(back->cityX, 158);
  EXPECT_EQ(back->cityY, 136);
  EXPECT_TRUE(back->bossKilled);
  EXPECT_TRUE(back->bossFightStarted);
  EXPECT_EQ(back->timeoutRemainingSeconds, 412.5);
  // No time limit stays none, an empty id is none.
  auto bare = netInstanceOpenFromJson(boost::json::parse(R"({"classId":"a","seed":1,"instanceId":""})").as_object());
  ASSERT_TRUE(bare);
  EXPECT_FALSE(bare->timeoutRemainingSeconds);
  EXPECT_FALSE(bare->instanceId);
}

TEST(NetInstanceOpenJson, AValueOfTheWrongTypeFailsTheWholeReadWithItsReason) {
  struct Case {
    const char* json;
    const char* reason;
  };
  // Each object has one thing wrong. A number in quotes is not converted, 1.5 is not cut down to a
  // whole seed, 1 is not taken as true, and one bad element spoils the whole floor list. A missing
  // classId fails in the same way.
  const Case cases[] = {
      {R"({"seed":1})", "classId"},
      {R"({"classId":"a","seed":"1"})", "seed"},
      {R"({"classId":"a","seed":1.5})", "seed"},
      {R"({"classId":"a","seed":1,"floorIds":-1000})", "floorIds"},
      {R"({"classId":"a","seed":1,"floorIds":[-1000,"x"]})", "floorIds"},
      {R"({"classId":"a","seed":1,"levelCount":"3"})", "levelCount"},
      {R"({"classId":"a","seed":1,"bossKilled":1})", "bossKilled"},
      {R"({"classId":"a","seed":1,"instanceId":5})", "instanceId"},
      {R"({"classId":"a","seed":1,"timeoutRemainingSeconds":"9"})", "timeoutRemainingSeconds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    std::string why;
    EXPECT_FALSE(netInstanceOpenFromJson(boost::json::parse(c.json).as_object(), &why));
    // The reason has to name the field at fault, while its exact wording is left open.
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
  }
}
