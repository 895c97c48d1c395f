/*
 * Checks how a queue of steps runs, stops and restarts. A step either returns nothing, and the
 * pass moves straight on, or returns a future the pass waits for. Tests hold such a step open by
 * hand, then clear, cancel or re-execute the queue in the meantime. The recorded names of the
 * started steps show whether a stopped pass ever went on.
 */
#include "components/game/scheduler/function_queue.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/runtime/executor.h"

using namespace vorthune;

namespace {

// Steps that wait on a completer the test releases by hand, so a test can
// cancel or re-run the queue while one is in flight.
struct QueueScript {
  engine::VirtualExecutor ex;
  FunctionQueue queue;
  std::vector<std::string> ran;
  // One entry for each start of a waiting step, in the order they started, not the order they were
  // enqueued. A step run twice gets two entries, so release(0) and release(1) can end its two runs
  // separately.
  std::vector<engine::Completer<void>> waits;

  void addWaiting(const std::string& name) {
    // The step keeps a pointer to this script, so a QueueScript must stay where it was built while
    // its queue holds steps.
    queue.enqueue([this, name] {
      ran.push_back(name);
      waits.emplace_back();
      return waits.back().future();
    });
  }
  void addPlain(const std::string& name) {
    queue.enqueue([this, name] { ran.push_back(name); });
  }
  // Finishes the wait and then lets the executor run whatever that woke. An index whose step has
  // not started yet makes at() throw.
  void release(size_t i) {
    waits.at(i).complete();
    ex.runUntilIdle();
  }
};

}  // namespace

TEST(FunctionQueue, RunsStepsInOrderWaitingForEach) {
  QueueScript s;
  s.addWaiting("walk");
  s.addPlain("face");
  s.addWaiting("talk");
  EXPECT_FALSE(s.queue.running());
  auto done = s.queue.execute();
  s.ex.runUntilIdle();
  EXPECT_TRUE(s.queue.running());
  EXPECT_EQ(s.ran, (std::vector<std::string>{"walk"}));
  // One release carries the pass through "face", which does not wait, and into "talk", which is
  // recorded on starting though it has not finished.
  s.release(0);
  EXPECT_EQ(s.ran, (std::vector<std::string>{"walk", "face", "talk"}));
  EXPECT_FALSE(done.isReady());
  // Index 1 is "talk": "face" made no completer.
  s.release(1);
  EXPECT_TRUE(done.isReady());
  EXPECT_FALSE(done.hasError());
  EXPECT_FALSE(s.queue.running());
  EXPECT_EQ(s.queue.length(), 3u);  // a pass does not consume the list
}

TEST(FunctionQueue, EmptyQueueCompletesAtOnceAndRerunsFromTheStart) {
  QueueScript s;
  auto empty = s.queue.execute();
  EXPECT_TRUE(empty.isReady());
  EXPECT_FALSE(s.queue.running());

  s.addPlain("a");
  s.addPlain("b");
  // No executor run is needed: with no step that waits, the whole pass completes inside execute().
  EXPECT_TRUE(s.queue.execute().isReady());
  EXPECT_TRUE(s.queue.execute().isReady());
  EXPECT_EQ(s.ran, (std::vector<std::string>{"a", "b", "a", "b"}));
}

TEST(FunctionQueue, StepEnqueuedDuringAPassRunsInThatPassAfterTheOthers) {
  QueueScript s;
  // Enqueues while the pass is running, so the list grows under it; the new step must land behind
  // "second", which was already listed.
  s.queue.enqueue([&] {
    s.ran.push_back("first");
    s.addPlain("added");
  });
  s.addWaiting("second");
  auto done = s.queue.execute();
  s.ex.runUntilIdle();
  s.release(0);
  EXPECT_EQ(s.ran, (std::vector<std::string>{"first", "second", "added"}));
  EXPECT_TRUE(done.isReady());
}

TEST(FunctionQueue, ClearWhileAStepWaitsStopsThePassForGood) {
  QueueScript s;
  s.addWaiting("one");
  s.addPlain("two");
  s.addPlain("three");
  auto done = s.queue.execute();
  s.ex.runUntilIdle();
  s.queue.clear();
  EXPECT_FALSE(s.queue.running());
  EXPECT_FALSE(done.isReady());  // completes when the waited step finishes
  s.release(0);
  EXPECT_TRUE(done.isReady());
  EXPECT_EQ(s.ran, (std::vector<std::string>{"one"}));
}

TEST(FunctionQueue, NewSequenceWhileAnOldStepWaitsRunsOnlyTheNewStepsOnce) {
  QueueScript s;
  s.addWaiting("old");
  s.addPlain("old-after");
  auto oldPass = s.queue.execute();
  s.ex.runUntilIdle();

  // The character's pattern on a new tap: clear, enqueue, execute.
  s.queue.clear();
  s.addWaiting("new");
  s.addPlain("new-after");
  // Two passes now exist at once: the old one still waits on index 0, the new one on index 1.
  auto newPass = s.queue.execute();
  s.ex.runUntilIdle();
  EXPECT_TRUE(s.queue.running());

  s.release(0);  // the old step finishes: its pass must not touch the new list
  EXPECT_TRUE(oldPass.isReady());
  EXPECT_TRUE(s.queue.running());
  EXPECT_EQ(s.ran, (std::vector<std::string>{"old", "new"}));
  s.release(1);
  EXPECT_EQ(s.ran, (std::vector<std::string>{"old", "new", "new-after"}));
  EXPECT_TRUE(newPass.isReady());
  EXPECT_FALSE(s.queue.running());
}

TEST(FunctionQueue, ExecuteDuringAPassStopsTheOldPass) {
  QueueScript s;
  s.addWaiting("a");
  s.addPlain("b");
  auto first = s.queue.execute();
  s.ex.runUntilIdle();
  // Starts a second run of "a", with a completer of its own, while the first is still open.
  auto second = s.queue.execute();  // runs "a" again from the start
  s.ex.runUntilIdle();
  s.release(0);  // the first pass's step: that pass ends without running "b"
  EXPECT_TRUE(first.isReady());
  EXPECT_EQ(s.ran, (std::vector<std::string>{"a", "a"}));
  EXPECT_TRUE(s.queue.running());
  s.release(1);
  EXPECT_EQ(s.ran, (std::vector<std::string>{"a", "a", "b"}));
  EXPECT_TRUE(second.isReady());
  EXPECT_FALSE(s.queue.running());
}

TEST(FunctionQueue, CancelThenResetNeedsExecuteToRunAgain) {
  QueueScript s;
  s.addWaiting("a");
  s.addPlain("b");
  s.queue.execute();
  s.ex.runUntilIdle();
  s.queue.cancel();
  EXPECT_TRUE(s.queue.cancelled());
  s.queue.resetCancel();
  EXPECT_FALSE(s.queue.cancelled());
  s.release(0);  // the stopped pass stays stopped after resetCancel
  EXPECT_EQ(s.ran, (std::vector<std::string>{"a"}));
}

// A step can fail by throwing as it is called or through its future later. Both must end the pass
// the same way: an error on the returned future, no further step, and a queue that is no longer
// running.
TEST(FunctionQueue, AFailingStepEndsThePassAndFailsItsFuture) {
  struct Case {
    const char* name;
    bool throwsAtOnce;
  };
  for (Case c : {Case{"throws", true}, Case{"future fails", false}}) {
    SCOPED_TRACE(c.name);
    QueueScript s;
    engine::Completer<void> failing;
    s.queue.enqueue([&]() -> engine::Future<void> {
      s.ran.push_back("bad");
      if (c.throwsAtOnce) throw std::runtime_error("step failed");
      return failing.future();
    });
    s.addPlain("never");
    auto done = s.queue.execute();
    s.ex.runUntilIdle();
    if (!c.throwsAtOnce) {
      failing.completeError(std::make_exception_ptr(std::runtime_error("late")));
      s.ex.runUntilIdle();
    }
    EXPECT_TRUE(done.isReady());
    EXPECT_TRUE(done.hasError());
    EXPECT_FALSE(s.queue.running());
    EXPECT_EQ(s.ran, (std::vector<std::string>{"bad"}));
    // The queue works again afterwards.
    s.queue.clear();
    s.addPlain("again");
    EXPECT_TRUE(s.queue.execute().isReady());
    EXPECT_EQ(s.ran.back(), "again");
  }
}

TEST(FunctionQueue, StepFinishingAfterTheQueueIsGoneIsHarmless) {
  engine::VirtualExecutor ex;
  engine::Completer<void> wait;
  // Declared outside the block so the pass's future can still be read after its queue is
  // destroyed.
  engine::Future<void> done;
  bool ranSecond = false;
  {
    FunctionQueue q;
    q.enqueue([&] { return wait.future(); });
    q.enqueue([&] { ranSecond = true; });
    done = q.execute();
    ex.runUntilIdle();
  }
  // Wakes a pass whose queue no longer exists: it must complete its future without starting the
  // second step.
  wait.complete();
  ex.runUntilIdle();
  EXPECT_FALSE(ranSecond);
  EXPECT_TRUE(done.isReady());
}
