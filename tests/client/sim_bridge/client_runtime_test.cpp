// The one door for intents: gate, authority and the remote transport.
#include <gtest/gtest.h>

#include "sim/client_runtime.h"
#include "sim/protocol/intents.h"

namespace vorthune {
namespace {

// The lambdas capture this, so they read the flags when called and a test can flip them between
// submissions. An instance must stay where it was built, since a copy's lambdas would still point
// at the first object. The runtime comes last so that everything its callbacks touch is
// initialised before it and destroyed after it.
struct RuntimeCalls {
  bool gate = true, authority = true;
  int gateAsked = 0, authorityAsked = 0;
  std::vector<SimIntentPtr> local, remote;
  // The comma operator counts the question first, then returns the flag as it stands at that
  // moment.
  ClientRuntime runtime{[this] { return ++authorityAsked, authority; },
                        [this](const SimIntentPtr& i) { local.push_back(i); },
                        [this](const SimIntentPtr& i) { remote.push_back(i); }, nullptr,
                        [this] { return ++gateAsked, gate; }};
};

TEST(ClientRuntime, GateShutDropsEveryIntentOnBothPaths) {
  for (bool authority : {true, false}) {
    // Built anew on each pass, so the counters start at zero and no intent carries over.
    RuntimeCalls c;
    c.gate = false;
    c.authority = authority;
    c.runtime.submitIntent(makeIntent(HeartbeatIntent{.actorId = "local"}));
    EXPECT_TRUE(c.local.empty());
    EXPECT_TRUE(c.remote.empty());
    EXPECT_EQ(c.authorityAsked, 0) << "the gate is asked first";
  }
}

TEST(ClientRuntime, RoutesByAuthorityAskedAtEverySubmission) {
  RuntimeCalls c;
  c.runtime.submitIntent(makeIntent(HeartbeatIntent{.actorId = "local"}));
  c.authority = false;
  c.runtime.submitIntent(makeIntent(HeartbeatIntent{.actorId = "local"}));
  EXPECT_EQ(c.local.size(), 1u) << "a heartbeat runs locally in solo play";
  // The remote callback here is a bare recorder, so the heartbeat arrives; RemoteIntentTransport,
  // tested below, would hold it back.
  EXPECT_EQ(c.remote.size(), 1u);
  EXPECT_FALSE(c.runtime.runsAuthority());
  c.authority = true;
  EXPECT_TRUE(c.runtime.runsAuthority()) << "nothing is cached";
}

// The nine tiles of the 3 by 3 block around (x, y), x outer, y inner.
RemoteIntentTransport::TileSet nineTilesAround(int64_t x, int64_t y) {
  RemoteIntentTransport::TileSet out;
  // The order matters because the pickup test compares by index: around (10, 20) the tiles run (9,
  // 19), (9, 20), (9, 21), then x = 10, and end at (11, 21).
  for (int64_t dx = -1; dx <= 1; ++dx)
    for (int64_t dy = -1; dy <= 1; ++dy) out.add({x + dx, y + dy});
  return out;
}

TEST(RemoteIntentTransport, NearbyPickupBecomesNineInOrderAndThreeKindsStayHome) {
  std::vector<SimIntentPtr> sent;
  RemoteIntentTransport transport([&](const SimIntentPtr& i) { sent.push_back(i); },
                                  [] { return nineTilesAround(10, 20); });
  transport.submit(makeIntent(HeartbeatIntent{.actorId = "a"}));
  transport.submit(makeIntent(GrantExperienceIntent{}));
  transport.submit(makeIntent(CombatSheetIntent{}));
  // Checked before the pickup is submitted, so the nine intents counted below can only come from
  // it.
  EXPECT_TRUE(sent.empty());
  transport.submit(makeIntent(PickupNearbyLootIntent{.actorId = "p1"}));
  // Must be an ASSERT, because the loop indexes sent[0] to sent[8] and would read past the end of
  // a shorter vector.
  ASSERT_EQ(sent.size(), 9u);
  const std::pair<int64_t, int64_t> expected[] = {{9, 19},  {9, 20},  {9, 21},  {10, 19}, {10, 20},
                                                  {10, 21}, {11, 19}, {11, 20}, {11, 21}};
  for (size_t i = 0; i < 9; ++i) {
    auto p = intentAs<PickupLootIntent>(sent[i]);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->actorId, "p1");
    EXPECT_EQ(std::make_pair(p->tileX, p->tileY), expected[i]);
  }
}

TEST(RemoteIntentTransport, WithoutTileSourceTheNearbyPickupGoesUnchanged) {
  std::vector<SimIntentPtr> sent;
  RemoteIntentTransport transport([&](const SimIntentPtr& i) { sent.push_back(i); });
  // Kept in a variable so the last check can compare pointers: the same intent object must come
  // out, not an equal copy.
  auto nearby = makeIntent(PickupNearbyLootIntent{.actorId = "p1"});
  transport.submit(nearby);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], nearby);
}

TEST(ClientRuntime, FollowsTheWorldSessionModeByMode) {
  // mode: connecting, connected, server character; where a move goes.
  struct Case {
    bool worldMode, connected, serverCharacter;
    const char* goes;  // "local", "remote" or "nowhere"
  };
  const Case cases[] = {
      {false, false, false, "local"},    // solo play
      {true, false, false, "nowhere"},   // connecting: the gate is shut
      {true, true, false, "remote"},     // playing on a world
      {false, false, true, "nowhere"},   // a server character without a session
      {false, true, true, "remote"},
  };
  for (const Case& c : cases) {
    std::vector<SimIntentPtr> local, sent;
    // The callbacks hold references to c, local and sent, all declared before the runtime and so
    // still alive when it is destroyed.
    auto runtime = ClientRuntime::following([&](const SimIntentPtr& i) { local.push_back(i); }, nullptr,
                                            {[&] { return c.worldMode; }, [&] { return c.connected; },
                                             [&] { return c.serverCharacter; },
                                             [&](const SimIntentPtr& i) { sent.push_back(i); }});
    runtime->submitIntent(makeIntent(ToggleDoorIntent{.actorId = "local"}));
    // A remote world never hears a heartbeat through the runtime.
    runtime->submitIntent(makeIntent(HeartbeatIntent{.actorId = "local"}));
    // "nowhere" needs both vectors empty, so it also shows that the heartbeat was dropped.
    const std::string goes = !local.empty() ? "local" : !sent.empty() ? "remote" : "nowhere";
    // On failure the three flags print as digits, for example 110 for playing on a world.
    EXPECT_EQ(goes, c.goes) << c.worldMode << c.connected << c.serverCharacter;
    if (goes == "remote") {
      // Two intents went in and one came out: the move passed and the heartbeat did not.
      EXPECT_EQ(sent.size(), 1u);
    }
  }
}

}  // namespace
}  // namespace vorthune
