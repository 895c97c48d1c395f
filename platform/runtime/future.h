/*
 * Joins a Completer, its Future copies and a suspended coroutine through one shared FutureState.
 * Completing stores the value or error, then fire() hands the callbacks and the waiter to the
 * current executor, or runs them on the spot when there is none. then, catchError and waitAll are
 * built on onComplete: each makes a new Completer, completes it from the callback and returns its
 * future. Nothing here takes a lock, so completing, subscribing and awaiting belong on the
 * executor's thread.
 */
#pragma once
// Single-threaded futures with C++20 coroutine support.
//
// A `Future<T>` completes once, with a value or an exception. Callbacks and
// awaiting coroutines resume as microtasks of the current executor, so a chain
// of awaits completes in order and never re-enters the code that completed it.
// A coroutine returning `Future<T>` runs eagerly up to its first suspension.
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/runtime/executor.h"

namespace engine {

// The completer went away without completing its future.
struct BrokenPromise : std::runtime_error {
  BrokenPromise() : std::runtime_error("broken promise: future was never completed") {}
};

template <class T>
class Future;

namespace detail {

// std::optional<void> is not allowed, so a void future stores a monostate and completed() works
// the same for every T.
template <class T>
using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

template <class T>
struct FutureState {
  std::optional<Stored<T>> value;
  std::exception_ptr error;
  std::vector<std::function<void()>> callbacks;
  // There is room for one waiter per state, shared by all copies of the future; await_suspend
  // enforces it.
  std::coroutine_handle<> waiter;  // a coroutine suspended on this future
  bool completed() const { return value.has_value() || error != nullptr; }

  // Callbacks go first, in the order they were added, then the waiter. Both are moved into locals
  // beforehand, because a callback run inline may drop the last reference to this state.
  void fire() {
    auto cbs = std::move(callbacks);
    callbacks.clear();
    auto w = std::exchange(waiter, nullptr);
    // currentOrNull, as current() would create the GLib executor when none is set.
    Executor* ex = Executor::currentOrNull();
    for (auto& cb : cbs) {
      if (ex) ex->scheduleMicrotask(std::move(cb)); else cb();
    }
    if (w) {
      if (ex) ex->scheduleMicrotask([w] { w.resume(); }); else w.resume();
    }
  }
};

// Held by Completer copies only, never by futures, so its destructor runs when the last Completer
// goes even while futures still hold the state. Waiters then get BrokenPromise rather than waiting
// forever.
template <class T>
struct CompleterToken {
  std::shared_ptr<FutureState<T>> state;
  ~CompleterToken() {
    if (state && !state->completed()) {
      state->error = std::make_exception_ptr(BrokenPromise());
      state->fire();
    }
  }
};

template <class F, class A>
struct ThenResult {
  using type = std::invoke_result_t<F, A>;
};
template <class F>
struct ThenResult<F, void> {
  using type = std::invoke_result_t<F>;
};

// Lets then() flatten: a callback returning Future<int> gives Out = int, the same as one returning
// int.
template <class R>
struct Unwrap {
  using type = R;
  static constexpr bool isFuture = false;
};
template <class R>
struct Unwrap<Future<R>> {
  using type = R;
  static constexpr bool isFuture = true;
};

}  // namespace detail

template <class T = void>
class Completer {
 public:
  Completer() : _token(std::make_shared<detail::CompleterToken<T>>()) {
    _token->state = std::make_shared<detail::FutureState<T>>();
  }
  Future<T> future() const { return Future<T>(_token->state); }
  bool isCompleted() const { return _token->state->completed(); }

  // U is deduced from the argument and T is built from it in place, so a std::string future can be
  // completed with a literal.
  template <class U = T, std::enable_if_t<!std::is_void_v<U>, int> = 0>
  void complete(U v) const {
    auto& s = *_token->state;
    if (s.completed()) throw std::logic_error("future already completed");
    // The value is stored before fire(), since callbacks run inline read it at once.
    s.value.emplace(std::move(v));
    s.fire();
  }
  template <class U = T, std::enable_if_t<std::is_void_v<U>, int> = 0>
  void complete() const {
    auto& s = *_token->state;
    if (s.completed()) throw std::logic_error("future already completed");
    s.value.emplace();
    s.fire();
  }
  // `e` must not be null: completed() recognises an error only by a non-null pointer.
  void completeError(std::exception_ptr e) const {
    auto& s = *_token->state;
    if (s.completed()) throw std::logic_error("future already completed");
    s.error = std::move(e);
    s.fire();
  }

 private:
  std::shared_ptr<detail::CompleterToken<T>> _token;
};

template <class T = void>
class Future {
 public:
  using value_type = T;
  Future() = default;
  explicit Future(std::shared_ptr<detail::FutureState<T>> s) : _state(std::move(s)) {}

  template <class U = T, std::enable_if_t<!std::is_void_v<U>, int> = 0>
  static Future value(U v) {
    Completer<T> c;
    c.complete(std::move(v));
    return c.future();
  }
  template <class U = T, std::enable_if_t<std::is_void_v<U>, int> = 0>
  static Future value() {
    Completer<T> c;
    c.complete();
    return c.future();
  }
  static Future error(std::exception_ptr e) {
    Completer<T> c;
    c.completeError(std::move(e));
    return c.future();
  }

  bool valid() const { return _state != nullptr; }
  bool isReady() const { return _state && _state->completed(); }
  bool hasError() const { return _state && _state->error != nullptr; }
  std::exception_ptr exception() const { return _state ? _state->error : nullptr; }

  // The value of a completed future; rethrows its error.
  decltype(auto) get() const {
    // An empty future also ends here, as isReady() is false without a state. The reference
    // returned below points into the shared state, so copy the value if it must outlive the last
    // future or completer.
    if (!isReady()) throw std::logic_error("future not completed");
    if (_state->error) std::rethrow_exception(_state->error);
    if constexpr (std::is_void_v<T>) return;
    else return static_cast<const T&>(*_state->value);
  }

  // Runs `cb` (as a microtask) once the future completes, value or error.
  void onComplete(std::function<void()> cb) const {
    // On an empty future the callback is dropped. The result of then() or catchError() on one
    // therefore fails with BrokenPromise once their local completer is gone.
    if (!_state) return;
    if (_state->completed()) {
      // Even when already complete, the callback is queued and not called here, so callers see the
      // same order either way.
      if (auto* ex = Executor::currentOrNull()) ex->scheduleMicrotask(std::move(cb)); else cb();
    } else {
      _state->callbacks.push_back(std::move(cb));
    }
  }

  // Maps the value; an error passes through untouched. A callback that returns
  // a future is flattened.
  template <class F>
  auto then(F f) const {
    using R = typename detail::ThenResult<F, T>::type;
    using U = detail::Unwrap<R>;
    using Out = typename U::type;
    Completer<Out> c;
    auto self = *this;
    // Holding `self` makes the state own itself while it is pending. fire() breaks that cycle by
    // moving the callbacks out, and an abandoned completer fires too.
    onComplete([self, c, f = std::move(f)]() mutable {
      try {
        // Rethrown inside the try so that it lands in the catch below, which passes it to `c`
        // without calling `f`.
        if (self._state->error) std::rethrow_exception(self._state->error);
        if constexpr (U::isFuture) {
          R inner = invoke(f, self);
          // `c` stays pending until the inner future completes, and takes over its value or error.
          inner.onComplete([inner, c] {
            if (inner.hasError()) c.completeError(inner.exception());
            else if constexpr (std::is_void_v<Out>) c.complete();
            else c.complete(inner.get());
          });
        } else if constexpr (std::is_void_v<Out>) {
          invoke(f, self);
          c.complete();
        } else {
          c.complete(invoke(f, self));
        }
      } catch (...) {
        c.completeError(std::current_exception());
      }
    });
    return c.future();
  }

  // Handles an error of type E with `f`, which returns a replacement value.
  template <class E, class F>
  Future catchError(F f) const {
    Completer<T> c;
    auto self = *this;
    onComplete([self, c, f = std::move(f)]() mutable {
      if (!self._state->error) {
        if constexpr (std::is_void_v<T>) c.complete(); else c.complete(*self._state->value);
        return;
      }
      try {
        std::rethrow_exception(self._state->error);
      } catch (const E& e) {
        // The inner try is needed because an exception thrown by a handler is not caught by the
        // catch clauses beside it. What `f` throws becomes the error of the result.
        try {
          if constexpr (std::is_void_v<T>) { f(e); c.complete(); } else c.complete(f(e));
        } catch (...) {
          c.completeError(std::current_exception());
        }
      } catch (...) {
        // An error that is not an E goes on to the returned future unchanged.
        c.completeError(std::current_exception());
      }
    });
    return c.future();
  }

  // ---- co_await
  bool await_ready() const noexcept { return isReady(); }
  void await_suspend(std::coroutine_handle<> h) const {
    // A throw from await_suspend resumes the coroutine, so the second awaiter gets this error at
    // its co_await.
    if (_state->waiter) throw std::logic_error("future awaited twice");
    _state->waiter = h;
  }
  decltype(auto) await_resume() const { return get(); }

  struct promise_base {
    Completer<T> completer;
    std::suspend_never initial_suspend() noexcept { return {}; }
    // Without a final suspension the frame frees itself when the body ends, so nobody has to
    // destroy the handle. The result lives on in the FutureState.
    std::suspend_never final_suspend() noexcept { return {}; }
    void unhandled_exception() { completer.completeError(std::current_exception()); }
    Future get_return_object() { return completer.future(); }
  };
  // C++ forbids a promise with both return_value and return_void, hence two types chosen by T.
  struct promise_value : promise_base {
    template <class V>
    void return_value(V&& v) { this->completer.complete(std::forward<V>(v)); }
  };
  struct promise_void : promise_base {
    void return_void() { this->completer.complete(); }
  };
  using promise_type = std::conditional_t<std::is_void_v<T>, promise_void, promise_value>;

 private:
  template <class F>
  static decltype(auto) invoke(F& f, const Future& self) {
    if constexpr (std::is_void_v<T>) return f();
    else return f(static_cast<const T&>(*self._state->value));
  }
  template <class>
  friend class Future;
  std::shared_ptr<detail::FutureState<T>> _state;
};

// Completes when all complete (in order); the first error wins.
template <class T>
Future<std::vector<T>> waitAll(std::vector<Future<T>> fs);

inline Future<void> waitAll(std::vector<Future<void>> fs) {
  Completer<void> c;
  // With no futures no callback would ever count down to 0, so the result completes here.
  if (fs.empty()) {
    c.complete();
    return c.future();
  }
  // The counters are shared by the callbacks, which run after this function has returned.
  auto left = std::make_shared<size_t>(fs.size());
  auto failed = std::make_shared<bool>(false);
  for (auto& f : fs) {
    f.onComplete([f, c, left, failed] {
      // First means first to fail in time, not in list position. Later results are ignored, as
      // completing `c` twice would throw.
      if (*failed) return;
      if (f.hasError()) {
        *failed = true;
        c.completeError(f.exception());
        return;
      }
      // Three successes count 3 to 2, 1, 0, and the last one completes the result.
      if (--*left == 0) c.complete();
    });
  }
  return c.future();
}

}  // namespace engine
