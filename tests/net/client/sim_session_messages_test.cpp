/*
 * Feeds server messages to a connected session over a fake transport and checks what the session
 * sends back, what its listeners hear and what its own fields hold. A delivered message is handled
 * inside deliver(), so acks and listener calls can be checked right after it, while the answer to
 * a pending request is read after runReady() or an advance of the clock. The last test merges two
 * snapshots and needs no session.
 */
#include <boost/json.hpp>
#include <algorithm>
#include <numeric>
#include <stdexcept>

#include "net/client/sim_session.h"
#include "net/client/sim_session_fixture.h"
#include "sim/protocol/intent_movement.h"

namespace vorthune::simtest {
namespace {

namespace bj = boost::json;
using SimMessages = SimSessionFixture;

// Holds exactly one event, so the sizes the listener hears add up to the number of batches handed
// over.
bj::array oneEvent() { return bj::array{bj::object{{"type", "heartbeat_ack"}, {"actorId", "someone-else"}}}; }

// The cases share one session but each gets a new connection, so the batch numbering has to start
// over with it: 1 is acked again in the second case although the first one ended at 3.
TEST_F(SimMessages, BatchesApplyStrictlyInOrder) {
  struct Step {
    std::string what;  // "b<seq>", "u" (no sequence) or "s<baseline>" (recovery snapshot)
  };
  struct Case {
    std::vector<std::string> steps;
    std::vector<int64_t> acked;  // batch sequences acknowledged, in order
    size_t delivered;
    // In b1, b3, b4 the missing 2 is still the next number wanted when 4 arrives, so 3 and 4 each
    // ask for a refresh and neither is acked.
    size_t refreshes;
  };
  const std::vector<Case> cases = {
      {{"b1", "b2", "b2", "b3"}, {1, 2, 3}, 3, 0},  // the repeated 2 is dropped, not acked
      {{"b1", "b3", "b4"}, {1}, 1, 2},              // every batch past a gap asks again
      {{"b57"}, {57}, 1, 0},                        // a fresh consumer takes any first number
      {{"s56", "b57", "b56"}, {57}, 1, 0},          // the baseline makes 56 a duplicate
      {{"u", "b1", "u"}, {1}, 1, 0},                // unsequenced: legacy, then stale
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.steps));
    auto t = connected();
    // The listener lives through all cases, so its count is cleared here; the sent messages need
    // no clearing because they are read from this case's own transport.
    heard.batches.clear();
    for (const auto& s : c.steps) {
      if (s == "u") {
        t->deliver(bj::object{{"t", "sim_events"}, {"events", oneEvent()}});
      } else if (s[0] == 's') {
        // A recovery snapshot sets the number the batches continue from: after s56 the next one in
        // order is 57, and 56 counts as already contained.
        t->deliver(bj::object{{"t", "sim_snapshot"}, {"baselineSeq", std::stoll(s.substr(1))},
                                {"snapshotReason", "recovery"}});
      } else {
        t->deliver(simBatch(std::stoll(s.substr(1)), oneEvent()));
      }
    }
    std::vector<int64_t> acked;
    for (const auto& a : t->sentOf("sim_ack")) acked.push_back(a.at("batchSeq").as_int64());
    EXPECT_EQ(acked, c.acked);
    EXPECT_EQ(std::accumulate(heard.batches.begin(), heard.batches.end(), size_t(0)), c.delivered);
    auto refreshes = t->sentOf("sim_refresh");
    EXPECT_EQ(refreshes.size(), c.refreshes);
    for (const auto& r : refreshes) EXPECT_EQ(r, (bj::object{{"t", "sim_refresh"}, {"snapshotReason", "recovery"}}));
    auto ended = session->disconnect();
    // Nobody answers the checkpoint, so the disconnect runs its full 2 s. Without this advance the
    // next case's connect would wait behind it, and connected() would pick up the old transport.
    ex.advanceMs(2000);  // the checkpoint wait of a logged-in disconnect
  }
}

TEST_F(SimMessages, AnEmptyAppliedBatchIsAckedWithItsTickWithoutDelivery) {
  auto t = connected();
  // A batch without events still uses up its number, so it must be acked or the server would not
  // learn that 1 was applied; the listener has nothing to hear.
  t->deliver(simBatch(1, {}, 77));
  EXPECT_TRUE(heard.batches.empty());
  ASSERT_EQ(t->sentOf("sim_ack").size(), 1u);
  EXPECT_EQ(t->sentOf("sim_ack")[0], (bj::object{{"t", "sim_ack"}, {"tick", 77}, {"batchSeq", 1}}));
  EXPECT_EQ(session->lastAckedTick, 77);
  // A catch-up marks its last batch applied and is acknowledged with it.
  t->deliver(bj::object{{"t", "sim_catchup"}, {"tick", 90}, {"toBatchSeq", 5}, {"events", oneEvent()}});
  // The catch-up jumps from batch 1 to 5 without counting as a gap, and its single event reaches
  // the listener as one batch of size 1.
  EXPECT_EQ(heard.batches, std::vector<size_t>{1});
  EXPECT_EQ(session->lastAckedBatchSeq, 5);
  // Batch 6 is in order just because the catch-up moved the consumer to 5; had it stayed at 1,
  // this would be a gap and go unacked.
  t->deliver(simBatch(6));
  EXPECT_EQ(session->lastAckedBatchSeq, 6);
}

TEST_F(SimMessages, RosterAndFloorInterestSnapshotsKeepTheWorldState) {
  auto t = connected();
  // A reference, so the later checks see what has been added since.
  const std::vector<int64_t>& applied = heard.snapshots;
  t->deliver(bj::object{{"t", "sim_snapshot"},
                          {"baselineSeq", 3},
                          {"entities", bj::array{bj::object{{"id", 1}}, 5}},
                          {"players", bj::array{bj::object{{"name", "x"}}}}});
  // The roster's baseline of 99 must be ignored: taking it over would make the batches after 3
  // look like duplicates.
  t->deliver(bj::object{{"t", "sim_snapshot"},
                          {"snapshotReason", "online_roster"},
                          {"baselineSeq", 99},
                          {"onlinePlayers", bj::array{bj::object{{"name", "y"}}}}});
  ASSERT_TRUE(session->lastSnapshot);
  EXPECT_EQ(session->lastSnapshot->entities.size(), 1u);  // the number entry was skipped
  EXPECT_EQ(session->lastSnapshot->baselineSeq, 3);
  EXPECT_EQ(session->lastSnapshot->rosterPlayers().at(0).at("name"), "y");
  EXPECT_EQ(session->batchConsumer.baselineSeq(), 3);  // a roster never moves the baseline
  EXPECT_EQ(applied, (std::vector<int64_t>{3}));
  // The second snapshot has the older baseline, 11 after 12. It still becomes the last snapshot,
  // but the listener is not told of it, so the applied list ends at 12.
  for (int64_t b : {12, 11})
    t->deliver(bj::object{{"t", "sim_snapshot"}, {"baselineSeq", b}, {"snapshotReason", "floor_interest_changed"}});
  EXPECT_EQ(applied, (std::vector<int64_t>{3, 12}));
  EXPECT_EQ(session->lastSnapshot->baselineSeq, 11);
}

TEST_F(SimMessages, AMistypedMessageIsLoggedAndChangesNothing) {
  auto t = connected();
  // Kept from after the welcome, so the check holds whatever tick the welcome brought.
  const auto tick = session->serverTick;
  t->deliver(bj::object{{"t", "sim_events"}, {"tick", "soon"}, {"batchSeq", 1}});
  t->deliver(bj::object{{"t", "sim_snapshot"}, {"entities", "many"}});
  t->deliver(bj::object{{"t", 7}});
  EXPECT_EQ(session->serverTick, tick);
  EXPECT_FALSE(session->lastSnapshot);
  EXPECT_TRUE(t->sentOf("sim_ack").empty());
  // The events and the snapshot must each leave a line. Whether the message with a number as its
  // type is logged too is left open.
  ASSERT_GE(logLines.size(), 2u);
  // rfind with position 0 tests for a prefix; the text after it comes from the failure itself and
  // is not pinned down.
  EXPECT_EQ(logLines[0].rfind("SimSession failed to handle sim_events: ", 0), 0u) << logLines[0];
  EXPECT_TRUE(session->isConnected());
}

TEST_F(SimMessages, ServerErrorsAnswerTheLogoutShowNonFatalTextsAndEndOnFatalOnes) {
  auto t = connected();
  const std::vector<std::string>& shown = heard.errors;
  auto logout = session->requestLogout();
  ex.runReady();
  t->deliver(bj::object{{"t", "sim_error"}, {"message", "Cannot log out while fight status is active."}});
  ex.runReady();
  ASSERT_TRUE(logout.isReady());
  // The refusal text is the logout's answer; an accepted logout answers with nullopt instead. The
  // same text also goes to the listener.
  EXPECT_EQ(logout.get(), "Cannot log out while fight status is active.");
  EXPECT_EQ(shown, (std::vector<std::string>{"Cannot log out while fight status is active."}));
  EXPECT_TRUE(session->isConnected());
  // An inactivity kick reconnects from scratch; another fatal text ends the session.
  t->deliver(bj::object{{"t", "sim_error"}, {"message", "session expired after inactivity"}, {"fatal", true}});
  ex.runReady();
  EXPECT_TRUE(session->recovering);
  auto again = routes.last();
  ASSERT_NE(again, t);
  auto hello = again->sentOf("sim_hello").at(0);
  EXPECT_EQ(hello.at("reconnectReason"), "session expired after inactivity via local");
  // Reconnecting from scratch means that the hello claims no earlier progress, unlike the one
  // after a plain link loss.
  EXPECT_FALSE(hello.contains("lastAckedTick"));
  again->deliver(simWelcome());
  ex.runReady();
  EXPECT_FALSE(session->recovering);
  again->deliver(bj::object{{"t", "sim_error"}, {"message", "Banned"}, {"fatal", true}});
  EXPECT_TRUE(session->fatal);
  EXPECT_EQ(session->message, "Banned");
  // The count is 1 after two fatal messages: the inactivity kick was recovered from and does not
  // tell the listener of a disconnect, the ban does.
  EXPECT_EQ(disconnectedCalls, 1);
}

// Listeners hear in the order they registered: one that fails is logged and
// the next still hears, one may leave while it is told, and registering
// twice is hearing once.
TEST_F(SimMessages, ListenersHearInOrderAndNoneStopsTheOthers) {
  auto t = connected();
  // Notes its name first, then leaves, then throws, so the order shows that it was told whatever
  // it does next. Leaving inside the call changes the listener list while the session is going
  // through it.
  struct Ear final : SimSessionListener {
    std::string name;
    std::vector<std::string>& order;
    SimSession* leaveFrom = nullptr;
    bool fail = false;
    Ear(std::string n, std::vector<std::string>& o) : name(std::move(n)), order(o) {}
    void worldError(const std::string&) override {
      order.push_back(name);
      if (leaveFrom) leaveFrom->unlisten(*this);
      if (fail) throw std::runtime_error("cannot show");
    }
  };
  std::vector<std::string> order;
  Ear failing("failing", order), leaving("leaving", order), last("last", order);
  failing.fail = true;
  leaving.leaveFrom = session.get();
  for (Ear* ear : {&failing, &leaving, &leaving, &last}) session->listen(*ear);
  t->deliver(bj::object{{"t", "sim_error"}, {"message", "Busy"}});
  EXPECT_EQ(order, (std::vector<std::string>{"failing", "leaving", "last"}));
  EXPECT_EQ(heard.errors, std::vector<std::string>{"Busy"});
  EXPECT_NE(std::find(logLines.begin(), logLines.end(), "SimSession listener failed on error: cannot show"),
            logLines.end());
  order.clear();
  t->deliver(bj::object{{"t", "sim_error"}, {"message", "Busy again"}});
  EXPECT_EQ(order, (std::vector<std::string>{"failing", "last"}));
  // The remaining ears must leave before the test body ends: they are locals, while the session
  // lives on until the fixture's TearDown and may still tell its listeners something.
  session->unlisten(failing);
  session->unlisten(last);
  t->deliver(bj::object{{"t", "sim_error"}, {"message", "Busy still"}});
  // Still the two entries of the second round, while the fixture's own listener has heard all
  // three errors.
  EXPECT_EQ(order.size(), 2u);
  EXPECT_EQ(heard.errors.size(), 3u);
}

TEST_F(SimMessages, SocialRequestsAreMatchedByTheirIdAndTimeOut) {
  // Refused before anything is sent.
  auto early = session->sendSocialRequest("send", "r0");
  EXPECT_EQ(early.get(), "Not connected to sim server");
  auto t = connected();
  EXPECT_EQ(session->sendSocialRequest("send", "").get(), "Missing clientRequestId");
  const std::vector<bj::object>& updates = heard.social;
  // Just the target actor is set; the two empty fields must be left out of the message, which the
  // exact comparison below checks.
  auto first = session->sendSocialRequest("send", "r1", {std::nullopt, std::nullopt, std::string("a-9")});
  // The id alone decides: a different action under a pending id is refused at once, and the first
  // request keeps waiting.
  auto duplicate = session->sendSocialRequest("accept", "r1");
  EXPECT_EQ(duplicate.get(), "Duplicate clientRequestId");
  auto sent = t->sentOf("sim_social_request");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], (bj::object{{"t", "sim_social_request"}, {"action", "send"}, {"targetActorId", "a-9"},
                                   {"clientRequestId", "r1"}}));
  t->deliver(bj::object{{"t", "sim_social"}, {"kind", "result"}, {"clientRequestId", "r1"},
                          {"social", bj::object{{"friends", bj::array{}}}}});
  ex.runReady();
  ASSERT_TRUE(first.isReady());
  EXPECT_EQ(first.get(), std::nullopt);
  EXPECT_EQ(updates.size(), 1u);
  // An error for an id nobody waits for changes nothing.
  const int before = notifications;
  t->deliver(bj::object{{"t", "sim_social"}, {"kind", "error"}, {"clientRequestId", "nobody"}});
  EXPECT_EQ(notifications, before);
  EXPECT_FALSE(session->message);
  auto slow = session->sendSocialRequest("remove", "r2");
  // The wait is split because a server silent for 8 s is given up, which would fall together with
  // the time-out. The hint at 4 s keeps the link but does not extend the request's wait: 4000 +
  // 3999 + 1 = 8000 ms.
  ex.advanceMs(4000);
  t->deliver(bj::object{{"t", "sim_presence_hint"}});  // unknown kinds only keep the link alive
  ex.advanceMs(3999);
  EXPECT_FALSE(slow.isReady());
  ex.advanceMs(1);
  ASSERT_TRUE(slow.isReady());
  EXPECT_EQ(slow.get(), "Social request timed out");
  // The same id may be used again once its wait is over; a disconnect answers it.
  auto third = session->sendSocialRequest("remove", "r2");
  auto closed = session->disconnect();
  // No time passes here, so the request is answered while the disconnect still waits for its
  // checkpoint.
  ex.runReady();
  ASSERT_TRUE(third.isReady());
  EXPECT_EQ(third.get(), "Disconnected from sim server");
}

TEST_F(SimMessages, OutgoingRequestsKeepTheirGuardsAndShapes) {
  // Nothing leaves without a connection.
  session->requestSnapshotRefresh();
  session->requestCombatState();
  EXPECT_TRUE(routes.opens.empty());
  auto t = connected();
  session->requestSnapshotRefresh();
  session->requestOnlineRoster();
  session->requestFloorInterest(3, "maps/a.json");
  session->requestFloorInterest(3, "maps/a.json", 4);
  session->requestCombatState();
  NetSpellFx fx;
  fx.kind = "chain";
  session->publishSpellFx(fx);
  EXPECT_EQ(t->sentOf("sim_refresh"), (std::vector<bj::object>{{{"t", "sim_refresh"}},
                                                                  {{"t", "sim_refresh"}, {"snapshotReason", "online_roster"}}}));
  auto interest = t->sentOf("sim_floor_interest");
  // A revision that was not given is left out, not sent as zero or null.
  EXPECT_FALSE(interest.at(0).contains("runtimeRevision"));
  EXPECT_EQ(interest.at(1).at("runtimeRevision"), 4);
  EXPECT_EQ(t->intentTypes().back(), "request_combat_state");
  EXPECT_EQ(t->sentOf("sim_spell_fx").at(0).at("fx").at("peerId"), "a-1");  // stamped with our actor
  // The runtime's sender speaks for the actor the session had when it was made.
  auto sender = session->remoteSender();
  auto ping = std::make_shared<HeartbeatIntent>();
  ping->actorId = "local";
  sender(ping);
  EXPECT_EQ(t->sentOf("sim_intent").back().at("intent").at("type"), "heartbeat");
}

TEST(SimWorldSnapshotMerge, ARosterReplacesOnlyTheOnlineList) {
  SimWorldSnapshot world;
  world.actorId = "a-1";
  world.entities = {bj::object{{"id", 1}}};
  world.onlinePlayers = {bj::object{{"name", "old"}}};
  SimWorldSnapshot roster;
  roster.tick = 9;
  // With no world to merge into, the roster itself is the result.
  EXPECT_EQ(mergeHudRosterSnapshot(std::nullopt, roster).tick, 9);
  auto kept = mergeHudRosterSnapshot(world, roster);  // no "onlinePlayers": the old list stays
  EXPECT_EQ(kept.actorId, "a-1");
  EXPECT_EQ(kept.onlinePlayers, world.onlinePlayers);
  // The flag tells an empty list from an absent one: the roster's list is empty both times, but
  // now it clears the old names.
  roster.hasOnlinePlayers = true;
  auto merged = mergeHudRosterSnapshot(world, roster);
  EXPECT_TRUE(merged.onlinePlayers.empty());
  EXPECT_EQ(merged.entities, world.entities);
  EXPECT_EQ(merged.tick, 9);
}

}  // namespace
}  // namespace vorthune::simtest
