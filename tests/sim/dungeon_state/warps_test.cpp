/*
 * Sends travel intents (respawns, friend and party teleports, ship voyages) to a world and checks
 * both the returned events and where the actor ends up. A test registers floors, places actors by
 * tile, adjusts their fields or the world's hooks, and then applies an intent. Friend, party and
 * ship travel report a refusal as an event carrying a reason string, whereas the refused respawns
 * and respawn teleports here give back an empty list. A friend teleport takes two calls, the
 * request and then the friend's answer; a party teleport carries the actor at once.
 */
#include <gtest/gtest.h>

#include "sim/bots/sleeping_hunt.h"
#include "sim/protocol/events.h"
#include "sim/dungeon_state/world_fixture.h"
#include "sim/protocol/intent_social.h"
#include "sim/world/world_neighbours.h"
#include "sim/listed_party.h"

using namespace vorthune;
using namespace vorthune::test;

namespace warps_test {

constexpr int64_t kTown = 101;   // mainland, above the harbour floor
constexpr int64_t kKemet = 200;
constexpr int64_t kCrypt = -1000;

// Says yes for any actor at any position, which leaves only the fare and the destination to decide
// a voyage. World options hold it by plain pointer, so an instance has to outlive the worlds that
// use it.
struct CaptainEverywhere : WorldNeighbours {
  bool actorMayUseShipCaptain(const HeadlessDungeonState&, const HeadlessActor&) const override { return true; }
};

// Makes floor -1000 part of an active instance. The shard is moved into the world, so later
// changes have to go through the world and not through the local variable.
void openCrypt(HeadlessDungeonState& w) {
  HeadlessInstanceShard s;
  s.shard.instanceId = "inst_crypt_1";
  s.shard.floorIds = {kCrypt};
  s.shard.state.classId = "crypt";
  s.shard.state.maxCapacity = 5;
  w.activateShard(std::move(s));
}

// Puts the same dead actor through both intents in two separate worlds and compares the results as
// one tuple. Both worlds start from the fixture's default seeds, so a difference can only come
// from the intent used.
TEST(RespawnTest, DeadTeleportToRespawnIsTheRespawn) {
  auto run = [](bool teleport) {
    WorldFixture world;
    world.floor(kTown, 120);
    HeadlessActor& p = world.add("p", kTown, 3, 3);
    p.hp = 0;
    p.fightStatusRemaining = 40;
    p.deathRevivalRemaining = 30;
    SimEvents out;
    if (teleport) {
      TeleportToRespawnIntent i;
      i.actorId = "p";
      out = world.w->applyTeleportToRespawn(i);
    } else {
      RespawnIntent i;
      i.actorId = "p";
      out = world.w->applyRespawn(i);
    }
    const HeadlessActor& after = world.actor("p");
    return std::make_tuple(typesOf(out), after.hp, after.floorId, after.tileX(), after.tileY(),
                           after.fightStatusRemaining, after.deathRevivalRemaining);
  };
  const auto respawned = run(false);
  EXPECT_EQ(run(true), respawned);
  // Tuple positions are 0 event types, 1 hp, 2 floor, 3 and 4 tile, 5 and 6 the two timers. The
  // order of the events counts too: the fight status is reported before the revival.
  EXPECT_EQ(std::get<0>(respawned), (std::vector<std::string>{"fight_status", "actor_revived"}));
  EXPECT_GT(std::get<1>(respawned), 0);
  EXPECT_EQ(std::get<5>(respawned), 0);
  EXPECT_EQ(std::get<6>(respawned), 0);

  WorldFixture world;
  world.floor(kTown, 120);
  world.add("alive", kTown, 3, 3);
  RespawnIntent i;
  i.actorId = "alive";
  // A living actor has nothing to revive, so the intent yields no events at all, not even a
  // rejection.
  EXPECT_TRUE(world.w->applyRespawn(i).empty());
}

TEST(RespawnTest, NoWarpOutOfAFight) {
  WorldFixture world;
  world.floor(kTown, 120);
  HeadlessActor& p = world.add("p", kTown, 3, 3);
  TeleportToRespawnIntent i;
  i.actorId = "p";
  // The two timers are raised one at a time, so each is shown to block the warp by itself. The
  // warp goes through only once both are zero.
  p.fightStatusRemaining = 3;
  EXPECT_TRUE(world.w->applyTeleportToRespawn(i).empty());
  p.fightStatusRemaining = 0;
  p.combatStatusRemaining = 2;
  EXPECT_TRUE(world.w->applyTeleportToRespawn(i).empty());
  p.combatStatusRemaining = 0;
  const SimEvents warped = world.w->applyTeleportToRespawn(i);
  ASSERT_TRUE(first<TravelEvent>(warped));
  // Column 101 is the expected landing place, which is why the floor is 120 tiles wide: its
  // columns run from 0 to 119, so a 40-tile floor would not contain it.
  EXPECT_EQ(world.actor("p").tileX(), 101);
}

// Kept apart from the gtest class so that a test can also build extra copies of this setup, as the
// table of refusals does for each of its cases.
struct FriendsWorld {
  FriendsWorld() {
    world.floor(kTown, 40);
    world.floor(kCrypt, 20);
    world.add("a", kTown, 3, 3, HeadlessActorOptions{.name = "Asha"});
    // The capital and the padding are deliberate test data. A request for "bryn" must still find
    // this actor, and the arrival event must report the trimmed "Bryn".
    world.add("b", kTown, 20, 20, HeadlessActorOptions{.name = "  Bryn "});
    world.add("c", kTown, 30, 5, HeadlessActorOptions{.name = "Cole"});
  }
  // The requester is fixed as "a" and the friend id as "friend-b"; only the name varies between
  // calls, so the name is what selects a different target.
  SimEvents ask(const std::string& name) {
    TeleportToFriendIntent i;
    i.actorId = "a";
    i.friendId = "friend-b";
    i.friendName = name;
    return world.w->applyTeleportToFriend(i);
  }
  SimEvents answer(const std::string& responder, bool accept = true) {
    RespondFriendTeleportIntent i;
    i.actorId = responder;
    i.requesterActorId = "a";
    i.accept = accept;
    return world.w->applyRespondFriendTeleport(i);
  }
  WorldFixture world;
};
struct FriendsTest : ::testing::Test, FriendsWorld {};

TEST_F(FriendsTest, AcceptedRequestCarriesTheRequesterOver) {
  EXPECT_EQ(typesOf(ask("bryn")), (std::vector<std::string>{"friend_teleport_request_sent", "friend_teleport_requested"}));
  // Someone else cannot answer for the friend; the request waits for its addressee.
  auto stranger = first<FriendTeleportRejectedEvent>(answer("c"));
  // The rejection is addressed to "c", who answered without being asked. The pending request must
  // survive this, because the answer from "b" below still has to succeed.
  ASSERT_TRUE(stranger);
  EXPECT_EQ(stranger->reason, "no_request");
  EXPECT_EQ(stranger->actorId, "c");
  const SimEvents carried = answer("b");
  auto arrival = first<FriendTeleportEvent>(carried);
  ASSERT_TRUE(arrival);
  EXPECT_EQ(arrival->friendActorId, "b");
  EXPECT_EQ(arrival->friendName, "Bryn");
  // The requester may land on the friend's tile or on one of the eight around it. Landing on (21,
  // 19), for example, gives max(1, 1) = 1 and passes.
  EXPECT_LE(chebyshevDistance(world.actor("a").tileX(), world.actor("a").tileY(), 20, 20), 1);
  EXPECT_EQ(first<FriendTeleportRejectedEvent>(answer("b"))->reason, "no_request");  // used up
}

// The request is made while both actors stand in town, so the refusal shows that the friend's
// whereabouts are checked again when the answer arrives. It goes to the requester "a", not to "b"
// who accepted.
TEST_F(FriendsTest, AFriendWhoEnteredADungeonMeanwhileIsRefused) {
  ask("Bryn");
  openCrypt(*world.w);
  world.w->adminTeleportActor("b", kCrypt, 4, 4);
  auto refused = first<FriendTeleportRejectedEvent>(answer("b"));
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->actorId, "a");
  EXPECT_EQ(refused->reason, "friend_in_instance");
  EXPECT_EQ(world.actor("a").floorId, kTown);
}

TEST_F(FriendsTest, RefusalsComeFromTheServersOwnView) {
  struct Case {
    const char* name;
    std::function<void(HeadlessDungeonState&)> setUp;
    const char* reason;
  };
  const Case cases[] = {
      {"nobody", nullptr, "friend_offline"},
      {"asha", nullptr, "friend_offline"},  // the actor itself is not "another actor"
      {"bryn", [](HeadlessDungeonState& w) { w.actorState("a")->fightStatusRemaining = 9; }, "fight_status"},
      {"bryn", [](HeadlessDungeonState& w) { w.actorState("b")->hp = 0; }, "friend_dead"},
      {"bryn", [](HeadlessDungeonState& w) { w.actorState("b")->combatStatusRemaining = 1; }, "friend_in_combat"},
      {"bryn", [](HeadlessDungeonState& w) { w.adminTeleportActor("b", 104, 2, 2); }, "friend_in_event"},
      {"bryn", [](HeadlessDungeonState& w) { w.adminTeleportActor("b", kKemet, 2, 2); }, "other_land"},
  };
  for (const Case& c : cases) {
    FriendsWorld fresh;
    // An entry with nullptr holds an empty std::function, and calling one throws
    // std::bad_function_call, hence the test first. Each case changes its own fresh world, so no
    // earlier timer or move can supply the reason.
    if (c.setUp) c.setUp(*fresh.world.w);
    auto refused = first<FriendTeleportRejectedEvent>(fresh.ask(c.name));
    ASSERT_TRUE(refused) << c.name;
    EXPECT_EQ(refused->reason, c.reason) << c.name;
  }
  // A server port decides presence: a stranger is no friend at all.
  world.w->friendPresenceFor = [](const std::string&, const std::string&) {
    return FriendPresence{FriendPresence::Status::notFriends, std::nullopt};
  };
  EXPECT_EQ(first<FriendTeleportRejectedEvent>(ask("bryn"))->reason, "not_friends");
}

TEST_F(FriendsTest, PartyTeleportsAskTheServersParty) {
  auto teleport = [this](const std::string& member) {
    TeleportToPartyMemberIntent i;
    i.actorId = "a";
    i.memberActorId = member;
    return world.w->applyTeleportToPartyMember(i);
  };
  EXPECT_EQ(first<FriendTeleportRejectedEvent>(teleport("b"))->reason, "not_in_party");  // no party port
  // The world stores only the address, so the list must stay alive through the calls below.
  // "ghost" is listed but never added as an actor, while "c" is an actor but not listed; this
  // separates "friend_offline" from "not_in_party".
  test::ListedParty party(std::vector<std::string>{"a", "b", "ghost"});
  world.w->parties = &party;
  EXPECT_EQ(first<FriendTeleportRejectedEvent>(teleport("a"))->reason, "self");
  EXPECT_EQ(first<FriendTeleportRejectedEvent>(teleport("c"))->reason, "not_in_party");
  EXPECT_EQ(first<FriendTeleportRejectedEvent>(teleport("ghost"))->reason, "friend_offline");
  // An asleep hunter lets nobody land next to it, party or not.
  world.w->autoHuntSessions.set("b", test::sleepingHunt(world.w->worldSeconds));
  EXPECT_EQ(first<FriendTeleportRejectedEvent>(teleport("b"))->reason, "unavailable");
  world.w->autoHuntSessions.erase("b");
  // With the hunt session erased the same call succeeds, so the session alone caused the refusal.
  // No answer from "b" is needed.
  ASSERT_TRUE(first<FriendTeleportEvent>(teleport("b")));
}

TEST(VoyageTest, TheFareIsExactlyOneHundredFifty) {
  CaptainEverywhere captain;
  HeadlessDungeonState::Options o;
  o.neighbours = &captain;
  // The two amounts sit on either side of the limit: 150 pays the fare and leaves 0, while 149 is
  // refused and stays untouched.
  for (int64_t gold : {150, 149}) {
    WorldFixture world(o);
    world.floor(100, 130);
    HeadlessActor& p = world.add("p", 100, 60, 112);
    p.gold = gold;
    SailShipIntent i;
    i.actorId = "p";
    i.landId = "kemet";
    const SimEvents out = world.w->applySailShip(i);
    if (gold == 150) {
      auto voyage = first<ShipVoyageEvent>(out);
      ASSERT_TRUE(voyage);
      EXPECT_EQ(voyage->goldAfter, 0);
      EXPECT_EQ(world.actor("p").gold, 0);
      EXPECT_EQ(world.actor("p").floorId, kKemet);
    } else {
      auto refused = first<ShipVoyageRejectedEvent>(out);
      ASSERT_TRUE(refused);
      EXPECT_EQ(refused->reason, "not_enough_gold");
      EXPECT_EQ(world.actor("p").gold, 149);
    }
  }
  // The intent names an unknown land here as well, yet the reason is the absent captain, so that
  // check comes first. The 500 gold rules out the fare as a cause in both worlds.
  WorldFixture plain;  // no captain in reach
  plain.floor(100, 130);
  plain.add("p", 100, 60, 112).gold = 500;
  SailShipIntent i;
  i.actorId = "p";
  i.landId = "atlantis";
  EXPECT_EQ(first<ShipVoyageRejectedEvent>(plain.w->applySailShip(i))->reason, "not_at_captain");
  WorldFixture withCaptain(o);
  withCaptain.floor(100, 130);
  withCaptain.add("p", 100, 60, 112).gold = 500;
  EXPECT_EQ(first<ShipVoyageRejectedEvent>(withCaptain.w->applySailShip(i))->reason, "unknown_land");
}

}  // namespace warps_test
