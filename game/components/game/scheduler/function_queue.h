#pragma once
// A character's multi-step action (walk to an NPC, then talk) as a list of
// asynchronous steps run one after the other on the UI thread. Any new input
// aborts the sequence at once through `cancel` or `clear`.
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/runtime/future.h"

namespace vorthune {

class FunctionQueue {
 public:
  // One step: a function whose future is waited for. A step that returns a
  // plain value (or nothing) is taken as done at once.
  struct Task {
    std::function<engine::Future<void>()> run;
  };

  FunctionQueue();
  ~FunctionQueue();
  FunctionQueue(const FunctionQueue&) = delete;
  FunctionQueue& operator=(const FunctionQueue&) = delete;

  template <class F>
  void enqueue(F f) {
    _tasks.push_back(Task{wrap(std::move(f))});
  }

  // Starts a pass over the list from its first task; the future completes when
  // the pass ends (after the last task, or at a cancel). A pass still working
  // is stopped first, so at most one pass walks the list. A task that throws
  // (or whose future fails) ends the pass, clears `running` and fails the
  // returned future.
  engine::Future<void> execute();
  void cancel();
  void resetCancel() { _cancelled = false; }
  void clear();

  bool running() const { return _running; }
  bool cancelled() const { return _cancelled; }
  size_t length() const { return _tasks.size(); }

 private:
  struct Pass;
  template <class F>
  static std::function<engine::Future<void>()> wrap(F f) {
    using R = std::invoke_result_t<F&>;
    if constexpr (std::is_same_v<R, engine::Future<void>>) {
      return f;
    } else if constexpr (IsFuture<R>::value) {
      return [f = std::move(f)]() mutable { return f().then([](const auto&) {}); };
    } else {
      return [f = std::move(f)]() mutable {
        f();
        return engine::Future<void>::value();
      };
    }
  }
  template <class R>
  struct IsFuture : std::false_type {};
  template <class R>
  struct IsFuture<engine::Future<R>> : std::true_type {};

  // Runs tasks from `pass->next` until one waits, the list ends or the pass
  // is no longer the current one.
  void advance(const std::shared_ptr<Pass>& pass);
  bool current(const Pass& pass) const;
  void finish(const std::shared_ptr<Pass>& pass, std::exception_ptr error);

  std::vector<Task> _tasks;
  bool _running = false;
  bool _cancelled = false;
  // Bumped by every `execute` and `cancel`: a pass whose generation is stale
  // runs no further task, even after a new pass has started.
  uint64_t _generation = 0;
  // Lets a step that completes after the queue is gone find it gone.
  std::shared_ptr<FunctionQueue*> _self;
};

}  // namespace vorthune
