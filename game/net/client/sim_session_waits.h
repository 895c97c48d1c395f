#pragma once
// The session's bounded waits: every wait of the session has a time-out.
#include <exception>
#include <memory>

#include "platform/runtime/executor.h"
#include "platform/runtime/future.h"

namespace vorthune::sim_waits {

// `f`'s outcome, or `onTimeout`'s error once `limit` passed first.
template <class T, class OnTimeout>
engine::Future<T> within(engine::Future<T> f, engine::Duration limit, OnTimeout onTimeout) {
  engine::Completer<T> done;
  auto timer = std::make_shared<engine::Timer>(engine::Executor::current().addTimer(limit, [done, onTimeout] {
    if (!done.isCompleted()) done.completeError(onTimeout());
  }));
  f.onComplete([f, done, timer] {
    timer->cancel();
    if (done.isCompleted()) return;
    if (f.hasError()) {
      done.completeError(f.exception());
    } else if constexpr (std::is_void_v<T>) {
      done.complete();
    } else {
      done.complete(f.get());
    }
  });
  return done.future();
}

// Completes when `f` does or `limit` passed, whichever is first; never fails.
inline engine::Future<void> quietly(engine::Future<void> f, engine::Duration limit) {
  engine::Completer<void> done;
  auto timer = std::make_shared<engine::Timer>(engine::Executor::current().addTimer(limit, [done] {
    if (!done.isCompleted()) done.complete();
  }));
  f.onComplete([done, timer] {
    timer->cancel();
    if (!done.isCompleted()) done.complete();
  });
  return done.future();
}

}  // namespace vorthune::sim_waits
