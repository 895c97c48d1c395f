// The window's close waits for the game's close hooks, never longer than
// their bound.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "platform/runtime/window_close.h"

using engine::Completer;
using engine::Future;
using engine::milliseconds;
using engine::VirtualExecutor;
using engine::WindowCloseHooks;

namespace {

// Hooks are registered through static calls, so they outlive a test object. The fixture notes each
// id it adds, and TearDown takes them all out again before the next test.
struct CloseHooksTest : ::testing::Test {
  VirtualExecutor ex;
  std::vector<int> ids;
  bool closed = false;
  int add(WindowCloseHooks::Hook h) {
    ids.push_back(WindowCloseHooks::add(std::move(h)));
    return ids.back();
  }
  // Clears the flag first, so one test can close several times. runReady moves no time forward, so
  // a close seen here needed no timeout.
  void close() {
    closed = false;
    WindowCloseHooks::run().then([this] { closed = true; });
    ex.runReady();
  }
  // Hooks go first, then the clock moves 3000 ms, past the two second bound, so a run still
  // waiting ends instead of being shared with the next test.
  void TearDown() override {
    for (int id : ids) WindowCloseHooks::remove(id);
    // A run left hanging by a test ends at its bound.
    ex.advanceMs(3000);
  }
};

TEST_F(CloseHooksTest, WaitsForEveryHookThenCloses) {
  Completer<void> save, other;
  int started = 0;
  add([&] {
    ++started;
    return save.future();
  });
  add([&] {
    ++started;
    return other.future();
  });
  close();
  EXPECT_EQ(started, 2);
  EXPECT_TRUE(WindowCloseHooks::running());
  ex.advanceMs(100);
  save.complete();
  ex.runReady();
  EXPECT_FALSE(closed);  // one still works
  other.complete();
  ex.runReady();
  EXPECT_TRUE(closed);
  EXPECT_FALSE(WindowCloseHooks::running());
}

TEST_F(CloseHooksTest, AHungHookHoldsTheWindowTwoSecondsAtMost) {
  Completer<void> never;
  add([&] { return never.future(); });
  close();
  ex.advanceMs(1999);
  EXPECT_FALSE(closed);
  // 1999 + 1 reaches exactly 2000 ms, which pins the bound from both sides.
  ex.advanceMs(1);
  EXPECT_TRUE(closed);
  // A late completion changes nothing, and the next close runs afresh.
  never.complete();
  ex.runReady();
  int runs = 0;
  // The hook that hung is still registered beside this one, but its completer is now complete, so
  // the second close finishes with no time passing.
  add([&] {
    ++runs;
    return Future<void>::value();
  });
  close();
  EXPECT_TRUE(closed);
  EXPECT_EQ(runs, 1);
}

TEST_F(CloseHooksTest, FailingThrowingAndMissingHooksNeverKeepTheWindow) {
  struct Case {
    const char* what;
    WindowCloseHooks::Hook hook;
  };
  const std::vector<Case> cases = {
      {"fails", [] { return Future<void>::error(std::make_exception_ptr(std::runtime_error("disk full"))); }},
      {"throws", []() -> Future<void> { throw std::runtime_error("boom"); }},
      {"empty future", [] { return Future<void>(); }},
      {"null hook", nullptr},
  };
  for (const auto& c : cases) {
    const int id = add(c.hook);
    close();
    EXPECT_TRUE(closed) << c.what;
    // Removed inside the loop so that the next case closes with its own hook alone. TearDown
    // removes the same id again, so remove must accept an id that is already gone.
    WindowCloseHooks::remove(id);
  }
  // No hook at all: the close goes on at once.
  close();
  EXPECT_TRUE(closed);
}

TEST_F(CloseHooksTest, ASecondCloseWhileRunningSharesTheRunAndStartsNoHookTwice) {
  Completer<void> save;
  int started = 0;
  add([&] {
    ++started;
    return save.future();
  });
  close();
  bool second = false;
  // Called directly because close() would reset the flag of the first caller. Both callbacks must
  // fire from the one completion.
  WindowCloseHooks::run().then([&] { second = true; });
  ex.runReady();
  EXPECT_EQ(started, 1);
  save.complete();
  ex.runReady();
  EXPECT_TRUE(closed);
  EXPECT_TRUE(second);
}

}  // namespace
