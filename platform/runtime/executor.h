#pragma once
// The one main-loop executor: every task, timer, microtask and frame callback of
// the game runs on it. Only `post` may be called from another thread.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <queue>
#include <vector>

namespace engine {

using Duration = std::chrono::microseconds;
using Task = std::function<void()>;

inline constexpr Duration milliseconds(int64_t ms) { return Duration(ms * 1000); }

class Executor;

// A handle to a scheduled timer. Copies share the timer; cancelling is idempotent.
class Timer {
 public:
  Timer() = default;
  void cancel();
  bool isActive() const;

 private:
  friend class Executor;
  struct State {
    Task fn;
    Duration interval{0};  // > 0 for periodic timers
    bool active = true;
    int64_t ticks = 0;
  };
  explicit Timer(std::shared_ptr<State> s) : _state(std::move(s)) {}
  std::shared_ptr<State> _state;

 public:
  int64_t tick() const { return _state ? _state->ticks : 0; }
};

class Executor {
 public:
  Executor();
  virtual ~Executor();
  Executor(const Executor&) = delete;
  Executor& operator=(const Executor&) = delete;

  // The executor of the main thread. Tests install a virtual one.
  static Executor& current();
  static Executor* currentOrNull();
  static void setCurrent(Executor* e);

  // Thread-safe: queue a task for the main loop.
  void post(Task t);
  // Main thread: runs after the current task, before any other task or timer.
  void scheduleMicrotask(Task t);
  Timer addTimer(Duration delay, Task t);
  Timer addPeriodicTimer(Duration interval, Task t);
  // Runs once after the next frame has been painted.
  void addPostFrameCallback(std::function<void(Duration)> cb);
  bool hasPostFrameCallbacks() const { return !_postFrame.empty(); }

  // Monotonic time of this executor.
  virtual Duration now() const = 0;

  // Called by the frame driver once a frame is painted.
  void runPostFrameCallbacks(Duration frameTime);
  void drainMicrotasks();

  size_t pendingTimerCount() const;

  // Work handed to another thread that posts its answer back here (a settings
  // write): begin when handing it over, end after posting the answer. Both
  // thread-safe. A test executor's runUntilIdle waits for such work, so "idle"
  // means the answer has arrived and run.
  void beginOutsideWork();
  void endOutsideWork();
  int64_t outsideWork() const { return _outsideWork.load(); }

  // The way back to this loop for a thread that may outlive it (a test's
  // executor can be destroyed before a write or a job answers). Once the
  // executor is gone a task posted through the handle is kept unrun: never
  // run and never destroyed, so no waiter wakes on the posting thread.
  class Handle {
   public:
    Handle() = default;
    void post(Task t) const;
    void endOutsideWork() const;
    // False once the executor is destroyed (or for an empty handle).
    bool alive() const;
    bool operator==(const Handle& o) const { return _door == o._door; }

   private:
    friend class Executor;
    struct Door;
    std::shared_ptr<Door> _door;
  };
  Handle handle() const;

 protected:
  // Wake the loop: a task was posted or the earliest timer changed.
  virtual void wake() {}
  // Waits (real time) until a task is posted or outside work ends.
  void waitForPostOrOutsideWork(std::chrono::milliseconds timeout);
  bool hasPosted();
  // Runs posted tasks (each followed by its microtasks). Returns how many ran.
  size_t runPosted();
  // Fires every timer due at `upTo`, in due order, each followed by microtasks.
  size_t runDueTimers(Duration upTo);
  bool nextDeadline(Duration& out) const;
  void runOne(const Task& t);
  // First thing in each executor's destructor: handles stop reaching it,
  // after any post through one already under way.
  void closeDoor();

 private:
  struct Entry {
    Duration due;
    uint64_t seq;
    std::shared_ptr<Timer::State> state;
    bool operator>(const Entry& o) const { return due != o.due ? due > o.due : seq > o.seq; }
  };
  void schedule(Duration due, std::shared_ptr<Timer::State> s);

  std::shared_ptr<Handle::Door> _door;
  std::mutex _postMutex;
  std::condition_variable _postedOrDone;
  std::atomic<int64_t> _outsideWork{0};
  std::vector<Task> _posted;
  std::deque<Task> _microtasks;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> _timers;
  std::vector<std::function<void(Duration)>> _postFrame;
  uint64_t _seq = 0;
};

// Drives the executor from the GLib main loop (the game's loop in the window).
class GLibExecutor final : public Executor {
 public:
  GLibExecutor();
  ~GLibExecutor() override;
  Duration now() const override;

  // Under the fixed frame step (frame_pacing.h) the view sets the time, one
  // frame at a time, and the due timers fire then; no timer runs between frames.
  void followFrameTime(Duration frameTime);
  bool followsFrameTime() const { return _frameTime.has_value(); }
  // Runs what other threads and earlier tasks posted, until nothing is queued
  // (at most `rounds` batches, so a task that posts itself cannot hold it).
  void runPostedNow(int rounds = 64);

 protected:
  void wake() override;

 private:
  static int onIdle(void* self);
  static int onTimeout(void* self);
  void pump();
  void arm();
  unsigned _idleSource = 0;
  unsigned _timeoutSource = 0;
  Duration _armedFor{-1};
  std::mutex _wakeMutex;
  std::chrono::steady_clock::time_point _start;
  std::optional<Duration> _frameTime;
};

// A virtual clock for tests: time moves only when the test says so.
class VirtualExecutor final : public Executor {
 public:
  VirtualExecutor();
  ~VirtualExecutor() override;
  Duration now() const override { return _now; }

  // Runs posted tasks and microtasks and timers already due, until nothing is
  // left, waiting (real time) for outside work to post its answers.
  void runUntilIdle();
  // The same without waiting for outside work: what the thread would run now.
  void runReady();
  // Moves the clock forward, firing timers at their due times in order.
  void advance(Duration d);
  void advanceMs(int64_t ms) { advance(milliseconds(ms)); }
  // Waits (real time) until a task is posted from another thread, then runs it.
  bool waitForPosted(std::chrono::milliseconds timeout);

 private:
  Duration _now{0};
  Executor* _previous = nullptr;
};

}  // namespace engine
