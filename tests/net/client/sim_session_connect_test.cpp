/*
 * Drives a client session's login over scripted routes: a connect opens a route, sends the hello,
 * and settles once the server's welcome or an error arrives. The fixture supplies the session, the
 * routes and a virtual executor, so a test has to run the executor after a step before it looks at
 * the outcome. Tests then deliver server messages through the latest transport, or hand them
 * straight to the session to get past a closed one. Later tests cover what outlives a single
 * login, such as acknowledged ticks and the stored host.
 */
#include <boost/json.hpp>

#include "net/client/sim_session.h"
#include "net/client/sim_session_fixture.h"
#include "sim/protocol/intent_combat.h"

namespace vorthune::simtest {
namespace {

namespace bj = boost::json;

// Boost.JSON objects iterate in insertion order, so comparing this list checks the order in which
// the hello was built, not just which keys it has.
std::vector<std::string> keysOf(const bj::object& o) {
  std::vector<std::string> k;
  for (const auto& kv : o) k.emplace_back(kv.key());
  return k;
}

using SimConnect = SimSessionFixture;

// The exact key list also proves what is absent: a session that has received nothing yet must not
// claim an acknowledged batch or tick.
TEST_F(SimConnect, AFirstHelloGoesToTheSimHostWithItsKeysInOrderAndNoReplicationState) {
  auto l = login();
  l.startingLandId = "greenvale";
  auto f = session->connect(l);
  ex.runReady();
  ASSERT_EQ(routes.opens.size(), 1u);
  const auto& r = routes.opens[0].request;
  EXPECT_EQ(r.host, "127.0.0.1");
  EXPECT_EQ(r.tcpPort, 8770);
  EXPECT_EQ(r.wsPort, 8771);
  EXPECT_EQ(r.worldId, "world-1");  // no endpoint: the shard names the world
  auto hello = routes.last()->sentOf("sim_hello");
  ASSERT_EQ(hello.size(), 1u);
  EXPECT_EQ(keysOf(hello[0]), (std::vector<std::string>{"t", "clientSimVersion", "name", "shardId", "token", "characterId",
                                                        "startingLandId", "clientPlatform"}));
  EXPECT_EQ(hello[0].at("clientPlatform"), "linux");
  EXPECT_EQ(hello[0].at("clientSimVersion"), 1);
  EXPECT_TRUE(session->wanted);
  // Sending the hello does not finish the connect; the future stays open until the welcome is
  // handled.
  EXPECT_FALSE(f.isReady());
  routes.last()->deliver(simWelcome());
  ex.runReady();
  ASSERT_TRUE(f.isReady());
  EXPECT_FALSE(f.hasError());
  EXPECT_TRUE(session->isConnected());
  EXPECT_EQ(session->actorId, "a-1");
  EXPECT_EQ(session->welcomeCount, 1);
  EXPECT_EQ(session->serverTick, 10);
  EXPECT_EQ(session->routeLabel, "local");
}

// The client reports version 1 in its hello, so a minimum of 1 or none at all is accepted and 2 is
// refused. The refusal also clears `wanted` and leaves a message for the player. It comes last
// because the rounds share one session, each connect replacing the one before.
TEST_F(SimConnect, AWelcomeAsksForAtMostThisClientsVersion) {
  struct Case {
    std::optional<int64_t> minVersion;
    bool accepted;
  };
  for (const Case& c : {Case{std::nullopt, true}, Case{1, true}, Case{2, false}}) {
    auto w = simWelcome();
    if (c.minVersion) w["minClientSimVersion"] = *c.minVersion;
    auto f = session->connect(login());
    ex.advanceMs(2000);  // the previous round's disconnect waits for its checkpoint
    routes.last()->deliver(w);
    ex.runReady();
    ASSERT_TRUE(f.isReady());
    if (c.accepted) {
      EXPECT_FALSE(f.hasError());
      EXPECT_FALSE(session->fatal);
      continue;
    }
    EXPECT_THROW(f.get(), ClientUpdateRequired);
    EXPECT_EQ(session->message, "Update the app to join this world.");
    EXPECT_FALSE(session->wanted);
    EXPECT_FALSE(session->isConnected());
  }
}

// The second connect starts before the first has had its welcome. The first must fail with its own
// exception type, so its caller can tell being replaced from a real failure, and its cleanup must
// not clear `wanted` or set a message, since both now belong to the second.
TEST_F(SimConnect, TheFirstOfTwoQuickConnectsIsSupersededAndTheSecondLogsIn) {
  auto first = session->connect(login());
  ex.runReady();
  auto second = session->connect(login("world-2"));
  ex.runReady();
  ASSERT_TRUE(first.isReady());
  EXPECT_THROW(first.get(), SimLoginSuperseded);
  EXPECT_STREQ(SimLoginSuperseded().what(), "login replaced by a newer one");
  // The superseded connect left the newer one's state alone.
  EXPECT_TRUE(session->wanted);
  EXPECT_FALSE(session->message);
  routes.last()->deliver(simWelcome());
  ex.runReady();
  ASSERT_TRUE(second.isReady());
  EXPECT_FALSE(second.hasError());
  EXPECT_EQ(routes.opens.back().request.worldId, "world-2");
}

TEST_F(SimConnect, AWelcomeAfterTheSessionEndedChangesNothing) {
  auto t = connected();
  t->deliver(bj::object{{"t", "sim_error"}, {"message", "Kicked by an admin"}, {"fatal", true}});
  ex.runReady();
  ASSERT_TRUE(session->fatal);
  EXPECT_EQ(disconnectedCalls, 1);
  const auto count = session->welcomeCount;
  // Given to the session directly, because a message sent through the ended transport might not
  // reach it. The actor id has to stay empty: neither the old "a-1" nor the "a-2" offered here.
  session->handleMessage(simWelcome("a-2"));
  ex.runReady();
  EXPECT_EQ(session->welcomeCount, count);
  EXPECT_FALSE(session->actorId);
  EXPECT_EQ(session->message, "Kicked by an admin");
}

// The four failures run in turn on one session, so each also shows that the one before left it
// able to connect again.
TEST_F(SimConnect, FailuresReachTheCallerWithTheSessionDisconnected) {
  // No route, no welcome within 8 s, a refused hello, a queued login.
  routes.failures.push_back("No route to the world server");
  auto noRoute = session->connect(login());
  ex.runReady();
  EXPECT_EQ(errorOf(noRoute), "No route to the world server");
  EXPECT_EQ(session->message, "No route to the world server");
  EXPECT_FALSE(session->wanted);

  auto silent = session->connect(login());
  ex.runReady();
  // The limit is checked on both sides: still waiting at 7999 ms, timed out at 8000. The silent
  // transport is then closed once.
  ex.advanceMs(7999);
  EXPECT_FALSE(silent.isReady());
  ex.advanceMs(1);
  ASSERT_TRUE(silent.isReady());
  EXPECT_THROW(silent.get(), SimTimeoutError);
  EXPECT_EQ(routes.last()->disconnects, 1);

  auto refused = session->connect(login());
  ex.runReady();
  // This error carries neither a code nor a fatal flag, yet it fails a login that is still waiting
  // for its welcome.
  routes.last()->deliver(bj::object{{"t", "sim_error"}, {"message", "Character is in another world"}});
  ex.runReady();
  EXPECT_EQ(errorOf(refused), "Character is in another world");

  auto queued = session->connect(login());
  ex.runReady();
  // The login_queued code selects an exception of its own that carries the place in the queue. The
  // message gives no retry time, so the 15000 checked below is the client's default.
  routes.last()->deliver(bj::object{{"t", "sim_error"}, {"code", "login_queued"}, {"message", "world is full"},
                                      {"queuePosition", 4}, {"queueLength", 9}});
  ex.runReady();
  ASSERT_TRUE(queued.isReady());
  try {
    queued.get();
    ADD_FAILURE() << "queued login succeeded";
  } catch (const LoginQueuedException& e) {
    EXPECT_EQ(e.status.queuePosition, 4);
    EXPECT_EQ(e.status.retryAfterMs, 15000);
  }
  EXPECT_EQ(session->message, "world is full");
  EXPECT_FALSE(session->isConnected());
  EXPECT_EQ(disconnectedCalls, 0);  // none of them was logged in
}

// The epoch decides when both are known. Tick 5 under the same "e1" is below the acknowledged 40
// but keeps the state, while "e2" resets it even though its tick 50 is higher. Keeping old numbers
// across a restart would acknowledge batches the new server never sent.
TEST_F(SimConnect, ARestartedServerZeroesTheAcknowledgedStateAndKeepsItsEpoch) {
  auto t = connected(simWelcome("a-1", "e1", 10));
  t->deliver(simBatch(1, {}, 40));
  ex.runReady();
  EXPECT_EQ(session->lastAckedTick, 40);
  // Same epoch, lower tick: no restart when both epochs are known.
  session->handleMessage(simWelcome("a-1", "e1", 5));
  EXPECT_EQ(session->lastAckedBatchSeq, 1);
  session->handleMessage(simWelcome("a-1", "e2", 50));
  EXPECT_EQ(session->lastAckedBatchSeq, 0);
  EXPECT_EQ(session->lastAckedTick, 0);
  EXPECT_EQ(session->simEpoch, "e2");
}

TEST_F(SimConnect, TheReadyMessageFollowsTheWelcomeWithTheSavedPreferenceIntents) {
  // Set before the login so that the handler is in place whenever the session calls it. It sends
  // an intent from inside the callback, so the session must already accept intents at that point.
  heard.ready = [this](const std::string& actor) {
    auto i = std::make_shared<SetPvpEnabledIntent>();
    i->actorId = actor;
    session->sendIntent(i);
  };
  auto t = connected();
  EXPECT_TRUE(t->sentOf("sim_ready").empty());  // the world has not loaded yet
  session->markGameplayReady();
  EXPECT_EQ(t->sentOf("sim_ready").size(), 1u);
  EXPECT_EQ(t->intentTypes().back(), "set_pvp_enabled");
}

// Each call stores its host, even one equal to the last, so four calls leave four entries in call
// order. The scheme, port and trailing slash are stripped before storing, and the starting host is
// not stored by itself.
TEST_F(SimConnect, TheHostIsStoredBareAndABlankOneIsTheLoopback) {
  EXPECT_EQ(session->simHost, "127.0.0.1");
  session->setSimHost("  10.0.0.7 ");
  session->setSimHost("   ");
  // An account host setting with its port, as the world list's fallback gives it.
  session->setSimHost("192.168.0.9:8770");
  session->setSimHost("http://192.168.0.9:18780/");
  ex.runReady();
  EXPECT_EQ(storedHosts, (std::vector<std::string>{"10.0.0.7", "127.0.0.1", "192.168.0.9", "192.168.0.9"}));
  EXPECT_EQ(session->simHost, "192.168.0.9");
}

// A route is direct only if both host and port match the endpoint: 8793 on the same host is
// labelled origin. The path plays no part, as "/" matches here although the endpoint's own URL has
// a longer one.
TEST(SimRouteLabel, NamesHowTheTransportReachesTheWorld) {
  DirectSimEndpoint direct{"w1.example", 8792, std::string(64, 'a')};
  EXPECT_EQ(simRouteLabel("wss://w1.example:8792/", direct), "direct");
  EXPECT_EQ(simRouteLabel("wss://play.example/sim?world=w1", direct), "origin");
  EXPECT_EQ(simRouteLabel("wss://w1.example:8793/", direct), "origin");
  EXPECT_EQ(simRouteLabel("tcp://127.0.0.1:8770", std::nullopt), "local");
  EXPECT_EQ(simRouteLabel("ws://127.0.0.1:8771/sim", std::nullopt), "local");
}

}  // namespace
}  // namespace vorthune::simtest
