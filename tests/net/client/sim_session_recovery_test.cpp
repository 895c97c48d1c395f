/*
 * Drives the session through lost links, moves to another world, logouts and disconnects, with its
 * waits run on the virtual clock. After a link breaks, a test takes the next transport from
 * routes.last() and reads its hello, which shows whether the session resumes with its last acked
 * batch and tick or starts from scratch without them. runReady() runs what is due without moving
 * time, while advanceMs() lets back-offs and time-outs run out. The drain destination test needs
 * no session.
 */
#include <boost/json.hpp>

#include <functional>
#include <vector>

#include "net/client/sim_session.h"
#include "net/client/sim_session_fixture.h"

namespace vorthune::simtest {
namespace {

namespace bj = boost::json;
using SimRecovery = SimSessionFixture;

TEST_F(SimRecovery, AClosedTransportReconnectsAtOnceWithItsReasonAndAcks) {
  auto t = connected();
  t->deliver(simBatch(1, {}, 30));
  ex.advanceMs(1000);
  t->dropByPeer();
  // No time passes, so the first attempt has no back-off before it.
  ex.runReady();
  EXPECT_TRUE(session->recovering);
  EXPECT_EQ(session->reconnectAttempt, 1);
  EXPECT_EQ(session->message, "transport closed");
  auto again = routes.last();
  ASSERT_NE(again, t);
  auto hello = again->sentOf("sim_hello").at(0);
  EXPECT_EQ(hello.at("reconnectReason"), "transport closed via local");
  EXPECT_EQ(hello.at("lastAckedBatchSeq"), 1);  // a message arrived within 30 s
  EXPECT_EQ(hello.at("lastAckedTick"), 30);
  again->deliver(simWelcome());
  ex.runReady();
  EXPECT_FALSE(session->recovering);
  EXPECT_EQ(session->reconnectAttempt, 0);
  EXPECT_FALSE(session->message);
  // The welcome alone does not bring the world up to date: the session asks for one refresh on the
  // new link.
  EXPECT_EQ(again->sentOf("sim_refresh").size(), 1u);
  // A loss that is recovered from is not reported to the listener as a disconnect.
  EXPECT_EQ(disconnectedCalls, 0);
}

TEST_F(SimRecovery, ASilentServerIsLeftAndAnAttemptPastTheHoldWindowRejoinsFromScratch) {
  auto t = connected();
  t->deliver(simBatch(1, {}, 30));
  // The last message came at 0 s, and 8 s of silence count as a dead link. The session closes it
  // itself, hence the one disconnect on the old transport.
  ex.advanceMs(8000);  // unresponsive: the link is torn down
  auto first = routes.last();
  ASSERT_NE(first, t);
  EXPECT_EQ(t->disconnects, 1);
  auto hello = first->sentOf("sim_hello").at(0);
  EXPECT_EQ(hello.at("reconnectReason"), "no response from server via local");
  EXPECT_EQ(hello.at("lastAckedBatchSeq"), 1);
  // No welcome: attempts at 8, 17 and 27 s keep the state; the one at 39 s
  // comes after the server let the actor go.
  ex.advanceMs(31000);
  // Each attempt waits 8 s for a welcome and then backs off 1, 2 and 4 s, which gives 8, 8+9=17,
  // 17+10=27 and 27+12=39 s. The last message is 27 s old at the third attempt and 39 s at the
  // fourth, past the 30 s limit.
  EXPECT_EQ(session->reconnectAttempt, 4);
  auto late = routes.last()->sentOf("sim_hello").at(0);
  EXPECT_FALSE(late.contains("lastAckedBatchSeq"));
  EXPECT_FALSE(late.contains("lastAckedTick"));
  EXPECT_EQ(session->lastAckedTick, 0);
}

TEST_F(SimRecovery, SixFailedAttemptsBackOffThenEndWithTheLastError) {
  auto t = connected();
  // Each open takes one failure from the queue, so exactly six attempts fail.
  for (int i = 1; i <= 6; ++i) routes.failures.push_back("refused " + std::to_string(i));
  // The listener outlives the test body (the fixture disconnects last).
  auto attemptsSeen = std::make_shared<std::vector<int64_t>>();
  session->changes().addListener([attemptsSeen, s = session.get()] {
    // Changes are notified for other reasons too, so a count is noted just when it differs from
    // the last one.
    if (attemptsSeen->empty() || attemptsSeen->back() != s->reconnectAttempt) attemptsSeen->push_back(s->reconnectAttempt);
  });
  auto& attempts = *attemptsSeen;
  const auto before = routes.opens.size();
  t->dropByPeer();
  ex.runReady();
  std::vector<int64_t> waits;  // ms between the opens
  int64_t since = 0;
  // Taken after the first, immediate attempt, so the loop measures the five waits that follow it.
  size_t seen = routes.opens.size();
  // The clock moves in 10 ms steps so that each open can be timed; the five waits add up to 23 s,
  // inside the 30 s bound.
  for (int ms = 0; ms < 30000 && !session->fatal; ms += 10) {
    ex.advanceMs(10);
    since += 10;
    if (routes.opens.size() != seen) {
      waits.push_back(since);
      since = 0;
      seen = routes.opens.size();
    }
  }
  EXPECT_EQ(routes.opens.size() - before, 6u);
  // The wait doubles from 1 s and stays at 8 s once it gets there.
  EXPECT_EQ(waits, (std::vector<int64_t>{1000, 2000, 4000, 8000, 8000}));
  EXPECT_TRUE(session->fatal);
  EXPECT_FALSE(session->recovering);
  EXPECT_EQ(session->message, "refused 6");
  EXPECT_EQ(disconnectedCalls, 1);
  std::vector<int64_t> counted;
  // Zero is the count outside a recovery and is no attempt.
  for (auto a : attempts)
    if (a > 0) counted.push_back(a);
  EXPECT_EQ(counted, (std::vector<int64_t>{1, 2, 3, 4, 5, 6}));
}

TEST_F(SimRecovery, TheAppResumingRunsAWaitingAttemptAtOnce) {
  auto t = connected();
  for (int i = 0; i < 4; ++i) routes.failures.push_back("down");
  t->dropByPeer();
  // The attempts run at 0, 1, 3 and 7 s, so after 7 s the fourth has just failed and the fifth is
  // 8 s away.
  ex.advanceMs(1000 + 2000 + 4000);  // attempts 1 to 4 failed; 8 s to wait
  ASSERT_EQ(session->reconnectAttempt, 4);
  const auto opens = routes.opens.size();
  session->checkConnectionNow();
  // Without moving the clock: the fifth attempt must come from the check and not from the back-off
  // running out.
  ex.runReady();
  EXPECT_EQ(routes.opens.size(), opens + 1);
  EXPECT_EQ(session->reconnectAttempt, 5);
}

TEST_F(SimRecovery, ADisconnectDuringAnAttemptDiscardsItsLateTransport) {
  auto t = connected();
  // Opens now stay pending, so the disconnect below falls between the start of an attempt and the
  // arrival of its transport.
  routes.holdOpens = true;
  t->dropByPeer();
  ex.runReady();
  ASSERT_EQ(routes.held.size(), 1u);
  auto closed = session->disconnect();
  ex.runReady();
  routes.releaseHeld(0);
  ex.runReady();
  auto late = routes.heldTransports[0];
  // The transport that arrives too late is owned by nobody else, so the session has to close it,
  // without attaching handlers or sending a hello.
  EXPECT_EQ(late->disconnects, 1);
  EXPECT_FALSE(late->hasHandlers());
  EXPECT_TRUE(late->sentOf("sim_hello").empty());
  EXPECT_FALSE(session->wanted);
  EXPECT_FALSE(session->recovering);
}

// While the session reconnects the panels still take the player for the
// actor last welcomed (no intent goes out meanwhile), the next welcome's
// actor replaces it, and an ending for good forgets it.
TEST_F(SimRecovery, TheWelcomedActorOutlivesAReconnectButNotTheEndOfTheSession) {
  auto t = connected(simWelcome("a-1"));
  t->dropByPeer();
  ex.runReady();
  ASSERT_TRUE(session->recovering);
  EXPECT_FALSE(session->actorId) << "intents wait for a welcome";
  EXPECT_EQ(session->welcomedActorId, "a-1");
  routes.last()->deliver(simWelcome("a-2"));
  ex.runReady();
  ASSERT_FALSE(session->recovering);
  EXPECT_EQ(session->actorId, "a-2");
  EXPECT_EQ(session->welcomedActorId, "a-2");

  // One way for the session to end for good; it is handed the open link and must leave no welcomed
  // actor behind.
  struct Ending {
    const char* what;
    std::function<void(FakeRelayTransport&)> end;
  };
  const std::vector<Ending> endings = {
      {"the player leaves while it reconnects",
       [&](FakeRelayTransport& link) {
         link.dropByPeer();
         ex.runReady();
         // The actor is still known during the reconnect, so it is the disconnect that forgets it.
         ASSERT_EQ(session->welcomedActorId, "a-3");
         auto left = session->disconnect();
         ex.runReady();
       }},
      {"every attempt fails",
       [&](FakeRelayTransport& link) {
         for (int i = 0; i < 6; ++i) routes.failures.push_back("refused");
         link.dropByPeer();
         // Covers the 23 s of back-off between the six attempts.
         ex.advanceMs(30000);
         EXPECT_TRUE(session->fatal);
       }},
      {"the world kicks the player",
       [&](FakeRelayTransport& link) {
         link.deliver(bj::object{{"t", "sim_error"}, {"message", "Banned"}, {"fatal", true}});
         ex.runReady();
         EXPECT_TRUE(session->fatal);
       }},
  };
  for (const Ending& e : endings) {
    SCOPED_TRACE(e.what);
    // What was there ends first (its checkpoint waits up to 2 s).
    auto ended = session->disconnect();
    ex.advanceMs(5000);
    // A new actor id for each ending, so that the check inside the first one cannot pass on the
    // a-2 from above.
    auto link = connected(simWelcome("a-3"));
    ASSERT_TRUE(link);
    e.end(*link);
    EXPECT_FALSE(session->recovering);
    EXPECT_FALSE(session->welcomedActorId);
  }
}

WorldSummary world(std::string id, int64_t players, int64_t max, std::string version = "1.0") {
  WorldSummary w;
  w.id = std::move(id);
  // Reads w.id, since the parameter has been moved from by now.
  w.host = w.id + ".example";
  w.playerCount = players;
  w.maxPlayers = max;
  w.appVersion = std::move(version);
  return w;
}

TEST(SelectDrainDestinations, SameReleaseFirstThenMostRoomNeverFull) {
  // A lower rank is preferred.
  auto rank = [](const WorldSummary& w) { return w.appVersion == "1.0" ? 0 : 1; };
  auto order = selectDrainDestinations(
      "world-1",
      {world("world-1", 0, 70), world("world-4", 70, 70), world("world-3", 10, 70, "0.9"), world("world-2", 30, 70),
       world("world-5", 30, 70), world("", 0, 70)},
      rank);
  std::vector<std::string> ids;
  for (const auto& w : order) ids.push_back(w.id);
  // world-1 is the one being left, world-4 is full and one entry has no id, so three remain.
  // world-2 and world-5 have 40 places free each; world-3 has 60 but comes last for its other
  // release.
  EXPECT_EQ(ids, (std::vector<std::string>{"world-2", "world-5", "world-3"}));
}

TEST_F(SimRecovery, AMigratingWorldMovesThePlayerToTheNextOneThatWelcomes) {
  auto t = connected();
  worlds = std::vector<WorldSummary>{world("world-4", 70, 70), world("world-3", 10, 70), world("world-2", 5, 70)};
  // Queued after connecting, so it hits the first move. That goes to world-2 with 65 places free;
  // world-3 with 60 is next, and the full world-4 is not tried.
  routes.failures.push_back("world-2 is draining too");
  t->deliver(bj::object{{"t", "sim_world_migrate"}});
  ex.runReady();
  ASSERT_GE(routes.opens.size(), 3u);
  auto n = routes.opens.size();
  EXPECT_EQ(routes.opens[n - 2].request.worldId, "world-2");
  EXPECT_EQ(routes.opens[n - 1].request.worldId, "world-3");
  EXPECT_EQ(routes.opens[n - 1].request.host, "world-3.example");
  EXPECT_EQ(storedHosts.back(), "world-3.example");
  auto hello = routes.last()->sentOf("sim_hello").at(0);
  EXPECT_EQ(hello.at("shardId"), "world-3");
  // Batch numbers acked in the old world mean nothing in the new one, so the hello leaves them
  // out.
  EXPECT_FALSE(hello.contains("lastAckedBatchSeq"));
  routes.last()->deliver(simWelcome());
  ex.runReady();
  EXPECT_TRUE(session->isConnected());
  EXPECT_FALSE(session->fatal);
  EXPECT_EQ(disconnectedCalls, 0);
}

TEST_F(SimRecovery, AFailoverWithNowhereToGoEndsTheSession) {
  struct Case {
    bool coop;
    std::optional<std::vector<WorldSummary>> list;
    std::string text;
  };
  const std::vector<Case> cases = {
      {true, std::nullopt, "The world closed"},
      {false, std::nullopt, "No other world is available"},                         // the lookup failed
      {false, std::vector<WorldSummary>{world("world-9", 70, 70)}, "No other world is available"},  // all full
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    worlds = c.list;
    auto l = login();
    std::shared_ptr<FakeRelayTransport> coopLink;
    // A co-op login brings its own connector, so its transport is caught here and does not come
    // from the fixture's routes.
    if (c.coop)
      l.connector = [&](const std::string&, engine::Duration) {
        coopLink = std::make_shared<FakeRelayTransport>();
        coopLink->connected = true;
        return engine::Future<SimConnected>::value(SimConnected{"local://coop", coopLink});
      };
    // The counter runs on through all cases, so each one checks the difference.
    const int before = disconnectedCalls;
    auto f = session->connect(l);
    ex.runReady();
    auto t = c.coop ? coopLink : routes.last();
    t->deliver(simWelcome());
    ex.runReady();
    t->deliver(bj::object{{"t", "sim_world_migrate"}});
    ex.runReady();
    EXPECT_TRUE(session->fatal);
    EXPECT_EQ(session->message, c.text);
    EXPECT_EQ(disconnectedCalls, before + 1);
    auto closed = session->disconnect();
    ex.runReady();
  }
}

TEST_F(SimRecovery, TwoLogoutRequestsShareOneMessageAndOneAnswer) {
  auto t = connected();
  auto a = session->requestLogout();
  auto b = session->requestLogout();
  ex.runReady();
  EXPECT_EQ(t->sentOf("sim_logout").size(), 1u);
  t->deliver(bj::object{{"t", "sim_logout_ack"}});
  ex.runReady();
  ASSERT_TRUE(a.isReady() && b.isReady());
  // nullopt stands for a logout without an error text; both callers get it from the single
  // acknowledgement.
  EXPECT_EQ(a.get(), std::nullopt);
  EXPECT_EQ(b.get(), std::nullopt);
  // After the acknowledgement a disconnect sends no checkpoint and no second logout.
  auto closed = session->disconnect();
  ex.runReady();
  EXPECT_TRUE(t->sentOf("sim_checkpoint").empty());
  EXPECT_EQ(t->sentOf("sim_logout").size(), 1u);
  EXPECT_EQ(disconnectedCalls, 1);
}

TEST_F(SimRecovery, AnUnansweredLogoutAndARefusedCheckpointAreLogged) {
  auto t = connected();
  auto logout = session->requestLogout();
  // An unanswered logout still completes after 5 s without an error text, so the log line is what
  // tells it from an accepted one. The time stays below the 8 s of silence that would drop the
  // link.
  ex.advanceMs(5000);
  ASSERT_TRUE(logout.isReady());
  EXPECT_EQ(logout.get(), std::nullopt);
  EXPECT_NE(std::find(logLines.begin(), logLines.end(), "SimSession logout not answered within 5 s"), logLines.end());
  auto checkpoint = session->requestCheckpoint();
  t->deliver(bj::object{{"t", "sim_checkpoint_nack"}});
  ex.runReady();
  // A refusal also completes the checkpoint, so whoever waits for it is not held up.
  EXPECT_TRUE(checkpoint.isReady());
  EXPECT_NE(std::find(logLines.begin(), logLines.end(), "SimSession checkpoint refused by the world"), logLines.end());
}

TEST_F(SimRecovery, DisconnectCheckpointsLogsOutAndTellsTheReplicationEvenWhenTheCloseFails) {
  auto t = connected();
  t->failDisconnectWith = "socket already gone";
  auto closed = session->disconnect();
  ex.runReady();
  EXPECT_EQ(t->sentTypes().back(), "sim_checkpoint");
  ex.advanceMs(2000);  // no checkpoint answer: the logout follows anyway
  EXPECT_EQ(t->sentTypes().back(), "sim_logout");
  ASSERT_TRUE(closed.isReady());
  // The close error reaches the caller through the future, yet the listener has been told and the
  // session is no longer wanted or connected.
  EXPECT_EQ(errorOf(closed), "socket already gone");
  EXPECT_EQ(disconnectedCalls, 1);
  EXPECT_FALSE(session->wanted);
  EXPECT_FALSE(session->isConnected());
  // Not logged in: nothing is sent and nobody is told.
  auto again = session->disconnect();
  ex.runReady();
  EXPECT_EQ(disconnectedCalls, 1);
}

TEST_F(SimRecovery, AConnectDuringARunningDisconnectWaitsForItToFinish) {
  auto t = connected();
  auto closing = session->disconnect();  // waits up to 2 s for the checkpoint
  ex.runReady();
  auto next = session->connect(login("world-2"));
  ex.runReady();
  // Still the first open: the new connect must not start while the old link waits for its
  // checkpoint.
  EXPECT_EQ(routes.opens.size(), 1u);
  ex.advanceMs(2000);
  ASSERT_EQ(routes.opens.size(), 2u);
  EXPECT_EQ(t->sentOf("sim_logout").size(), 1u);  // the old link's logout went to the old link
  routes.last()->deliver(simWelcome());
  ex.runReady();
  ASSERT_TRUE(next.isReady());
  EXPECT_FALSE(next.hasError());
  EXPECT_TRUE(session->isConnected());
  // Had the two overlapped, the old session's logout could have gone to the new link and logged
  // the player out there.
  EXPECT_TRUE(routes.last()->sentOf("sim_logout").empty());
}

TEST_F(SimRecovery, LeavingTheQueueSendsTheFlagAndLeavesNoError) {
  auto f = session->leaveLoginQueue(login());
  ex.runReady();
  auto t = routes.last();
  auto hello = t->sentOf("sim_hello").at(0);
  EXPECT_EQ(hello.at("leaveLoginQueue"), true);
  // The server confirms leaving with an error message; for this call it means success, so the
  // future has no error and no text is kept to show.
  t->deliver(bj::object{{"t", "sim_error"}, {"message", "left the queue"}});
  ex.runReady();
  ASSERT_TRUE(f.isReady());
  EXPECT_FALSE(f.hasError());
  EXPECT_FALSE(session->message);
  EXPECT_FALSE(session->wanted);
  // The player was never welcomed here, so there is nothing to log out from.
  EXPECT_TRUE(t->sentOf("sim_logout").empty());
}

}  // namespace
}  // namespace vorthune::simtest
