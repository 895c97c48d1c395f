/*
 * Drives LeaderboardService through a fixture that is itself the service's boards. Each fetch
 * parks a completer in a list, and the test later completes it by index, so answers can come late,
 * out of order or as errors. Completed answers reach the service when the virtual executor runs
 * until idle, so results are checked after that call. loadSeq goes up with each load started,
 * which tells a real reload from a setter that changed nothing.
 */
#include <gtest/gtest.h>

#include "components/ui/social/leaderboard_service.h"
#include "net/account/account_errors.h"
#include "platform/runtime/executor.h"

using namespace vorthune;

namespace leaderboard_service_test {

// Both boards answer when the test completes them, in any order.
struct ServiceFixture : ::testing::Test, LeaderboardBoards {
  engine::VirtualExecutor ex;
  bool online = true;
  std::vector<LeaderboardQuery> asked;
  std::vector<engine::Completer<std::vector<LeaderboardEntry>>> global;
  std::vector<engine::Completer<std::vector<LeaderboardCandidate>>> device;
  bool signedIn() const override { return online; }
  engine::Future<std::vector<LeaderboardEntry>> fetchGlobal(LeaderboardQuery q) override {
    asked.push_back(q);
    global.emplace_back();
    return global.back().future();
  }
  engine::Future<std::vector<LeaderboardCandidate>> loadDeviceCandidates() override {
    device.emplace_back();
    return device.back().future();
  }
  int64_t nowUtcMicros() const override { return 0; }
  LeaderboardBoards& boards() { return *this; }
  static std::vector<LeaderboardEntry> rows(std::initializer_list<const char*> names) {
    std::vector<LeaderboardEntry> out;
    // The rank is computed before push_back grows the list, so the names get ranks 1, 2, 3 in the
    // order given.
    for (const char* n : names) out.push_back(LeaderboardEntry{.rank = int64_t(out.size()) + 1, .name = n});
    return out;
  }
};

TEST_F(ServiceFixture, OnlyTheNewestLoadIsKept) {
  LeaderboardService s(LeaderboardSource::global, boards());
  s.refresh();
  EXPECT_TRUE(s.loading());
  s.setSource(LeaderboardSource::device);
  s.setSource(LeaderboardSource::global);
  ASSERT_EQ(global.size(), 2u);
  ASSERT_EQ(device.size(), 1u);
  // The newest load answers first and the two outdated ones after it. Storing whatever arrives
  // last would leave "Oldest" on the board.
  global[1].complete(rows({"Newest"}));
  device[0].complete({LeaderboardCandidate{.name = "Old device"}});
  global[0].complete(rows({"Oldest"}));
  ex.runUntilIdle();
  ASSERT_EQ(s.entries().size(), 1u);
  EXPECT_EQ(s.entries()[0].name, "Newest");
  EXPECT_FALSE(s.loading());
  EXPECT_EQ(s.loadSeq(), 3);
}

TEST_F(ServiceFixture, QueriesReloadOnlyWhenTheBoardChanges) {
  LeaderboardService s(LeaderboardSource::global, boards());
  s.refresh();
  s.setCategory(LeaderboardCategory::level);  // the board already shown
  EXPECT_EQ(s.loadSeq(), 1);
  s.setSkill("axe");  // not ranking skills, yet another query
  EXPECT_EQ(s.loadSeq(), 2);
  s.setClassFilter("archer");
  s.setClassFilter(std::nullopt);
  // Setting the filter and clearing it are two separate changes, so the count goes from 2 to 4
  // although no fetch has answered yet.
  EXPECT_EQ(s.loadSeq(), 4);
  EXPECT_EQ(asked.back().classId, std::nullopt);
}

TEST_F(ServiceFixture, SignInErrorsAndTheDeviceBoard) {
  online = false;
  LeaderboardService s(LeaderboardSource::global, boards());
  s.refresh();
  EXPECT_TRUE(global.empty());  // nobody is asked
  EXPECT_TRUE(s.needsSignIn());
  online = true;
  s.refresh();
  // An account error carries text meant for the player and is shown as it is; the runtime_error
  // further down is replaced by the general message.
  global.back().completeError(std::make_exception_ptr(AccountClientException("Too many attempts.")));
  ex.runUntilIdle();
  EXPECT_EQ(s.message(), "Too many attempts.");
  EXPECT_FALSE(s.needsSignIn());
  s.refresh();
  global.back().completeError(std::make_exception_ptr(std::runtime_error("socket")));
  ex.runUntilIdle();
  EXPECT_EQ(s.message(), "Could not load leaderboard.");
  EXPECT_TRUE(s.entries().empty());

  s.setSource(LeaderboardSource::device);
  LeaderboardCandidate young{.name = "Young"}, old{.name = "Old"};
  young.stats.level = 10;
  young.stats.rebirths = 2;
  old.stats.level = 90;
  old.stats.rebirths = 1;
  // Old is handed over first, so Young can only lead through the ranking, not through input order.
  device.back().complete({old, young});
  ex.runUntilIdle();
  ASSERT_EQ(s.entries().size(), 2u);
  EXPECT_EQ(s.entries()[0].name, "Young");  // 2 rebirths at level 10 above 1 at level 90
  EXPECT_EQ(s.message(), std::nullopt);
  s.refresh();
  s.dispose();
  device.back().complete({});
  ex.runUntilIdle();
  EXPECT_EQ(s.entries().size(), 2u);  // a load ending after dispose stores nothing
}

}  // namespace leaderboard_service_test
