/*
 * Supplies the networking side of world entry as a struct of replaceable functions: one set that
 * refuses connections, and a wrapper that simulates a login queue in front of another set.
 * LoginQueueWaiter is the counterpart to such a queue. It waits as long as the last status asked,
 * retries the login, and repeats until the login succeeds, fails for another reason or is
 * cancelled.
 */
#include "components/ui/entry/world_entry_net.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace vorthune {

// Connecting and starting co-op fail through the returned future rather than by a throw at the
// call, so callers meet the error when they await. Leaving and disconnecting complete at once, so
// cleanup code needs no special case.
WorldEntryNet unavailableWorldEntryNet() {
  WorldEntryNet n;
  n.connect = [](const WorldLoginRequest&) {
    return engine::Future<void>::error(
        std::make_exception_ptr(std::runtime_error("Online worlds cannot be reached from this build yet.")));
  };
  n.leaveLoginQueue = [](const WorldLoginRequest&) { return engine::Future<void>::value(); };
  n.setSimHost = [](std::string) { return engine::Future<void>::value(); };
  n.disconnect = [] { return engine::Future<void>::value(); };
  n.lastError = [] { return std::optional<std::string>(); };
  n.startCoop = [](std::shared_ptr<CharacterSave>, CoopRole) {
    return engine::Future<CoopLogin>::error(
        std::make_exception_ptr(std::runtime_error("Co-op worlds cannot be started from this build yet.")));
  };
  n.leaveCoop = [] { return engine::Future<void>::value(); };
  n.setDayNightEpoch = [](int64_t) {};
  return n;
}

// With places = 2, the first connect is refused at position 2 of 11, the second at 1 of 10, and
// the third reaches the base connect. The counter is shared by both functions, and leaving the
// queue sets it back to 2.
WorldEntryNet queueingWorldEntryNet(WorldEntryNet base, int64_t places) {
  places = std::max<int64_t>(places, 1);
  // The place the next connect answers; 0 once the login got through.
  auto next = std::make_shared<int64_t>(places);
  WorldEntryNet n = std::move(base);
  // The capture copies the base function before n.connect is replaced; calling n.connect from
  // inside would recurse.
  n.connect = [next, places, connect = n.connect](const WorldLoginRequest& login) {
    if (*next > 0) {
      LoginQueueStatus status;
      status.queuePosition = *next;
      status.queueLength = *next + 9;
      status.retryAfterMs = 3000;
      --*next;
      return engine::Future<void>::error(std::make_exception_ptr(LoginQueuedException(status)));
    }
    *next = places;
    return connect(login);
  };
  n.leaveLoginQueue = [next, places, leave = n.leaveLoginQueue](const WorldLoginRequest& login) {
    *next = places;
    return leave(login);
  };
  return n;
}

std::optional<int64_t> fakeWorldQueueFromEnvironment() {
  const char* env = std::getenv("VORTHUNE_FAKE_WORLD_QUEUE");
  if (!env || !*env) return std::nullopt;
  char* end = nullptr;
  const long long places = std::strtoll(env, &end, 10);
  // The whole text must be a number from 1 to 100: "12" is taken, "12x" stops at the x and is
  // refused, and an overflowing number is clamped by strtoll far above 100.
  if (*end != '\0' || places < 1 || places > 100) return std::nullopt;
  return int64_t(places);
}

engine::Future<void> worldEntryDelay(engine::Duration d) {
  engine::Completer<void> done;
  engine::Executor::current().addTimer(d, [done] {
    if (!done.isCompleted()) done.complete();
  });
  return done.future();
}

LoginQueueWaiter::LoginQueueWaiter(std::function<engine::Future<void>()> retry, LoginQueueStatus initial,
                                   std::function<engine::Future<void>()> leave, Delay delay)
    : _retry(std::move(retry)),
      _leave(std::move(leave)),
      _delay(delay ? std::move(delay) : Delay(worldEntryDelay)),
      _status(initial) {}

void LoginQueueWaiter::cancel() {
  if (!_cancel.isCompleted()) _cancel.complete();
}

engine::Future<bool> LoginQueueWaiter::run() {
  for (;;) {
    ++_attempts;
    _retrying = false;
    notifyListeners();
    // Whichever comes first: the delay the world asked for, or the cancel.
    engine::Completer<void> woke;
    auto cancelledFuture = _cancel.future();
    // The requested delay is kept between one second and one minute: 250 ms becomes 1000, and
    // 90000 becomes 60000.
    auto waited = _delay(engine::milliseconds(std::clamp<int64_t>(_status.retryAfterMs, 1000, 60000)));
    waited.onComplete([woke] {
      if (!woke.isCompleted()) woke.complete();
    });
    cancelledFuture.onComplete([woke] {
      if (!woke.isCompleted()) woke.complete();
    });
    auto woken = woke.future();
    co_await woken;
    if (cancelled()) break;
    _retrying = true;
    notifyListeners();
    bool queuedAgain = false;
    try {
      auto retried = _retry();
      co_await retried;
    } catch (const LoginQueuedException& e) {
      _status = e.status;
      queuedAgain = true;
    }
    if (queuedAgain) continue;
    // A cancel that arrives while the retry is running wins even if that login succeeded: the
    // place is given up through _leave and the result is false.
    if (cancelled()) break;
    co_return true;
  }
  auto left = _leave();
  co_await left;
  co_return false;
}

}  // namespace vorthune
