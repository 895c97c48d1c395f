/*
 * Exercises futures, completers and coroutines on a virtual executor, where a result arrives only
 * when the test advances time or runs the loop. Helper coroutines build on timer-backed futures,
 * so each suspension ends at a known millisecond. The tests follow values and errors through
 * co_await, then, catchError and waitAll. The last one moves to a real worker thread and waits for
 * its answers to be posted back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/runtime/future.h"
#include "platform/runtime/worker.h"

using engine::Completer;
using engine::Future;
using engine::milliseconds;
using engine::VirtualExecutor;

namespace {

Future<int> delayed(VirtualExecutor& ex, int ms, int value) {
  Completer<int> c;
  // The callback holds a copy of the completer that shares its state. Without that copy the
  // promise would break as soon as this function returned.
  ex.addTimer(milliseconds(ms), [c, value] { c.complete(value); });
  return c.future();
}

// The coroutine keeps references to ex and log across suspensions, so both must outlive it. The
// second delay starts only when the first has ended: b is logged at 20 + 10 = 30 ms, and the
// result is 1 + 2 + 3 = 6.
Future<int> sumChain(VirtualExecutor& ex, std::vector<std::string>& log) {
  log.push_back("start");
  int a = co_await delayed(ex, 20, 1);
  log.push_back("a");
  int b = co_await delayed(ex, 10, 2);
  log.push_back("b");
  int c = co_await Future<int>::value(3);  // ready: no suspension
  log.push_back("c");
  co_return a + b + c;
}

Future<void> failing(VirtualExecutor& ex) {
  // Suspending first makes the throw happen inside the loop at 5 ms, so the error can reach the
  // test only through the future.
  co_await delayed(ex, 5, 0);
  throw std::runtime_error("boom");
}

}  // namespace

TEST(Future, CoAwaitChainCompletesInOrder) {
  VirtualExecutor ex;
  std::vector<std::string> log;
  auto f = sumChain(ex, log);
  EXPECT_EQ(log, (std::vector<std::string>{"start"}));  // runs eagerly up to the first await
  EXPECT_FALSE(f.isReady());
  ex.advanceMs(20);
  EXPECT_EQ(log, (std::vector<std::string>{"start", "a"}));
  ex.advanceMs(10);
  ASSERT_TRUE(f.isReady());
  EXPECT_EQ(log, (std::vector<std::string>{"start", "a", "b", "c"}));
  EXPECT_EQ(f.get(), 6);
}

TEST(Future, ErrorsPropagateThroughAwaitAndThen) {
  VirtualExecutor ex;
  auto f = failing(ex);
  bool mapped = false;
  // An error skips this callback and passes on to g, so mapped stays false.
  auto g = f.then([&] { mapped = true; return 1; });
  ex.advanceMs(10);
  ASSERT_TRUE(g.isReady());
  EXPECT_FALSE(mapped);
  EXPECT_THROW(g.get(), std::runtime_error);
  // Attached after g has already failed; the handler still needs a run of the loop before h is
  // ready.
  auto h = g.catchError<std::runtime_error>([](const std::runtime_error&) { return 7; });
  ex.runUntilIdle();
  EXPECT_EQ(h.get(), 7);
}

TEST(Future, ThenFlattensAndCallbacksRunAsMicrotasks) {
  VirtualExecutor ex;
  Completer<int> c;
  std::vector<std::string> log;
  // The callback returns a future itself, and f takes on its value, not the future: 21 * 2 = 42,
  // ready 5 ms after the callback ran.
  auto f = c.future().then([&](int v) {
    log.push_back("then");
    return delayed(ex, 5, v * 2);
  });
  c.complete(21);
  log.push_back("after complete");  // continuations never re-enter the completer
  ex.runUntilIdle();
  EXPECT_EQ(log, (std::vector<std::string>{"after complete", "then"}));
  EXPECT_FALSE(f.isReady());
  ex.advanceMs(5);
  EXPECT_EQ(f.get(), 42);
}

TEST(Future, DroppedCompleterBreaksThePromise) {
  VirtualExecutor ex;
  Future<int> f;
  {
    // Leaving the block destroys the sole completer without a value, which settles f with an
    // error.
    Completer<int> c;
    f = c.future();
  }
  ex.runUntilIdle();
  ASSERT_TRUE(f.isReady());
  EXPECT_THROW(f.get(), engine::BrokenPromise);
}

TEST(Future, CompletingTwiceIsAnError) {
  VirtualExecutor ex;
  Completer<void> c;
  c.complete();
  EXPECT_THROW(c.complete(), std::logic_error);
}

TEST(Future, WaitAllCompletesAfterTheLastAndFailsOnTheFirstError) {
  VirtualExecutor ex;
  Completer<void> a, b;
  auto all = engine::waitAll({a.future(), b.future()});
  a.complete();
  ex.runUntilIdle();
  EXPECT_FALSE(all.isReady());
  b.complete();
  ex.runUntilIdle();
  EXPECT_TRUE(all.isReady());

  Completer<void> x, y;
  auto failed = engine::waitAll({x.future(), y.future()});
  // x is still pending here, so the failure does not wait for the other inputs.
  y.completeError(std::make_exception_ptr(std::runtime_error("y")));
  ex.runUntilIdle();
  EXPECT_THROW(failed.get(), std::runtime_error);
}

TEST(BackgroundWorker, ResultsComeBackOnTheSubmittingExecutor) {
  VirtualExecutor ex;
  auto mainThread = std::this_thread::get_id();
  std::thread::id ranOn;
  auto f = engine::BackgroundWorker::instance().run<int>([&] {
    ranOn = std::this_thread::get_id();
    return 5;
  });
  // The explicit return type is needed because a body that only throws would deduce void. Waiting
  // for g alone is enough, since f was submitted earlier.
  auto g = engine::BackgroundWorker::instance().run<int>([]() -> int { throw std::runtime_error("parse"); });
  while (!g.isReady()) ASSERT_TRUE(ex.waitForPosted(std::chrono::milliseconds(5000)));
  ASSERT_TRUE(f.isReady());  // jobs run in order
  EXPECT_EQ(f.get(), 5);
  EXPECT_NE(ranOn, mainThread);
  EXPECT_THROW(g.get(), std::runtime_error);
}
