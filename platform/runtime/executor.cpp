#include "platform/runtime/executor.h"

#include <glib.h>

#include <thread>

namespace engine {
namespace {
Executor* gCurrent = nullptr;
}

void Timer::cancel() {
  if (_state) {
    _state->active = false;
    _state->fn = nullptr;
  }
}

bool Timer::isActive() const { return _state && _state->active; }

struct Executor::Handle::Door {
  std::mutex m;
  Executor* executor = nullptr;
};

namespace {
// Tasks posted through a handle after its executor is gone: kept reachable
// for the process, as destroying one could resume a waiter on that thread.
void keepUnrun(Task t) {
  static std::mutex* m = new std::mutex;
  static std::vector<Task>* kept = new std::vector<Task>;
  std::lock_guard<std::mutex> lock(*m);
  kept->push_back(std::move(t));
}
}  // namespace

void Executor::Handle::post(Task t) const {
  if (!_door) return keepUnrun(std::move(t));
  std::lock_guard<std::mutex> lock(_door->m);
  if (_door->executor)
    _door->executor->post(std::move(t));
  else
    keepUnrun(std::move(t));
}

void Executor::Handle::endOutsideWork() const {
  if (!_door) return;
  std::lock_guard<std::mutex> lock(_door->m);
  if (_door->executor) _door->executor->endOutsideWork();
}

bool Executor::Handle::alive() const {
  if (!_door) return false;
  std::lock_guard<std::mutex> lock(_door->m);
  return _door->executor != nullptr;
}

Executor::Handle Executor::handle() const {
  Handle h;
  h._door = _door;
  return h;
}

Executor::Executor() : _door(std::make_shared<Handle::Door>()) { _door->executor = this; }

Executor::~Executor() {
  closeDoor();
  if (gCurrent == this) gCurrent = nullptr;
}

void Executor::closeDoor() {
  std::lock_guard<std::mutex> lock(_door->m);
  _door->executor = nullptr;
}

Executor& Executor::current() {
  if (!gCurrent) {
    // First use on the main thread in the window: the GLib loop.
    // Never destroyed: at exit its unrun tasks would be dropped after the
    // objects their continuations reach (statics made later, such as the
    // audio engine) are gone, and a dropped task resumes its waiters.
    static GLibExecutor* fallback = new GLibExecutor;
    gCurrent = fallback;
  }
  return *gCurrent;
}

Executor* Executor::currentOrNull() { return gCurrent; }
void Executor::setCurrent(Executor* e) { gCurrent = e; }

void Executor::post(Task t) {
  // Notify and wake while still holding the lock: once it is released the
  // loop may run the task and its owner may destroy this executor, so the
  // posting thread must not touch it afterwards.
  std::lock_guard<std::mutex> lock(_postMutex);
  _posted.push_back(std::move(t));
  _postedOrDone.notify_all();
  wake();
}

void Executor::beginOutsideWork() { ++_outsideWork; }

void Executor::endOutsideWork() {
  // As in post: the waiter may destroy this executor once the lock is free.
  std::lock_guard<std::mutex> lock(_postMutex);
  --_outsideWork;
  _postedOrDone.notify_all();
}

bool Executor::hasPosted() {
  std::lock_guard<std::mutex> lock(_postMutex);
  return !_posted.empty();
}

void Executor::waitForPostOrOutsideWork(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(_postMutex);
  const int64_t outside = _outsideWork.load();
  _postedOrDone.wait_for(lock, timeout, [&] { return !_posted.empty() || _outsideWork.load() != outside; });
}

void Executor::scheduleMicrotask(Task t) {
  _microtasks.push_back(std::move(t));
  wake();
}

void Executor::schedule(Duration due, std::shared_ptr<Timer::State> s) {
  _timers.push(Entry{due, _seq++, std::move(s)});
  wake();
}

Timer Executor::addTimer(Duration delay, Task t) {
  auto s = std::make_shared<Timer::State>();
  s->fn = std::move(t);
  if (delay < Duration(0)) delay = Duration(0);
  schedule(now() + delay, s);
  return Timer(s);
}

Timer Executor::addPeriodicTimer(Duration interval, Task t) {
  auto s = std::make_shared<Timer::State>();
  s->fn = std::move(t);
  // A zero interval would spin the loop; one microsecond is the floor.
  s->interval = interval > Duration(0) ? interval : Duration(1);
  schedule(now() + s->interval, s);
  return Timer(s);
}

void Executor::addPostFrameCallback(std::function<void(Duration)> cb) {
  _postFrame.push_back(std::move(cb));
}

void Executor::runPostFrameCallbacks(Duration frameTime) {
  auto cbs = std::move(_postFrame);
  _postFrame.clear();
  for (auto& cb : cbs) {
    cb(frameTime);
    drainMicrotasks();
  }
}

void Executor::drainMicrotasks() {
  while (!_microtasks.empty()) {
    Task t = std::move(_microtasks.front());
    _microtasks.pop_front();
    if (t) t();
  }
}

void Executor::runOne(const Task& t) {
  if (t) t();
  drainMicrotasks();
}

size_t Executor::runPosted() {
  size_t ran = 0;
  drainMicrotasks();
  for (;;) {
    std::vector<Task> batch;
    {
      std::lock_guard<std::mutex> lock(_postMutex);
      batch.swap(_posted);
    }
    if (batch.empty()) break;
    for (auto& t : batch) {
      runOne(t);
      ++ran;
    }
  }
  return ran;
}

size_t Executor::runDueTimers(Duration upTo) {
  size_t fired = 0;
  while (!_timers.empty() && _timers.top().due <= upTo) {
    Entry e = _timers.top();
    _timers.pop();
    if (!e.state->active) continue;
    e.state->ticks++;
    Task fn = e.state->fn;  // the callback may cancel its own timer
    if (e.state->interval > Duration(0)) {
      _timers.push(Entry{e.due + e.state->interval, _seq++, e.state});
    } else {
      e.state->active = false;
      e.state->fn = nullptr;
    }
    runOne(fn);
    ++fired;
  }
  return fired;
}

bool Executor::nextDeadline(Duration& out) const {
  // Cancelled timers stay in the heap until their time; they cost one wake-up.
  if (_timers.empty()) return false;
  out = _timers.top().due;
  return true;
}

size_t Executor::pendingTimerCount() const {
  auto copy = _timers;
  size_t n = 0;
  while (!copy.empty()) {
    if (copy.top().state->active) ++n;
    copy.pop();
  }
  return n;
}

// ---------------------------------------------------------------- GLib

GLibExecutor::GLibExecutor() : _start(std::chrono::steady_clock::now()) {}

GLibExecutor::~GLibExecutor() {
  closeDoor();
  if (_idleSource) g_source_remove(_idleSource);
  if (_timeoutSource) g_source_remove(_timeoutSource);
}

Duration GLibExecutor::now() const {
  if (_frameTime) return *_frameTime;
  return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now() - _start);
}

void GLibExecutor::wake() {
  std::lock_guard<std::mutex> lock(_wakeMutex);
  if (_idleSource == 0) {
    // g_idle_add is safe from any thread.
    _idleSource = g_idle_add_full(G_PRIORITY_DEFAULT, &GLibExecutor::onIdle, this, nullptr);
  }
}

int GLibExecutor::onIdle(void* self) {
  auto* e = static_cast<GLibExecutor*>(self);
  {
    std::lock_guard<std::mutex> lock(e->_wakeMutex);
    e->_idleSource = 0;
  }
  e->pump();
  return G_SOURCE_REMOVE;
}

int GLibExecutor::onTimeout(void* self) {
  auto* e = static_cast<GLibExecutor*>(self);
  e->_timeoutSource = 0;
  e->_armedFor = Duration(-1);
  e->pump();
  return G_SOURCE_REMOVE;
}

void GLibExecutor::pump() {
  runPosted();
  if (!_frameTime) runDueTimers(now());
  runPosted();
  arm();
}

void GLibExecutor::followFrameTime(Duration frameTime) {
  if (_timeoutSource) g_source_remove(_timeoutSource);
  _timeoutSource = 0;
  _armedFor = Duration(-1);
  if (!_frameTime || frameTime > *_frameTime) _frameTime = frameTime;
  runPosted();
  runDueTimers(*_frameTime);
  runPosted();
}

void GLibExecutor::runPostedNow(int rounds) {
  for (int i = 0; i < rounds && hasPosted(); ++i) runPosted();
}

void GLibExecutor::arm() {
  // Frame time moves only with frames: the view fires the timers.
  if (_frameTime) return;
  Duration due;
  if (!nextDeadline(due)) return;
  if (_timeoutSource && _armedFor == due) return;
  if (_timeoutSource) g_source_remove(_timeoutSource);
  Duration wait = due - now();
  if (wait < Duration(0)) wait = Duration(0);
  guint ms = static_cast<guint>((wait.count() + 999) / 1000);
  _timeoutSource = g_timeout_add_full(G_PRIORITY_DEFAULT, ms, &GLibExecutor::onTimeout, this, nullptr);
  _armedFor = due;
}

// ---------------------------------------------------------------- virtual

VirtualExecutor::VirtualExecutor() : _previous(Executor::currentOrNull()) { Executor::setCurrent(this); }

VirtualExecutor::~VirtualExecutor() {
  closeDoor();
  if (Executor::currentOrNull() == this) Executor::setCurrent(_previous);
}

void VirtualExecutor::runReady() {
  for (;;) {
    size_t n = runPosted();
    n += runDueTimers(_now);
    if (n == 0) break;
  }
}

void VirtualExecutor::runUntilIdle() {
  for (;;) {
    runReady();
    // Outside work posts its answer before it ends, so once none is left
    // every answer is queued and the last runReady ran it.
    if (outsideWork() == 0 && !hasPosted()) break;
    waitForPostOrOutsideWork(std::chrono::milliseconds(100));
  }
}

void VirtualExecutor::advance(Duration d) {
  Duration target = _now + (d > Duration(0) ? d : Duration(0));
  runUntilIdle();
  Duration due;
  while (nextDeadline(due) && due <= target) {
    if (due > _now) _now = due;
    runDueTimers(_now);
    runUntilIdle();
  }
  _now = target;
  runUntilIdle();
}

bool VirtualExecutor::waitForPosted(std::chrono::milliseconds timeout) {
  auto until = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < until) {
    if (runPosted() > 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

}  // namespace engine
