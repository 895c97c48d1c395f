/*
 * Drives the event loop through a virtual clock, so timer order and due times can be checked
 * exactly instead of by sleeping. Work enters as microtasks, posted tasks, timers or post-frame
 * callbacks, and each callback records itself in a local log or counter captured by reference. The
 * executor is then advanced or run until idle, and the record shows what ran and in which order.
 * The later tests cover posting from other threads, handles that outlive their loop, frame deltas
 * and tasks still queued at process exit.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/executor.h"
#include "platform/runtime/frame_clock.h"
#include "platform/runtime/future.h"

using engine::milliseconds;
using engine::VirtualExecutor;

TEST(Executor, TimersFireInDueOrderOnTheVirtualClock) {
  VirtualExecutor ex;
  std::vector<std::string> log;
  ex.addTimer(milliseconds(30), [&] { log.push_back("c30"); });
  ex.addTimer(milliseconds(10), [&] { log.push_back("a10"); });
  ex.addTimer(milliseconds(20), [&] { log.push_back("b20"); });
  ex.addTimer(milliseconds(10), [&] { log.push_back("a10-second"); });  // ties keep insertion order
  ex.advanceMs(15);
  EXPECT_EQ(log, (std::vector<std::string>{"a10", "a10-second"}));
  EXPECT_EQ(ex.now(), milliseconds(15));
  ex.advanceMs(100);
  EXPECT_EQ(log, (std::vector<std::string>{"a10", "a10-second", "b20", "c30"}));
}

TEST(Executor, TimerCallbacksSeeTheirDueTime) {
  VirtualExecutor ex;
  std::vector<int64_t> seen;
  // During a callback the clock reads the timer's due time, not the end of the advance. Counts are
  // in microseconds, so 10 ms reads as 10000. The nested timer counts from there, 10 + 5 = 15 ms,
  // and still fires within the same 50 ms advance.
  ex.addTimer(milliseconds(10), [&] {
    seen.push_back(ex.now().count());
    ex.addTimer(milliseconds(5), [&] { seen.push_back(ex.now().count()); });
  });
  ex.advanceMs(50);
  EXPECT_EQ(seen, (std::vector<int64_t>{10000, 15000}));
}

TEST(Executor, MicrotasksRunBeforeTimersAndPostedTasks) {
  VirtualExecutor ex;
  std::vector<std::string> log;
  // Added first and already due, yet expected last: the microtask queue, nested entries included,
  // empties before the task, and again before the timer.
  ex.addTimer(milliseconds(0), [&] { log.push_back("timer"); });
  ex.post([&] {
    log.push_back("task");
    ex.scheduleMicrotask([&] { log.push_back("micro-from-task"); });
  });
  ex.scheduleMicrotask([&] {
    log.push_back("micro");
    ex.scheduleMicrotask([&] { log.push_back("micro-nested"); });
  });
  ex.runUntilIdle();
  EXPECT_EQ(log, (std::vector<std::string>{"micro", "micro-nested", "task", "micro-from-task", "timer"}));
}

TEST(Executor, CancelledTimerNeverFires) {
  VirtualExecutor ex;
  int fired = 0;
  auto t = ex.addTimer(milliseconds(10), [&] { ++fired; });
  // Fires at 5 ms, while t is still waiting for 10 ms.
  auto u = ex.addTimer(milliseconds(5), [&] { t.cancel(); });  // cancelled by an earlier timer
  auto v = ex.addTimer(milliseconds(1), [&] { ++fired; });
  v.cancel();
  v.cancel();  // idempotent
  EXPECT_FALSE(v.isActive());
  ex.advanceMs(100);
  EXPECT_EQ(fired, 0);
  EXPECT_FALSE(t.isActive());
  EXPECT_EQ(ex.pendingTimerCount(), 0u);
}

TEST(Executor, PeriodicTimerTicksUntilCancelled) {
  VirtualExecutor ex;
  int ticks = 0;
  // Declared before the assignment so the callback can capture it and cancel its own timer. The
  // advance has room for ten ticks, but the third, at 300 ms, ends the series.
  engine::Timer t;
  t = ex.addPeriodicTimer(milliseconds(100), [&] {
    if (++ticks == 3) t.cancel();
  });
  ex.advanceMs(1000);
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(t.tick(), 3);
}

TEST(Executor, PostFrameCallbacksRunOnceAfterTheFrame) {
  VirtualExecutor ex;
  int runs = 0;
  ex.addPostFrameCallback([&](engine::Duration) {
    ++runs;
    ex.addPostFrameCallback([&](engine::Duration) { ++runs; });  // goes to the next frame
  });
  ex.runPostFrameCallbacks(milliseconds(16));
  EXPECT_EQ(runs, 1);
  ex.runPostFrameCallbacks(milliseconds(32));
  EXPECT_EQ(runs, 2);
  ex.runPostFrameCallbacks(milliseconds(48));
  EXPECT_EQ(runs, 2);
}

TEST(Executor, TasksPostedFromAnotherThreadRunOnTheLoop) {
  VirtualExecutor ex;
  int value = 0;
  // Joining first proves that post only queues: value is still 0 afterwards. The write happens on
  // the test's own thread inside runUntilIdle, so a plain int is enough.
  std::thread t([&] { ex.post([&] { value = 42; }); });
  t.join();
  EXPECT_EQ(value, 0);
  ex.runUntilIdle();
  EXPECT_EQ(value, 42);
}

// A test can end before a settings write or a worker job has answered: the
// thread then posts through a handle whose executor is gone, and the answer
// is kept unrun instead of landing in freed memory.
TEST(Executor, AHandlePostsIntoItsLoopAndKeepsTasksUnrunOnceTheLoopIsGone) {
  auto ex = std::make_unique<VirtualExecutor>();
  std::atomic<int> ran{0};
  // Announces work the loop cannot see yet, so runUntilIdle waits for the detached thread. The
  // thread posts before it ends the outside work; in the other order the loop could go idle
  // without the task.
  ex->beginOutsideWork();
  std::thread([home = ex->handle(), &ran] {
    home.post([&ran] { ++ran; });
    home.endOutsideWork();
  }).detach();
  ex->runUntilIdle();
  EXPECT_EQ(ran.load(), 1);

  ex->beginOutsideWork();
  const engine::Executor::Handle home = ex->handle();
  EXPECT_TRUE(home.alive());
  // The handle was taken while the loop lived, and both calls in the thread below must cope with
  // its absence. The count stays at 1.
  ex.reset();
  EXPECT_FALSE(home.alive());
  std::thread([home, &ran] {
    home.post([&ran] { ++ran; });
    home.endOutsideWork();
  }).join();
  EXPECT_EQ(ran.load(), 1);
  EXPECT_FALSE(engine::Executor::Handle().alive());
}

TEST(FrameClock, FirstFrameHasNoDeltaAndBackwardStepsClampToZero) {
  engine::FrameClock c;
  EXPECT_DOUBLE_EQ(c.beginFrame(milliseconds(1000)), 0.0);
  EXPECT_NEAR(c.beginFrame(milliseconds(1016)), 0.016, 1e-9);
  // Going from 1016 to 900 would give -0.116 s; the delta becomes 0, but the frame still counts.
  EXPECT_DOUBLE_EQ(c.beginFrame(milliseconds(900)), 0.0);
  EXPECT_EQ(c.frameCount(), 3);
}

// The window's loop outlives everything at exit. A task still queued then
// holds a promise; dropping it would wake its waiter after the statics made
// later than the loop (the audio engine, say) were destroyed.
TEST(ExecutorDeathTest, ATaskLeftInTheWindowLoopAtExitWakesNoWaiter) {
  EXPECT_EXIT(
      {
        engine::Executor::setCurrent(nullptr);
        engine::Executor& loop = engine::Executor::current();
        static std::vector<int> madeLater(4, 7);
        engine::Completer<void> never;
        never.future().onComplete([] {
          // If the waiter wakes during exit, this reads a vector that may already be destroyed;
          // volatile keeps the read from being optimised away.
          volatile int seen = madeLater.front();
          (void)seen;
          // Ends the child at once with a status other than the expected 0, so a woken waiter
          // fails the test.
          std::_Exit(3);
        });
        loop.post([kept = std::move(never)] {});
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}
