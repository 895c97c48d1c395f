/*
 * Runs workflows through a lock table keyed by actor id on a virtual executor, so queueing,
 * failure and timeout play out without real waiting. Each test starts its workflows, drains the
 * executor with runUntilIdle, then reads the futures and what the workflows recorded. Each ends by
 * expecting busyActors to be 0, so no lock may outlive its workflow.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/actor_lock_table.h"
#include "platform/runtime/executor.h"

using namespace vorthune;

namespace actor_lock_table_test {

// A workflow that logs its start, waits for the test to let it go, logs its end.
struct Gate {
  engine::Completer<int> open;
};

TEST(ActorLockTableTest, CrosswiseWorkflowsRunOneAfterTheOther) {
  engine::VirtualExecutor ex;
  ActorLockTable table;
  std::vector<std::string> log;
  Gate a, b;
  auto first = table.withLocks<int>({"x", "y"}, [&] {
    log.push_back("A start");
    return a.open.future();
  });
  // The same ids in the opposite order: if each workflow took its first id and then waited for the
  // other's, neither would ever finish.
  auto second = table.withLocks<int>({"y", "x"}, [&] {
    log.push_back("B start");
    return b.open.future();
  });
  ex.runUntilIdle();
  EXPECT_EQ(log, (std::vector<std::string>{"A start"}));
  a.open.complete(1);
  ex.runUntilIdle();
  EXPECT_EQ(log, (std::vector<std::string>{"A start", "B start"}));
  EXPECT_EQ(first.get(), 1);
  b.open.complete(2);
  ex.runUntilIdle();
  EXPECT_EQ(second.get(), 2);
  EXPECT_EQ(table.busyActors(), 0u);
}

TEST(ActorLockTableTest, EmptyIdsRunAtOnceAndDuplicatesLockOnce) {
  engine::VirtualExecutor ex;
  ActorLockTable table;
  auto none = table.withLocks<int>({"", ""}, [] { return engine::Future<int>::value(7); });
  ex.runUntilIdle();
  EXPECT_EQ(none.get(), 7);
  // If the repeated id were locked twice, the workflow would wait on itself and this future would
  // never be ready.
  auto twice = table.withLocks<int>({"x", "x"}, [] { return engine::Future<int>::value(8); });
  ex.runUntilIdle();
  EXPECT_EQ(twice.get(), 8);
  EXPECT_EQ(table.busyActors(), 0u);
}

TEST(ActorLockTableTest, FailuresReleaseAndOrderIsFirstComeFirstServed) {
  engine::VirtualExecutor ex;
  ActorLockTable table;
  std::vector<int> order;
  auto failing = table.withLocks<int>({"x"}, [&]() -> engine::Future<int> {
    order.push_back(1);
    // Thrown before any future exists, so the table must turn the exception into a failed future
    // and still pass "x" on to the next in line.
    throw std::runtime_error("boom");
  });
  auto second = table.withLocks<int>({"x"}, [&] {
    order.push_back(2);
    return engine::Future<int>::value(2);
  });
  auto third = table.withLocks<int>({"x"}, [&] {
    order.push_back(3);
    return engine::Future<int>::value(3);
  });
  ex.runUntilIdle();
  EXPECT_THROW(failing.get(), std::runtime_error);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(third.get(), 3);
  EXPECT_EQ(table.busyActors(), 0u);
}

TEST(ActorLockTableTest, AnOutsideCallThatNeverAnswersTimesOutAndReleases) {
  engine::VirtualExecutor ex;
  ActorLockTable table;
  engine::Completer<int> never;
  auto stuck = table.withLocks<int>({"x"}, [&] { return never.future(); });
  bool ran = false;
  auto next = table.withLocks<int>({"x"}, [&] {
    ran = true;
    return engine::Future<int>::value(1);
  });
  ex.runUntilIdle();
  // The limit is 30000 ms: at 29999 the second workflow must still wait, and one more millisecond
  // lets it in.
  ex.advanceMs(29999);
  EXPECT_FALSE(ran);
  ex.advanceMs(1);
  ex.runUntilIdle();
  EXPECT_THROW(stuck.get(), ActorLockTimeout);
  EXPECT_TRUE(ran);
  EXPECT_EQ(next.get(), 1);
  never.complete(5);  // a late answer changes nothing
  ex.runUntilIdle();
  EXPECT_EQ(table.busyActors(), 0u);
}

}  // namespace actor_lock_table_test
