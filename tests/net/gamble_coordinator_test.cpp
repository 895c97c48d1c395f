// Gamble rolls against the account's ledger: the claim comes first and its
// count reaches the roll, a refused or failed claim rolls nothing, a roll
// that did not happen gives its claim back, and an actor's rolls run one at
// a time.
#include "net/gamble_coordinator.h"

#include <gtest/gtest.h>

#include <deque>

#include "platform/runtime/executor.h"
#include "sim/dungeon_state/world_fixture.h"
#include "sim/protocol/event_quest.h"
#include "sim/quests/gamble_authority.h"

namespace vorthune {
namespace gamble_coordinator_test {

// Runs the coordinator with its two outside parts replaced: a fake ledger records claims and
// releases, and the `apply` function records the count and time it is given and answers with a
// chosen reason. A test starts `handle`, drains the virtual executor and compares what was
// claimed, rolled and released. The request id ties these together, since a release has to name
// the id of its claim. Time stands still at 20440 whole days plus five seconds, so the day of a
// claim has one right value.
constexpr int64_t kNowMs = int64_t{20440} * 86'400'000 + 5000;

// A ledger whose answers the test gives: a claim held until released by the
// test when `hold` is set.
struct FakeLedger final : GambleRollLedger {
  // `claim` fills these by position, and `cap` and `day` have the same type, so swapping them here
  // would mix up the two without a compile error.
  struct Claim {
    std::string account, requestId;
    int64_t cap, day;
  };
  std::vector<Claim> claims;
  std::vector<std::string> released;
  std::deque<std::function<GambleRollClaim()>> answers;  // none left: granted, count 1
  bool hold = false;
  std::vector<engine::Completer<GambleRollClaim>> held;

  engine::Future<GambleRollClaim> claim(std::string account, int64_t cap, int64_t day, std::string id) override {
    // Recorded before the answer is chosen, so held and failing claims are counted too.
    claims.push_back({account, id, cap, day});
    if (hold) {
      held.emplace_back();
      return held.back().future();
    }
    std::function<GambleRollClaim()> next = [] { return GambleRollClaim{true, 1}; };
    if (!answers.empty()) {
      next = answers.front();
      answers.pop_front();
    }
    // An answer that throws becomes a failed future, so the coordinator meets the failure when it
    // waits for the claim and not while calling.
    try {
      return engine::Future<GambleRollClaim>::value(next());
    } catch (...) {
      return engine::Future<GambleRollClaim>::error(std::current_exception());
    }
  }
  engine::Future<void> release(std::string, int64_t, std::string id) override {
    released.push_back(id);
    return engine::Future<void>::value();
  }
};

struct GambleCoordinatorTest : ::testing::Test {
  engine::VirtualExecutor ex;
  test::WorldFixture world;
  std::shared_ptr<FakeLedger> ledger = std::make_shared<FakeLedger>();
  // Read by the provider function when the coordinator asks for a ledger, so a test can switch it
  // after construction.
  bool withLedger = true;
  struct Call {
    std::optional<int64_t> rolls;
    int64_t nowMs;
  };
  std::vector<Call> calls;
  std::string applyReason;  // "" wins
  std::unique_ptr<GambleCoordinator> coordinator;

  GambleCoordinatorTest() {
    world.floor(100, 130);
    world.add("a", 100, 50, 50);
    coordinator = std::make_unique<GambleCoordinator>(
        *world.w, [this]() -> std::shared_ptr<GambleRollLedger> { return withLedger ? ledger : nullptr; },
        GambleCoordinator::Options{
            .nowMs = [] { return kNowMs; },
            .apply = [this](const QuestMasterUtilityIntent& i, HeadlessDungeonState&, std::optional<int64_t> rolls,
                            int64_t nowMs, Rng&) -> GambleCoordinator::SimEvents {
              // `refused` also serves for a win: an empty reason stands for a roll that happened,
              // and any other text for one the rules turned down.
              calls.push_back({rolls, nowMs});
              return {GambleAuthority::refused(i.actorId, i.npcId, applyReason)};
            }});
  }
  static QuestMasterUtilityIntent gamble() {
    QuestMasterUtilityIntent i;
    i.actorId = "a";
    i.npcId = "grizzle_ashtooth";
    i.utilityKind = "gamble";
    return i;
  }
  // A missing event gives its own text, because the empty string already means success.
  std::string reasonOf(engine::Future<GambleCoordinator::SimEvents> f) {
    ex.runUntilIdle();
    EXPECT_TRUE(f.isReady());
    const auto events = f.get();
    auto e = events.empty() ? nullptr : eventAs<QuestMasterUtilityEvent>(events[0]);
    return e ? e->reason : "no event";
  }
};

TEST_F(GambleCoordinatorTest, TheClaimsCountReachesTheRollOnTheSameDay) {
  // The tenth of ten: the count equals the cap and is still granted, so the roll must go ahead
  // with 10.
  ledger->answers.push_back([] { return GambleRollClaim{true, 10}; });
  EXPECT_EQ(reasonOf(coordinator->handle("acc-1", gamble())), "");
  ASSERT_EQ(ledger->claims.size(), 1u);
  EXPECT_EQ(ledger->claims[0].account, "acc-1");
  EXPECT_EQ(ledger->claims[0].cap, 10);
  EXPECT_EQ(ledger->claims[0].day, GambleAuthority::dayOf(kNowMs));
  EXPECT_TRUE(ledger->claims[0].requestId.starts_with("a-")) << ledger->claims[0].requestId;
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].rolls, 10);
  EXPECT_EQ(calls[0].nowMs, kNowMs) << "one time for the ledger day and the flags";
  EXPECT_TRUE(ledger->released.empty()) << "a roll that happened keeps its claim";
  EXPECT_TRUE(GambleCoordinator::handles(gamble()));
  QuestMasterUtilityIntent other = gamble();
  other.utilityKind = "lore";
  EXPECT_FALSE(GambleCoordinator::handles(other));
}

TEST_F(GambleCoordinatorTest, RefusedOrFailedClaimsRollNothing) {
  struct Case {
    const char* what;
    std::function<GambleRollClaim()> answer;
    const char* reason;
    // A refused claim counted nothing, so there is nothing to give back. After a failure the
    // coordinator cannot tell whether the ledger counted the claim, so it releases the id in case
    // it did.
    bool releaseTried;
  };
  const Case cases[] = {
      {"at the cap", [] { return GambleRollClaim{false, 10}; }, "daily_cap", false},
      {"service busy", []() -> GambleRollClaim { throw GambleRollException("status 503: busy"); },
       "account_unavailable", true},
      {"any other failure", []() -> GambleRollClaim { throw std::runtime_error("reply is not an object"); },
       "account_unavailable", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one fixture, so the records of the last one are dropped first; the checks
    // below count from zero.
    ledger->claims.clear();
    ledger->released.clear();
    calls.clear();
    ledger->answers.push_back(c.answer);
    EXPECT_EQ(reasonOf(coordinator->handle("acc-1", gamble())), c.reason);
    EXPECT_TRUE(calls.empty()) << "the shard never decides the cap alone";
    ASSERT_EQ(ledger->claims.size(), 1u);
    EXPECT_EQ(ledger->released.size(), c.releaseTried ? 1u : 0u);
    if (c.releaseTried) {
      EXPECT_EQ(ledger->released[0], ledger->claims[0].requestId);
    }
  }
}

TEST_F(GambleCoordinatorTest, ARollRefusedByTheRulesGivesItsClaimBack) {
  // The ledger grants the claim with its default answer, and only then do the rules refuse, so the
  // day's count would be one too high without the release.
  applyReason = "not_enough_gold";
  EXPECT_EQ(reasonOf(coordinator->handle("acc-1", gamble())), "not_enough_gold");
  ASSERT_EQ(ledger->released.size(), 1u);
  EXPECT_EQ(ledger->released[0], ledger->claims[0].requestId);
}

TEST_F(GambleCoordinatorTest, WithoutALedgerOrAccountTheActorsFlagsCount) {
  // Two ways to have no account-wide count: first no ledger, then a ledger but no account. Both
  // reach the roll with an empty count and claim nothing.
  withLedger = false;
  EXPECT_EQ(reasonOf(coordinator->handle("acc-1", gamble())), "");
  withLedger = true;
  EXPECT_EQ(reasonOf(coordinator->handle(std::nullopt, gamble())), "");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_FALSE(calls[0].rolls);
  EXPECT_FALSE(calls[1].rolls);
  EXPECT_TRUE(ledger->claims.empty());
}

TEST_F(GambleCoordinatorTest, AnActorsRollsRunOneAfterTheOtherWithTheirOwnIds) {
  ledger->hold = true;
  auto first = coordinator->handle("acc-1", gamble());
  auto second = coordinator->handle("acc-1", gamble());
  // Neither claim has been answered, yet just one was made, so the second call has not reached the
  // ledger.
  ex.runUntilIdle();
  ASSERT_EQ(ledger->claims.size(), 1u) << "the second waits for the first's lock";
  ledger->held[0].complete(GambleRollClaim{true, 1});
  ex.runUntilIdle();
  EXPECT_TRUE(first.isReady());
  ASSERT_EQ(ledger->claims.size(), 2u);
  // Under a shared id the ledger would take the second claim for a repeat of the first and grant
  // it without counting it.
  EXPECT_NE(ledger->claims[0].requestId, ledger->claims[1].requestId);
  ledger->held[1].complete(GambleRollClaim{true, 2});
  EXPECT_EQ(reasonOf(second), "");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].rolls, 2);
}

}  // namespace gamble_coordinator_test
}  // namespace vorthune
