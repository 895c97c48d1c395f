#pragma once
// A small one-shot asynchronous result for the catalogue loaders. The
// simulation library may not use the engine's futures, yet the loaders must
// share one in-flight load between callers that arrive while it runs. An
// `Async<T>` is a shared handle on a pending, finished or failed result; it is
// awaitable from coroutines returning `Async<U>`, and callbacks registered with
// `then` run in registration order when it ends. Everything runs on one thread.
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

namespace vorthune {

template <class T = void>
class Async;

namespace async_detail {

template <class T>
using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

template <class T>
struct State {
  bool done = false;
  std::exception_ptr error;
  std::optional<Stored<T>> value;
  std::vector<std::function<void()>> callbacks;

  void finish() {
    done = true;
    // Callbacks may register further callbacks on other states; take ours first.
    auto cbs = std::move(callbacks);
    callbacks.clear();
    for (auto& cb : cbs) cb();
  }
};

template <class T>
struct PromiseBase {
  std::shared_ptr<State<T>> state = std::make_shared<State<T>>();
  std::suspend_never initial_suspend() noexcept { return {}; }
  std::suspend_never final_suspend() noexcept { return {}; }
  void unhandled_exception() {
    state->error = std::current_exception();
    state->finish();
  }
};

template <class T>
struct Promise : PromiseBase<T> {
  Async<T> get_return_object();
  template <class V>
  void return_value(V&& v) {
    this->state->value.emplace(std::forward<V>(v));
    this->state->finish();
  }
};

template <>
struct Promise<void> : PromiseBase<void> {
  Async<void> get_return_object();
  void return_void() {
    state->value.emplace();
    state->finish();
  }
};

}  // namespace async_detail

// Completes an `Async<T>` from outside a coroutine (asset sources, tests).
template <class T = void>
class AsyncCompleter;

template <class T>
class Async {
 public:
  using promise_type = async_detail::Promise<T>;

  Async() = default;  // an empty handle: valid() is false

  static Async ready()
    requires std::is_void_v<T>
  {
    Async a(std::make_shared<async_detail::State<T>>());
    a._s->value.emplace();
    a._s->done = true;
    return a;
  }
  template <class V>
  static Async ready(V&& v)
    requires(!std::is_void_v<T>)
  {
    Async a(std::make_shared<async_detail::State<T>>());
    a._s->value.emplace(std::forward<V>(v));
    a._s->done = true;
    return a;
  }
  static Async failure(std::exception_ptr e) {
    Async a(std::make_shared<async_detail::State<T>>());
    a._s->error = std::move(e);
    a._s->done = true;
    return a;
  }

  bool valid() const { return _s != nullptr; }
  bool isDone() const { return _s && _s->done; }
  bool failed() const { return isDone() && _s->error != nullptr; }
  std::exception_ptr error() const { return _s ? _s->error : nullptr; }
  bool sameAs(const Async& o) const { return _s == o._s; }

  // Rethrows the failure; the value of a finished result otherwise.
  decltype(auto) get() const {
    if (!isDone()) throw std::logic_error("Async result read before it finished");
    if (_s->error) std::rethrow_exception(_s->error);
    if constexpr (!std::is_void_v<T>) return static_cast<const T&>(*_s->value);
  }

  // Runs `cb` when the result ends (at once when it already has).
  void then(std::function<void()> cb) const {
    if (_s->done) {
      cb();
    } else {
      _s->callbacks.push_back(std::move(cb));
    }
  }

  bool await_ready() const noexcept { return isDone(); }
  void await_suspend(std::coroutine_handle<> h) const {
    _s->callbacks.push_back([h] { h.resume(); });
  }
  auto await_resume() const {
    if (_s->error) std::rethrow_exception(_s->error);
    if constexpr (!std::is_void_v<T>) return T(*_s->value);
  }

 private:
  template <class>
  friend struct async_detail::Promise;
  template <class>
  friend class AsyncCompleter;
  explicit Async(std::shared_ptr<async_detail::State<T>> s) : _s(std::move(s)) {}
  std::shared_ptr<async_detail::State<T>> _s;
};

template <class T>
Async<T> async_detail::Promise<T>::get_return_object() {
  return Async<T>(this->state);
}
inline Async<void> async_detail::Promise<void>::get_return_object() { return Async<void>(this->state); }

template <class T>
class AsyncCompleter {
 public:
  AsyncCompleter() : _s(std::make_shared<async_detail::State<T>>()) {}
  Async<T> result() const { return Async<T>(_s); }
  bool isDone() const { return _s->done; }

  void complete()
    requires std::is_void_v<T>
  {
    if (_s->done) return;
    _s->value.emplace();
    _s->finish();
  }
  template <class V>
  void complete(V&& v)
    requires(!std::is_void_v<T>)
  {
    if (_s->done) return;
    _s->value.emplace(std::forward<V>(v));
    _s->finish();
  }
  void fail(std::exception_ptr e) {
    if (_s->done) return;
    _s->error = std::move(e);
    _s->finish();
  }

 private:
  std::shared_ptr<async_detail::State<T>> _s;
};

// Awaits every result in order and collects their values; the first failure
// (in list order) fails the whole.
template <class T>
Async<std::vector<T>> awaitAll(std::vector<Async<T>> items) {
  std::vector<T> out;
  out.reserve(items.size());
  std::exception_ptr first;
  for (auto& a : items) {
    try {
      out.push_back(co_await a);
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
  co_return out;
}

}  // namespace vorthune
