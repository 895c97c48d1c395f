#include <gtest/gtest.h>

#include "net/client/sim_heartbeat.h"
#include "platform/runtime/executor.h"
#include "support/hand_clock_executor.h"

namespace vorthune {
namespace {

// The monitor on a hand-moved clock: the test runs its timers' work itself,
// so a stalled timer (a suspended program) is just a long step.
struct Watch final : SimHeartbeatSink {
  vorthune::testsupport::HandClockExecutor ex;
  int pings = 0, dead = 0, unresponsive = 0;
  std::vector<bool> frozenChanges;
  std::vector<int64_t> roundTrips;
  SimHeartbeatMonitor monitor{*this};

  void heartbeatPing() override { ++pings; }
  void heartbeatFrozenChanged(bool v) override { frozenChanges.push_back(v); }
  void heartbeatDead() override { ++dead; }
  void heartbeatUnresponsive() override { ++unresponsive; }
  void heartbeatRoundTrip(int64_t ms) override { roundTrips.push_back(ms); }

  // Evaluates every 250 ms for `ms`, as the timer would.
  void run(int64_t ms) {
    for (int64_t t = 0; t < ms; t += 250) {
      ex.time += engine::milliseconds(250);
      monitor.evaluate();
    }
  }
  void jump(int64_t ms) { ex.time += engine::milliseconds(ms); }
};

TEST(SimHeartbeat, RoundTripsAreSmoothedOverSamples) {
  Watch w;
  w.monitor.start();
  EXPECT_EQ(w.pings, 1);  // at once
  w.jump(120);
  w.monitor.recordAck();
  w.monitor.sendPing();
  w.jump(200);
  w.monitor.recordAck();
  EXPECT_EQ(w.roundTrips, (std::vector<int64_t>{120, 140}));
  // An answer with no ping outstanding only counts as a sign of life.
  w.monitor.recordAck();
  EXPECT_EQ(w.roundTrips.size(), 2u);
}

TEST(SimHeartbeat, SilenceFreezesAtTwoSecondsAndIsUnresponsiveOnceAtEight) {
  Watch w;
  w.monitor.start();
  w.run(1750);
  EXPECT_FALSE(w.monitor.frozen());
  w.run(250);
  EXPECT_TRUE(w.monitor.frozen());  // exactly 2 s
  w.monitor.recordAlive();
  EXPECT_EQ(w.frozenChanges, (std::vector<bool>{true, false}));
  w.run(7750);
  EXPECT_EQ(w.unresponsive, 0);
  w.run(250);
  EXPECT_EQ(w.unresponsive, 1);
  w.run(10000);
  EXPECT_EQ(w.unresponsive, 1);  // once per start
  EXPECT_EQ(w.dead, 0);
}

TEST(SimHeartbeat, ASuspensionRestartsTheWindowAndALongOneIsDead) {
  Watch w;
  w.monitor.start();
  w.run(7000);
  w.jump(5000);  // the timers stalled: the program slept
  w.monitor.evaluate();
  EXPECT_EQ(w.unresponsive, 0);
  w.run(7750);
  EXPECT_EQ(w.unresponsive, 0);
  w.run(250);
  EXPECT_EQ(w.unresponsive, 1);  // 8 s after the resume

  Watch sleeper;
  sleeper.monitor.start();
  sleeper.jump(40000);
  sleeper.monitor.recordAlive();
  EXPECT_EQ(sleeper.dead, 1);
  EXPECT_TRUE(sleeper.monitor.dead());
  sleeper.monitor.checkNow();
  EXPECT_EQ(sleeper.pings, 1);  // a dead monitor never pings
}

TEST(SimHeartbeat, StopReportsAFrozenConnectionAsNoLongerFrozen) {
  Watch w;
  w.monitor.start();
  w.run(2000);
  w.monitor.stop();
  EXPECT_EQ(w.frozenChanges, (std::vector<bool>{true, false}));
  EXPECT_FALSE(w.monitor.running());
  w.run(10000);
  EXPECT_EQ(w.unresponsive, 0);
}

TEST(SimPingLevel, FollowsTheRoundTrip) {
  struct Case {
    bool frozen;
    std::optional<int64_t> ms;
    SimPingLevel level;
  };
  for (const Case& c : {Case{false, 150, SimPingLevel::good}, Case{false, 151, SimPingLevel::fair},
                        Case{false, 400, SimPingLevel::fair}, Case{false, 401, SimPingLevel::poor},
                        Case{false, std::nullopt, SimPingLevel::fair}, Case{true, 20, SimPingLevel::poor}})
    EXPECT_EQ(simPingLevelFor(c.frozen, c.ms), c.level) << (c.ms ? *c.ms : -1);
}

}  // namespace
}  // namespace vorthune
