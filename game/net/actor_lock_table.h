#pragma once
// Serialises account workflows (trades, stash moves, market orders, shop and
// gamble rolls) per actor on the one thread: a workflow names the actors it
// touches and runs only while it holds all their locks. Locks are taken in
// ascending id order, so two workflows over (x, y) and (y, x) never wait on
// each other crosswise; waiting is first come, first served per actor.
//
// An action that never completes would keep its actors locked for ever, so
// each one has a time-out (30 s): then its locks are released and the caller
// gets ActorLockTimeout; a late completion of the action is ignored.
#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/runtime/future.h"

namespace vorthune {

struct ActorLockTimeout : std::runtime_error {
  ActorLockTimeout() : std::runtime_error("actor lock action timed out") {}
};

class ActorLockTable {
 public:
  static constexpr std::chrono::milliseconds kDefaultTimeout{30000};

  template <class T>
  engine::Future<T> withLocks(std::vector<std::string> actorIds, std::function<engine::Future<T>()> action,
                              std::chrono::milliseconds timeout = kDefaultTimeout) {
    actorIds.erase(std::remove(actorIds.begin(), actorIds.end(), std::string()), actorIds.end());
    std::sort(actorIds.begin(), actorIds.end());
    actorIds.erase(std::unique(actorIds.begin(), actorIds.end()), actorIds.end());
    auto run = std::make_shared<Run<T>>();
    run->ids = std::move(actorIds);
    run->action = std::move(action);
    run->timeout = timeout;
    acquireNext(run, 0);
    return run->result.future();
  }

  // Actors with a holder or a waiter (empty when idle).
  size_t busyActors() const { return _queues.size(); }

 private:
  template <class T>
  struct Run {
    std::vector<std::string> ids;
    std::function<engine::Future<T>()> action;
    std::chrono::milliseconds timeout{0};
    engine::Completer<T> result;
    bool finished = false;
    engine::Timer timer;
  };

  // Each actor's queue: the holder first, then the waiters' wake-ups.
  using Queue = std::deque<std::function<void()>>;

  void acquire(const std::string& id, std::function<void()> granted) {
    Queue& q = _queues[id];
    q.push_back(std::move(granted));
    if (q.size() == 1) q.front()();
  }

  void release(const std::string& id) {
    auto it = _queues.find(id);
    if (it == _queues.end()) return;
    it->second.pop_front();
    if (it->second.empty()) {
      _queues.erase(it);
    } else {
      auto next = it->second.front();
      engine::Executor::current().scheduleMicrotask(std::move(next));
    }
  }

  template <class T>
  void acquireNext(std::shared_ptr<Run<T>> run, size_t index) {
    if (index == run->ids.size()) {
      start(run);
      return;
    }
    acquire(run->ids[index], [this, run, index] { acquireNext(run, index + 1); });
  }

  template <class T>
  void finish(std::shared_ptr<Run<T>> run, std::function<void()> complete) {
    if (run->finished) return;
    run->finished = true;
    run->timer.cancel();
    for (auto it = run->ids.rbegin(); it != run->ids.rend(); ++it) release(*it);
    complete();
  }

  template <class T>
  void start(std::shared_ptr<Run<T>> run) {
    if (run->timeout.count() > 0) {
      // A weak hold: the timer must not keep a finished run alive.
      std::weak_ptr<Run<T>> weak = run;
      run->timer = engine::Executor::current().addTimer(run->timeout, [this, weak] {
        auto live = weak.lock();
        if (!live) return;
        finish(live, [live] { live->result.completeError(std::make_exception_ptr(ActorLockTimeout())); });
      });
    }
    engine::Future<T> f;
    try {
      f = run->action();
    } catch (...) {
      auto error = std::current_exception();
      finish(run, [run, error] { run->result.completeError(error); });
      return;
    }
    f.onComplete([this, run, f] {
      finish(run, [run, f] {
        try {
          if constexpr (std::is_void_v<T>) {
            f.get();
            run->result.complete();
          } else {
            run->result.complete(f.get());
          }
        } catch (...) {
          run->result.completeError(std::current_exception());
        }
      });
    });
  }

  std::map<std::string, Queue> _queues;
};

}  // namespace vorthune
