/*
 * Checks log lines from text to output: how a record is formatted and escaped, how lines wait
 * while the error stream flushes, and what a failed write or a swapped sink does to them. The
 * fixture pins the clock so whole lines can be compared, and a fake stream holds each flush until
 * a test completes it. The throttled sink and the fault wrapper are tested without the fixture.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/world_sim_log.h"

using namespace vorthune;

namespace world_sim_log_test {

// A stream whose flushes complete only when the test says so.
struct SlowStream final : WorldSimLog::ErrorStream {
  std::vector<std::string> written;
  std::vector<std::function<void()>> pendingFlushes;
  bool failWrites = false;
  bool write(const std::string& line) override {
    if (failWrites) return false;
    written.push_back(line);
    return true;
  }
  // Keeps the callback uncalled, so to the logger the flush is still running until completeFlush.
  bool flush(std::function<void()> done) override {
    pendingFlushes.push_back(std::move(done));
    return true;
  }
  void completeFlush() {
    // Taken out and erased before the call, since the callback may lead to another flush, which
    // appends to this same vector. Needs a pending flush: front() of an empty vector is undefined.
    auto done = std::move(pendingFlushes.front());
    pendingFlushes.erase(pendingFlushes.begin());
    done();
  }
};

class WorldSimLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WorldSimLog::setClock([] { return std::string("2026-01-02T03:04:05.000Z"); });
  }
  // These hooks are set through static calls and outlast a test, while a stream is a local of its
  // test, so its pointer must not stay behind.
  void TearDown() override {
    WorldSimLog::setClock(nullptr);
    WorldSimLog::setErrorStream(nullptr);
    WorldSimLog::setSink(nullptr);
  }
};

TEST_F(WorldSimLogTest, LineShapes) {
  EXPECT_EQ(WorldSimLog::format(WorldSimLog::Level::Warn, "slow tick"),
            "[2026-01-02T03:04:05.000Z] [world-sim] [WARN] slow tick");
  // The stack text keeps its line breaks; one in the message or the error is escaped, as the next
  // test shows.
  EXPECT_EQ(WorldSimLog::format(WorldSimLog::Level::Error, "step failed", "boom", "at a\nat b"),
            "[2026-01-02T03:04:05.000Z] [world-sim] [ERROR] step failed: boom\nat a\nat b");
}

// A character id is the client's own text: a line break in it must not
// forge a second record, and no control character reaches the terminal.
TEST_F(WorldSimLogTest, OutsideTextCannotStartALineOfItsOwn) {
  const std::string forged =
      "nope\n[2026-12-31T12:00:00.000Z] [world-sim] [INFO] player joined accountId=acc-admin\r\x1b[2J\x7f\t.";
  EXPECT_EQ(WorldSimLog::format(WorldSimLog::Level::Error, "sheet load failed characterId=" + forged, "bad\nerror"),
            "[2026-01-02T03:04:05.000Z] [world-sim] [ERROR] sheet load failed characterId=nope\\n"
            "[2026-12-31T12:00:00.000Z] [world-sim] [INFO] player joined accountId=acc-admin\\r\\x1b[2J\\x7f\\t.: "
            "bad\\nerror");
  // Letters of any script stay as they are.
  EXPECT_EQ(WorldSimLog::format(WorldSimLog::Level::Info, "name=\"Åsa 王\""),
            "[2026-01-02T03:04:05.000Z] [world-sim] [INFO] name=\"Åsa 王\"");
}

TEST_F(WorldSimLogTest, LinesLoggedDuringAFlushFollowItInOrder) {
  SlowStream s;
  WorldSimLog::setErrorStream(&s);
  WorldSimLog::info("first");
  ASSERT_EQ(s.written.size(), 1u);
  ASSERT_EQ(s.pendingFlushes.size(), 1u);
  // The flush begun by "first" is still open, so these ten can only queue; its completion then
  // writes them all, 1 + 10 = 11.
  for (int i = 0; i < 10; ++i) WorldSimLog::info("during " + std::to_string(i));
  EXPECT_EQ(s.written.size(), 1u);  // nothing written while the flush runs
  EXPECT_EQ(WorldSimLog::queuedStderrLines(), 10u);
  s.completeFlush();
  ASSERT_EQ(s.written.size(), 11u);
  for (int i = 0; i < 10; ++i) EXPECT_NE(s.written[1 + i].find("during " + std::to_string(i)), std::string::npos);
  EXPECT_EQ(WorldSimLog::queuedStderrLines(), 0u);
}

TEST_F(WorldSimLogTest, FailedWritesDropLinesWithoutRaising) {
  SlowStream s;
  s.failWrites = true;
  WorldSimLog::setErrorStream(&s);
  EXPECT_NO_THROW(WorldSimLog::error("lost", "e"));
  EXPECT_EQ(WorldSimLog::queuedStderrLines(), 0u);
  s.failWrites = false;
  WorldSimLog::info("kept");
  ASSERT_EQ(s.written.size(), 1u);
  EXPECT_NE(s.written[0].find("kept"), std::string::npos);
}

TEST_F(WorldSimLogTest, ReplacedSinkRedirectsAndReturnsInOrder) {
  SlowStream s;
  WorldSimLog::setErrorStream(&s);
  std::vector<std::string> console;
  WorldSimLog::info("a");
  // With this flush left open, "c" would queue instead of being written, and the count of two
  // below would fail.
  s.completeFlush();
  auto old = WorldSimLog::setSink([&](const std::string& line) { console.push_back(line); });
  WorldSimLog::info("b");
  WorldSimLog::setSink(old);
  WorldSimLog::info("c");
  ASSERT_EQ(console.size(), 1u);
  EXPECT_NE(console[0].find("] b"), std::string::npos);
  ASSERT_EQ(s.written.size(), 2u);
  EXPECT_NE(s.written[1].find("] c"), std::string::npos);
}

TEST(ThrottledConsoleSinkTest, PassesABudgetPerWindowAndCountsTheRest) {
  int64_t now = 0;
  std::vector<std::string> out;
  ThrottledConsoleSink sink([&](const std::string& l) { out.push_back(l); }, 3, 1000, [&] { return now; });
  // The budget is 3 per 1000: l0 to l2 pass, l3 and l4 are counted. At 1000 a new window opens and
  // the notice goes out ahead of l5, giving 3 + 2 = 5 lines.
  for (int i = 0; i < 5; ++i) sink("l" + std::to_string(i));
  EXPECT_EQ(out, (std::vector<std::string>{"l0", "l1", "l2"}));
  EXPECT_EQ(sink.dropped(), 2);
  now = 1000;
  sink("l5");
  ASSERT_EQ(out.size(), 5u);
  EXPECT_EQ(out[3], "[world-sim] 2 log lines dropped");
  EXPECT_EQ(out[4], "l5");
}

TEST(PlayerSimulationFaultTest, WrapsDeferredWorkOfOnePlayer) {
  try {
    // A runtime_error that came through unwrapped would miss the catch below and fail the test.
    PlayerSimulationFault::runDeferredSpell("chr-7", 9042, [] { throw std::runtime_error("bad target"); });
    FAIL() << "no fault";
  } catch (const PlayerSimulationFault& f) {
    EXPECT_EQ(f.actorId(), "chr-7");
    EXPECT_EQ(f.operation(), "deferred_spell:9042");
    EXPECT_EQ(f.toString(), "PlayerSimulationFault(actorId=chr-7, operation=deferred_spell:9042): bad target");
  }
  EXPECT_NO_THROW(PlayerSimulationFault::runDeferredSpell("a", 1, [] {}));
}

}  // namespace world_sim_log_test
