#include <gtest/gtest.h>

#include "../dungeon_state/world_fixture.h"
#include "sim/protocol/event_instance.h"
#include "sim/protocol/event_presence.h"
#include "sim/protocol/event_social.h"
#include "sim/social/activity_party_summon.h"
#include "sim/social/party_authority.h"

using namespace vorthune;
using namespace vorthune::test;

namespace activity_summon_test {

constexpr int64_t kCityFloor = 100;
constexpr int64_t kCave = -1000;
constexpr const char* kStory = "plague_bat_cave";

// A host "h" who opened the story cave and walked in; members "m" and "n"
// in the city, "in" already inside; the clock moves by hand.
struct SummonTest : ::testing::Test {
  SummonTest() {
    world.floor(kCityFloor);
    world.floor(kCave);
    HeadlessInstanceShard s;
    s.shard.instanceId = "inst_cave_1";
    s.shard.floorIds = {kCave};
    s.shard.state.instanceId = "inst_cave_1";
    s.shard.state.classId = kStory;
    s.shard.state.maxCapacity = 5;
    s.shard.state.cityFloorId = kCityFloor;
    TravelGeneratedInstance g;
    g.floorIds = {kCave};
    g.entranceStart = {2, 3};
    s.generated = g;
    world.w->activateShard(std::move(s));
    world.add("h", kCave, 2, 3, HeadlessActorOptions{.name = " Hana "});
    world.add("m", kCityFloor, 5, 5, HeadlessActorOptions{.name = "Mo"});
    world.add("n", kCityFloor, 6, 5, HeadlessActorOptions{.name = "Ned"});
    world.add("in", kCave, 3, 3);
  }
  // The events of the host's opening: the instance, then the host's walk in.
  SimEvents opening(const std::string& classId = kStory, int64_t travelFloor = kCave) const {
    InstanceOpenedEvent o;
    o.instanceId = "inst_cave_1";
    o.floorIds = {kCave};
    o.classId = classId;
    TravelEvent t;
    t.actorId = "h";
    t.floorId = travelFloor;
    return {makeEvent(std::move(o)), makeEvent(std::move(t))};
  }
  SimEvents offer(std::vector<std::string> members = {"h", "m", "n", "in", "ghost"},
                  const std::string& classId = kStory, int64_t travelFloor = kCave) {
    OpenInstanceIntent open;
    open.actorId = "h";
    open.classId = classId;
    return summons.offerAfterOpen(open, opening(classId, travelFloor), members, *world.w);
  }
  SimEvents respond(const std::string& who, bool accept) {
    return summons.applyRespond(RespondActivitySummonIntent{.actorId = who, .accept = accept}, *world.w,
                                [this](const std::string&) { return party; });
  }
  static std::string rejection(const SimEvents& events) {
    auto r = first<ActivitySummonRejectedEvent>(events);
    return r ? r->reason : "";
  }
  int64_t nowMs = 1'000'000;
  ActivityPartySummonAuthority summons{[this] { return nowMs; }};
  std::vector<std::string> party{"h", "m", "n", "in"};
  WorldFixture world;
};

TEST_F(SummonTest, OffersGoToMembersOutsideOnlyAndNotForOtherOpenings) {
  const SimEvents offers = offer();
  ASSERT_EQ(offers.size(), 2u);  // not the opener, nor the one inside, nor one gone
  auto first = eventAs<ActivitySummonOfferedEvent>(offers[0]);
  EXPECT_EQ(first->toActorId, "m");
  EXPECT_EQ(first->fromName, "Hana");
  EXPECT_EQ(first->activityTitle, "Plague Bat Cave descend");
  EXPECT_EQ(first->instanceId, "inst_cave_1");
  EXPECT_EQ(first->expiresInSeconds, 60);
  EXPECT_EQ(eventAs<ActivitySummonOfferedEvent>(offers[1])->toActorId, "n");

  ActivityPartySummonAuthority fresh{[this] { return nowMs; }};
  OpenInstanceIntent open{.actorId = "h", .classId = kStory};
  EXPECT_TRUE(fresh.offerAfterOpen(open, opening(), {"h"}, *world.w).empty());  // alone
  EXPECT_TRUE(fresh.offerAfterOpen(open, opening(kStory, kCityFloor), party, *world.w).empty());  // never walked in
  open.classId = "crypt";
  EXPECT_TRUE(fresh.offerAfterOpen(open, opening("crypt"), party, *world.w).empty());  // no story activity
  EXPECT_EQ(fresh.pendingOffers(), 0u);
}

// The world opens an instance and the opener walks in by its own travel
// afterwards: the party is called at that travel, once, and not for a walk
// elsewhere or after the opener left the world.
TEST_F(SummonTest, AnOpenerWhoWalksInAfterTheOpeningCallsThePartyThen) {
  const auto travel = [](const std::string& who, int64_t floor) {
    TravelEvent t;
    t.actorId = who;
    t.floorId = floor;
    return SimEvents{makeEvent(std::move(t))};
  };
  EXPECT_TRUE(offer(party, kStory, kCityFloor).empty());
  EXPECT_TRUE(summons.awaitsEntry("h"));
  EXPECT_TRUE(summons.offerAfterTravel("h", travel("h", kCityFloor), party, *world.w).empty());
  EXPECT_TRUE(summons.offerAfterTravel("h", travel("m", kCave), party, *world.w).empty());  // someone else's walk
  const SimEvents offers = summons.offerAfterTravel("h", travel("h", kCave), party, *world.w);
  ASSERT_EQ(offers.size(), 2u);
  EXPECT_EQ(eventAs<ActivitySummonOfferedEvent>(offers[0])->toActorId, "m");
  EXPECT_EQ(eventAs<ActivitySummonOfferedEvent>(offers[1])->fromName, "Hana");
  EXPECT_TRUE(summons.offerAfterTravel("h", travel("h", kCave), party, *world.w).empty()) << "called once";
  EXPECT_FALSE(respond("m", true).empty());
  EXPECT_EQ(world.actor("m").floorId, kCave);

  offer(party, kStory, kCityFloor);
  summons.detachActor("h");
  EXPECT_FALSE(summons.awaitsEntry("h"));
  EXPECT_TRUE(summons.offerAfterTravel("h", travel("h", kCave), party, *world.w).empty());
}

TEST_F(SummonTest, AcceptAtSixtySecondsCarriesInAndSixtyOneExpires) {
  offer();
  nowMs += 60'000;
  const SimEvents carried = respond("m", true);
  ASSERT_EQ(rejection(carried), "");
  ASSERT_TRUE(first<ActivitySummonAcceptedEvent>(carried));
  EXPECT_EQ(first<ActivitySummonAcceptedEvent>(carried)->hostActorId, "h");
  EXPECT_EQ(world.actor("m").floorId, kCave);
  nowMs += 1'000;
  EXPECT_EQ(rejection(respond("n", true)), "summon_expired");
  EXPECT_EQ(rejection(respond("n", true)), "no_summon");  // the refused answer used the offer up
}

TEST_F(SummonTest, LeftPartyDeclinesAndDetachedHosts) {
  offer();
  party = {"h", "n"};  // "m" left between offer and answer
  EXPECT_EQ(rejection(respond("m", true)), "not_in_party");
  const SimEvents declined = respond("n", false);
  ASSERT_TRUE(first<ActivitySummonDeclinedEvent>(declined));
  EXPECT_EQ(first<ActivitySummonDeclinedEvent>(declined)->hostActorId, "h");
  EXPECT_EQ(first<ActivitySummonDeclinedEvent>(declined)->memberName, "Ned");

  offer();
  summons.detachActor("h");  // the host left the world: its offers go with it
  EXPECT_EQ(rejection(respond("m", true)), "no_summon");
  EXPECT_EQ(rejection(respond("n", false)), "no_summon");
}

TEST_F(SummonTest, TheWorldsOwnRefusalIsPassedOn) {
  offer();
  world.actor("m").hp = 0;
  EXPECT_EQ(rejection(respond("m", true)), "unavailable");
}

}  // namespace activity_summon_test
