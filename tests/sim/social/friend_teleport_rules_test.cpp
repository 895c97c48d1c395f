/*
 * Checks the three parts of teleporting to a friend: which reason refuses it, what text the player
 * reads for that reason, and how long a request can be answered. The reasons are plain strings
 * that link the rules to the messages, so a renamed reason would fall through to the general text.
 * Time comes from a clock the test moves by hand, so nothing waits.
 */
#include <gtest/gtest.h>

#include "sim/friend_teleport.h"
#include "sim/friend_teleport_messages.h"

using namespace vorthune;

namespace friend_teleport_rules_test {

TEST(FriendTeleportRulesTest, TheFirstFailingFactDecides) {
  // A context that passes, with both players alive. Each row spoils a fresh copy, so no edit leaks
  // into the next row.
  auto base = [] {
    FriendTeleportContext c;
    c.actorAlive = true;
    c.targetAlive = true;
    return c;
  };
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*edit)(FriendTeleportContext&);
    std::optional<std::string> reason;
  };
  const Case cases[] = {
      {"allowed", [](FriendTeleportContext&) {}, std::nullopt},
      // A dead requester is refused before anything about the friend.
      {"dead", [](FriendTeleportContext& c) { c.actorAlive = false; c.targetAlive = false; }, "unavailable"},
      {"pocket", [](FriendTeleportContext& c) { c.targetInHiddenPocket = true; }, "friend_in_instance"},
      {"arena before event", [](FriendTeleportContext& c) { c.targetInArena = c.targetOnEventFloor = true; },
       "friend_in_arena"},
      {"land", [](FriendTeleportContext& c) { c.targetLandId = "kemet"; }, "other_land"},
  };
  for (const Case& c : cases) {
    FriendTeleportContext ctx = base();
    c.edit(ctx);
    // No reason means that the teleport is allowed.
    EXPECT_EQ(FriendTeleport::rejectionFor(ctx), c.reason) << c.name;
  }
}

TEST(FriendTeleportRulesTest, EveryReasonHasItsText) {
  // "self" and the invented "made_up" get the same general text as "unavailable", so an unknown
  // reason still gives a sentence.
  const std::pair<const char*, const char*> cases[] = {
      {"not_friends", "Bryn is not on your friends list."},
      {"friend_offline", "Bryn is not online."},
      {"in_combat", "You cannot teleport while in combat."},
      {"friend_in_instance", "Bryn is inside a private instance."},
      {"other_land", "Bryn is in another land. Sail there first."},
      {"no_landing", "There is no room to land next to Bryn."},
      {"request_expired", "That teleport request expired."},
      {"unavailable", "You cannot teleport to Bryn right now."},
      {"self", "You cannot teleport to Bryn right now."},
      {"made_up", "You cannot teleport to Bryn right now."},
  };
  for (const auto& [reason, text] : cases) EXPECT_EQ(FriendTeleportMessages::messageFor(reason, " Bryn "), text) << reason;
  // A blank name is replaced by "Your friend", so the sentence keeps a subject.
  EXPECT_EQ(FriendTeleportMessages::messageFor("friend_dead", "  "), "Your friend is dead.");
}

TEST(FriendTeleportRulesTest, RequestsLiveSixtySecondsForTheirAddressee) {
  // Milliseconds, held by reference in the clock below, so adding to it ages the open requests.
  int64_t now = 1'000'000;
  FriendTeleportRequests requests([&now] { return now; });
  requests.open("b", "friend-b", "a");
  EXPECT_EQ(requests.take("c", "a").reason, "no_request");  // wrong responder; the request stays
  // Exactly sixty seconds later the request can still be taken: the limit is inclusive.
  now += 60'000;
  EXPECT_TRUE(requests.take("b", "a").request);
  requests.open("b", "friend-b", "a");
  now += 61'000;
  EXPECT_EQ(requests.take("b", "a").reason, "request_expired");
  // The expired request was removed by the take before, so the reason is reported once and then
  // there is nothing left.
  EXPECT_EQ(requests.take("b", "a").reason, "no_request");
}

}  // namespace friend_teleport_rules_test
