/*
 * Carries a login, co-op start or ping from the entry pages to the simulation and co-op sessions,
 * and keeps a login waiting while its world is full. A request is converted by simLoginOf and
 * handed to the session; a full world answers with LoginQueuedException, whose status seeds a
 * LoginQueueWaiter that retries until it gets in or is cancelled. QueueingWorldEntryNet can wrap
 * another entry to produce such answers locally. wireSimSessionToClient attaches the display
 * listener, the world directory and the route opener to a session.
 */
#include "components/ui/character_select/world_entry_net.h"

#include "platform/store/preferences.h"

#include "net/client/sim_routes.h"
#include "net/client/world_ping.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "components/game/progress_display.h"
#include "components/game/weather_view.h"
#include "components/ui/build_version_dialogs.h"
#include "components/ui/character_select/online_entry_pages.h"
#include "components/ui/character_select/world_entry_services.h"
#include "sim/quests/quest_import.h"
#include "net/account/account_session.h"
#include "net/client/coop_session.h"
#include "save/save_repository.h"
#include "sim/day_night_cycle.h"

namespace vorthune {

SimLogin simLoginOf(const WorldLoginRequest& login) {
  SimLogin l;
  // An empty id stays unset in the login instead of being sent as an empty string; the token below
  // is treated alike, while name and shard pass through as they are.
  if (!login.characterId.empty()) l.characterId = login.characterId;
  l.name = login.name;
  l.shardId = login.shardId;
  if (!login.token.empty()) l.token = login.token;
  l.connector = login.connector;
  l.endpoint = login.endpoint;
  l.startingLandId = login.startingLandId;
  return l;
}

// Resolved on each call and not stored, so a process-wide session installed later is picked up; a
// session given to the constructor takes precedence.
SimSession& SimSessionWorldEntryNet::_sim() const { return _session ? *_session : simSession(); }
CoopSession& SimSessionWorldEntryNet::_coopSession() const { return _coop ? *_coop : coopSession(); }

engine::Future<void> SimSessionWorldEntryNet::connect(const WorldLoginRequest& login) {
  return _sim().connect(simLoginOf(login));
}
engine::Future<void> SimSessionWorldEntryNet::leaveLoginQueue(const WorldLoginRequest& login) {
  return _sim().leaveLoginQueue(simLoginOf(login));
}
engine::Future<void> SimSessionWorldEntryNet::setSimHost(std::string host) {
  return _sim().setSimHost(std::move(host));
}
engine::Future<void> SimSessionWorldEntryNet::disconnect() { return _sim().disconnect(); }

std::optional<std::string> SimSessionWorldEntryNet::lastError() const {
  // Both conditions are needed: an ended session below the attempt limit still reports its own
  // message, as does one that has not ended.
  const SimSession& s = _sim();
  // The reconnect gave up: what happened, not the last transport's words.
  if (s.ended() && s.reconnectAttempt >= SimSession::kReconnectAttemptLimit) return std::string(kReconnectGaveUpText);
  return s.message;
}

// The room is open already (the social card opened it before the game view
// closed); the start plays the save in it.
engine::Future<CoopLogin> SimSessionWorldEntryNet::startCoop(std::shared_ptr<CharacterSave> save, CoopRole role) {
  // A missing save comes back as a failed future, so callers handle it on the same path as any
  // other failed start.
  if (!save) {
    return engine::Future<CoopLogin>::error(
        std::make_exception_ptr(std::logic_error("No character to play in the co-op world")));
  }
  return role == CoopRole::host ? _coopSession().startHost(*save) : _coopSession().startGuest(*save);
}

engine::Future<void> SimSessionWorldEntryNet::leaveCoop() { return _coopSession().leave(); }

// The welcome carries the world's day and night origin; a fresh entry resets it.
void SimSessionWorldEntryNet::setDayNightEpoch(int64_t originMs) { DayNightCycle::setOriginMs(originMs); }

engine::Future<std::optional<int64_t>> SimSessionWorldEntryNet::probeWorldPing(const DirectSimEndpoint& endpoint,
                                                                               engine::Duration timeout) {
  return ::vorthune::probeWorldPing(endpoint, timeout);
}

// Built on first use without explicit sessions, so its calls go to the process-wide ones.
WorldEntryNet& processWorldEntryNet() {
  static SimSessionWorldEntryNet net;
  return net;
}

engine::Future<CoopWorldContent> RepositoryCoopClient::loadContent() {
  engine::Completer<CoopWorldContent> done;
  auto loading = loadCoopWorldContent();
  // The callback runs for success and failure alike, and must check failed() before get() to pass
  // the error on.
  loading.then([loading, done] {
    if (loading.failed()) done.completeError(loading.error());
    else done.complete(loading.get());
  });
  return done.future();
}

engine::Future<void> RepositoryCoopClient::writeSave(const CharacterSave& save) { return _saves.upsertSave(save); }

// A host that dies finds its world, ground and all, next time.
std::string RepositoryCoopClient::worldFile(const CharacterSave& host) {
  // The path is derived from the character's id, so the same id must be kept for a host to find
  // its world again.
  return coopWorldFileIn((engine::Preferences::defaultFolder() / "coop-worlds").string(), host.id);
}

namespace {

// A welcome's difficulty and rain reach the HUD and the weather.
class WelcomeWorldDisplay final : public SimSessionListener {
 public:
  void worldWelcomed(const SimWelcomeWorld& world) override {
    WorldDifficultyDisplay::instance().setWorld(world.worldRates.difficulty(), world.worldRates.regenRate());
    WeatherView::instance().useRaining(world.rainingLands);
  }
};

// The signed-in account's worlds, ranked by how near their release is.
class EntryWorldDirectory final : public SimWorldDirectory {
 public:
  explicit EntryWorldDirectory(WorldEntryServices& entry) : _entry(entry) {}
  engine::Future<std::vector<WorldSummary>> listWorlds() override { return _entry.accountSession().listWorlds(); }
  int releaseRank(const WorldSummary& w) override {
    const auto match = worldReleaseMatchOf(w.appBuild, w.appVersion);
    // Only a definite older or newer match ranks 1; any other result, not just an equal release,
    // ranks 0.
    return match == WorldReleaseMatch::older || match == WorldReleaseMatch::newer ? 1 : 0;
  }

 private:
  WorldEntryServices& _entry;
};

}  // namespace

void wireSimSessionToClient(SimSession& session, WorldEntryServices& entry) {
  // Static because the session goes on calling the listener after this function returns; every
  // session wired here shares it.
  static WelcomeWorldDisplay display;
  session.listen(display);
  // The directory keeps a reference to entry, so entry must outlive the session's use of it.
  session.ports().worlds = std::make_shared<EntryWorldDirectory>(entry);
  // The world's origin route (the selected cluster's "/sim?world=", else
  // the development host's TCP and WebSocket ports), raced against its
  // direct route when the world list gives one.
  session.ports().openRoute = [](const SimRouteRequest& r) {
    return connectSimTransport(r.host, r.direct, r.worldId, r.tcpPort, r.wsPort);
  };
}

// _next is initialised from the already raised _places, which relies on _places being declared
// first in the class. A depth below 1 becomes 1.
QueueingWorldEntryNet::QueueingWorldEntryNet(WorldEntryNet& base, int64_t places)
    : _base(base), _places(std::max<int64_t>(places, 1)), _next(_places) {}

engine::Future<void> QueueingWorldEntryNet::connect(const WorldLoginRequest& login) {
  // With 3 places, successive connects report 3 of 12, 2 of 11 and 1 of 10; the fourth finds _next
  // at 0, resets it to 3 and goes to the base.
  if (_next > 0) {
    LoginQueueStatus status;
    status.queuePosition = _next;
    status.queueLength = _next + 9;
    status.retryAfterMs = 3000;
    --_next;
    return engine::Future<void>::error(std::make_exception_ptr(LoginQueuedException(status)));
  }
  _next = _places;
  return _base.connect(login);
}

engine::Future<void> QueueingWorldEntryNet::leaveLoginQueue(const WorldLoginRequest& login) {
  _next = _places;
  return _base.leaveLoginQueue(login);
}

std::optional<int64_t> fakeWorldQueueFromEnvironment() {
  const char* env = std::getenv("VORTHUNE_FAKE_WORLD_QUEUE");
  if (!env || !*env) return std::nullopt;
  char* end = nullptr;
  const long long places = std::strtoll(env, &end, 10);
  // The whole text must be a number: "12" gives 12, while "12a", "0" and "101" give none. strtoll
  // saturates on overflow, so huge values fail the range check too.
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

// Only signals; run() does the withdrawal once it wakes. The guard makes repeated calls harmless,
// as a completer may complete only once.
void LoginQueueWaiter::cancel() {
  if (!_cancel.isCompleted()) _cancel.complete();
}

// Each round publishes the current place, waits, then retries. A retry failing with anything but
// LoginQueuedException ends the run with that error, without calling _leave. The waiter must stay
// alive until the returned future completes, because the coroutine uses its members.
engine::Future<bool> LoginQueueWaiter::run() {
  for (;;) {
    ++_attempts;
    _retrying = false;
    notifyListeners();
    // Whichever comes first: the delay the world asked for, or the cancel.
    engine::Completer<void> woke;
    auto cancelledFuture = _cancel.future();
    // The server's delay is held between one second and one minute: 0 waits 1000 ms, 3000 stays,
    // 120000 waits 60000. This keeps a bad value from causing a busy loop or an endless wait.
    auto waited = _delay(engine::milliseconds(std::clamp<int64_t>(_status.retryAfterMs, 1000, 60000)));
    // Delay and cancel both complete the same completer, so whichever comes second must find it
    // done and do nothing.
    waited.onComplete([woke] {
      if (!woke.isCompleted()) woke.complete();
    });
    cancelledFuture.onComplete([woke] {
      if (!woke.isCompleted()) woke.complete();
    });
    auto woken = woke.future();
    co_await woken;
    // Checked before retrying, so a cancel during the wait sends no further login.
    if (cancelled()) break;
    _retrying = true;
    notifyListeners();
    bool queuedAgain = false;
    try {
      auto retried = _retry();
      co_await retried;
    } catch (const LoginQueuedException& e) {
      // The new status supplies both the place shown and the next delay. The flag carries the
      // outcome out of the handler, where co_await is not allowed.
      _status = e.status;
      queuedAgain = true;
    }
    if (queuedAgain) continue;
    // The login may succeed after the player cancelled during the retry; it is then still
    // withdrawn and reported as false.
    if (cancelled()) break;
    co_return true;
  }
  // Reached only through a cancel. The result waits for the withdrawal, so false means _leave has
  // finished; if _leave fails, run() fails with its error.
  auto left = _leave();
  co_await left;
  co_return false;
}

}  // namespace vorthune
