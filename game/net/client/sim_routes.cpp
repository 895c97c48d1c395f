/*
 * Decides how to reach a world and hands back one connected transport. From the host it builds the
 * origin URLs and tries them in order; with a direct endpoint as well, it races the two attempts
 * and, if both connect in time, measures each with heartbeats and keeps the better. Transports
 * that fail or lose are disconnected here. A memory of failures keeps a failed direct endpoint
 * from being tried again at once, and a remembered certificate mismatch forbids falling back to an
 * unencrypted origin.
 */
#include "net/client/sim_routes.h"

#include <algorithm>
#include <cctype>
#include <deque>

#include "core/codec/wire_text.h"
#include "core/error_text.h"
#include "net/client/relay_transports.h"
#include "net/public_origin.h"
#include "platform/net/http_client.h"

namespace vorthune {
namespace {

std::string normalHost(std::string_view host) {
  std::string h(codec::trimWhiteSpace(host));
  std::transform(h.begin(), h.end(), h.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return h;
}

// Brackets a bare IPv6 literal so that a port can follow: ::1 becomes [::1], and a host already
// bracketed stays as it is.
std::string urlHost(const std::string& host) {
  return host.find(':') != std::string::npos && host.front() != '[' ? "[" + host + "]" : host;
}

engine::Future<void> delay(engine::Duration d) {
  engine::Completer<void> done;
  engine::Executor::current().addTimer(d, [done] { done.complete(); });
  return done.future();
}

// Lets a transport finish its close before the last holder lets it go.
void disconnectAndRelease(const std::shared_ptr<RelayTransport>& transport) {
  if (!transport) return;
  auto closing = transport->disconnect();
  // The empty callback is here for its capture, which holds the transport until the close is over.
  closing.onComplete([transport] {});
}

std::string wholeMs(const std::optional<engine::Duration>& d) {
  return d ? std::to_string(d->count() / 1000) : "null";
}

// The origin route: candidates in order, the first that connects.
engine::Future<std::optional<RouteResult>> tryCandidates(std::vector<std::string> candidates,
                                                         std::shared_ptr<std::vector<std::string>> errors,
                                                         std::shared_ptr<SimRouteTransports> transports) {
  // The coroutine owns its candidates and shares the error list and the factory, because a race
  // can end and its caller return while this loop still runs.
  for (const std::string& url : candidates) {
    std::shared_ptr<RelayTransport> transport = transports->origin(url);
    std::exception_ptr failure;
    try {
      co_await transport->connect(url, kOriginConnectTimeout);
    } catch (...) {
      failure = std::current_exception();
    }
    if (!failure) co_return RouteResult{url, transport};
    errors->push_back(errorText(failure));
    co_await transport->disconnect();
  }
  co_return std::nullopt;
}

}  // namespace

// ---- host policy

bool isLoopbackHost(std::string_view host) {
  const std::string h = normalHost(host);
  return h == "127.0.0.1" || h == "localhost" || h == "::1";
}

bool isPrivateLanHost(std::string_view host) { return engine::isPrivateOrLoopbackIpLiteral(normalHost(host)); }

bool isDevelopmentHost(std::string_view host) { return isLoopbackHost(host) || isPrivateLanHost(host); }

// ---- sim host and candidates

std::vector<std::string> simConnectCandidatesForHost(std::string_view host, const std::string& worldId, int64_t tcpPort,
                                                     int64_t wsPort) {
  const std::string h = parseSimHost(host);
  // A configured public origin wins over the host, both ports and the development rule. It is also
  // the one case in which the URL names the world.
  if (auto origin = configuredPublicGameOrigin()) {
    WebAddress a;
    a.scheme = origin->scheme == "https" ? "wss" : "ws";
    a.host = origin->host;
    a.port = origin->port;
    a.path = "/sim";
    a.query = {{"world", worldId}};
    return {a.toString()};
  }
  // A loopback or private host gets plain TCP first, then plain WebSocket. Other hosts get a
  // single encrypted URL and no plain fallback.
  if (isDevelopmentHost(h)) {
    return {"tcp://" + urlHost(h) + ":" + std::to_string(tcpPort), "ws://" + urlHost(h) + ":" + std::to_string(wsPort)};
  }
  return {"wss://" + urlHost(h) + ":" + std::to_string(wsPort)};
}

// ---- direct route memory

DirectRouteMemory::DirectRouteMemory(Clock clock) : _clock(std::move(clock)) {}

engine::Duration DirectRouteMemory::now() const { return _clock ? _clock() : engine::Executor::current().now(); }

// An expired rest is erased on the way, so the map keeps no entry for an endpoint that is about to
// be tried again. The comparison is strict: at the exact end of the rest the route is open.
bool DirectRouteMemory::shouldTry(const DirectSimEndpoint& endpoint) {
  auto it = _retryAfter.find(endpoint.key());
  if (it == _retryAfter.end()) return true;
  if (now() < it->second) return false;
  _retryAfter.erase(it);
  return true;
}

void DirectRouteMemory::recordSuccess(const DirectSimEndpoint& endpoint) {
  _retryAfter.erase(endpoint.key());
  _pinFailedUntil.erase(endpoint.key());
}

// Kept apart from ordinary failures because it does more: a failure only rests the direct route,
// while a mismatch also bars a plain origin.
void DirectRouteMemory::recordPinMismatch(const DirectSimEndpoint& endpoint) {
  _pinFailedUntil[endpoint.key()] = now() + kDirectRouteRest;
}

bool DirectRouteMemory::pinFailed(const DirectSimEndpoint& endpoint) const {
  auto it = _pinFailedUntil.find(endpoint.key());
  return it != _pinFailedUntil.end() && now() < it->second;
}

void DirectRouteMemory::recordFailure(const DirectSimEndpoint& endpoint) {
  _retryAfter[endpoint.key()] = now() + kDirectRouteRest;
}

DirectRouteMemory& DirectRouteMemory::shared() {
  static DirectRouteMemory memory;
  return memory;
}

namespace {
class NetworkRouteTransports final : public SimRouteTransports {
 public:
  std::shared_ptr<RelayTransport> origin(const std::string& url) override {
    if (url.rfind("ws://", 0) == 0 || url.rfind("wss://", 0) == 0) return std::make_shared<WsRelayTransport>();
    return std::make_shared<TcpRelayTransport>();
  }
  std::shared_ptr<RelayTransport> direct(const std::string&, const std::string& pin) override {
    return std::make_shared<WsRelayTransport>(
        [pin](const std::string& url) { return connectPinnedWebSocketChannel(url, pin); });
  }
};
}  // namespace

std::shared_ptr<SimRouteTransports> SimRouteTransports::network() {
  static const auto network = std::make_shared<NetworkRouteTransports>();
  return network;
}

// ---- probe and choice

std::optional<engine::Duration> RouteProbeResult::mean() const {
  if (roundTrips.empty()) return std::nullopt;
  int64_t sum = 0;
  for (const auto& d : roundTrips) sum += d.count();
  return engine::Duration(sum / int64_t(roundTrips.size()));
}

// Measures a connected transport by sending heartbeats `gap` apart and timing what comes back. The
// content of a reply is not read: each message is matched with the oldest heartbeat still waiting,
// so sends at 0 and 100 ms with messages at 40 and 150 ms give trips of 40 and 50 ms. The message
// handler is taken over meanwhile and cleared at the end, so the probe must run before a session
// sets its own.
engine::Future<RouteProbeResult> probeRoute(std::shared_ptr<RelayTransport> transport, int64_t samples,
                                            engine::Duration gap, engine::Duration replyTimeout, RouteClock now) {
  if (!now) now = [] { return engine::Executor::current().now(); };
  struct Probe {
    std::deque<engine::Duration> sent;
    std::vector<engine::Duration> trips;
    engine::Completer<void> complete;
  };
  auto probe = std::make_shared<Probe>();
  transport->onMessage([probe, now, samples](const boost::json::object&) {
    if (probe->sent.empty()) return;
    probe->trips.push_back(now() - probe->sent.front());
    probe->sent.pop_front();
    if (int64_t(probe->trips.size()) >= samples && !probe->complete.isCompleted()) probe->complete.complete();
  });
  for (int64_t i = 0; i < samples; ++i) {
    if (i > 0) co_await delay(gap);
    probe->sent.push_back(now());
    transport->send({{"t", "sim_intent"}, {"intent", {{"type", "heartbeat"}}}});
  }
  // The reply time-out runs from the last send. The last reply and the timer complete the same
  // completer, and after a time-out the result holds the trips that did arrive.
  if (int64_t(probe->trips.size()) < samples) {
    auto wait = probe->complete;
    auto timer = engine::Executor::current().addTimer(replyTimeout, [wait] {
      if (!wait.isCompleted()) wait.complete();
    });
    co_await probe->complete.future();
    timer.cancel();
  }
  transport->onMessage(nullptr);
  co_return RouteProbeResult{samples, probe->trips};
}

// Answers count before speed: a direct route with no reply loses, an origin with none loses to one
// that replied, then fewer losses win, and only equal losses compare the means. Direct is favoured
// by 5 ms: against an origin of 40 ms, 45 ms still wins and 46 ms does not.
bool preferDirectRoute(const RouteProbeResult& origin, const RouteProbeResult& direct) {
  const auto directMean = direct.mean();
  const auto originMean = origin.mean();
  if (!directMean) return false;
  if (!originMean) return true;
  if (direct.lost() > origin.lost()) return false;
  if (origin.lost() > direct.lost()) return true;
  return *directMean <= *originMean + engine::milliseconds(5);
}

// ---- routes

engine::Future<std::optional<RouteResult>> tryDirectSimRoute(DirectSimEndpoint endpoint, DirectRouteMemory& memory,
                                                             std::string worldId, engine::Duration timeout,
                                                             std::shared_ptr<SimRouteTransports> transports) {
  // `memory` is a reference used again after the wait, so it must outlive the attempt, even one
  // whose race is already over.
  if (!memory.shouldTry(endpoint)) co_return std::nullopt;
  const std::string url = endpoint.uri(worldId);
  std::shared_ptr<RelayTransport> transport = transports->direct(url, endpoint.certSha256);
  std::exception_ptr failure;
  try {
    co_await transport->connect(url, timeout);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) {
    memory.recordSuccess(endpoint);
    co_return RouteResult{url, transport};
  }
  transportLog("direct world route " + url + " failed, using origin: " + errorText(failure));
  memory.recordFailure(endpoint);
  // Recorded after the failure, so the mismatch does not lapse first: while the direct route rests
  // because of it, the bar on plain routes still holds.
  if (errorText(failure).find(engine::kPinMismatch) != std::string::npos) memory.recordPinMismatch(endpoint);
  co_await transport->disconnect();
  co_return std::nullopt;
}

engine::Future<std::pair<std::optional<RouteResult>, std::optional<RouteResult>>> raceSimRoutes(RouteAttempt direct,
                                                                                                RouteAttempt origin) {
  using Pair = std::pair<std::optional<RouteResult>, std::optional<RouteResult>>;
  // The callbacks keep this state alive after the function returns. Slot 0 is direct and slot 1 is
  // origin; a failed attempt sets `done` and leaves its result empty.
  struct Race {
    std::optional<RouteResult> results[2];
    bool done[2] = {false, false};
    bool ended = false;
    engine::Timer grace;
    engine::Completer<Pair> finished;
    void end() {
      if (ended) return;
      ended = true;
      grace.cancel();
      finished.complete(Pair{results[0], results[1]});
    }
  };
  auto race = std::make_shared<Race>();
  auto follow = [race](RouteAttempt attempt, int side) {
    attempt.onComplete([race, attempt, side] {
      std::optional<RouteResult> result;
      if (!attempt.hasError()) result = attempt.get();
      // The race was settled without this attempt, so a transport that connected after all has no
      // owner and is closed here.
      if (race->ended) {
        if (result) disconnectAndRelease(result->transport);
        return;
      }
      race->done[side] = true;
      race->results[side] = std::move(result);
      if (race->done[0] && race->done[1]) return race->end();
      // The first success starts the grace period. A first failure does not, so the other side
      // keeps its whole connect time.
      if ((race->results[0] || race->results[1]) && !race->grace.isActive()) {
        // Weak, because the race owns the timer and the timer owns this callback; a strong pointer
        // would close a cycle.
        std::weak_ptr<Race> weak = race;
        race->grace = engine::Executor::current().addTimer(kRouteRaceGrace, [weak] {
          if (auto r = weak.lock()) r->end();
        });
      }
    });
  };
  follow(direct, 0);
  follow(origin, 1);
  return race->finished.future();
}

engine::Future<RouteResult> connectSimTransport(std::string host, std::optional<DirectSimEndpoint> direct,
                                                std::string worldId, int64_t tcpPort, int64_t wsPort,
                                                std::shared_ptr<SimRouteTransports> transports,
                                                DirectRouteMemory* memory) {
  const std::vector<std::string> candidates = simConnectCandidatesForHost(host, worldId, tcpPort, wsPort);
  auto errors = std::make_shared<std::vector<std::string>>();
  if (!direct) {
    auto found = co_await tryCandidates(candidates, errors, transports);
    if (found) co_return *found;
  } else {
    DirectRouteMemory& routes = memory ? *memory : DirectRouteMemory::shared();
    auto directAttempt = tryDirectSimRoute(*direct, routes, worldId, kDirectConnectTimeout, transports);
    auto originAttempt = tryCandidates(candidates, errors, transports);
    auto raced = co_await raceSimRoutes(directAttempt, originAttempt);
    auto& [directRoute, originRoute] = raced;
    if (directRoute && originRoute) {
      // Both probes are started before either is awaited, so they overlap and measure under the
      // same network conditions.
      auto directProbing = probeRoute(directRoute->transport);
      auto originProbing = probeRoute(originRoute->transport);
      const RouteProbeResult directProbe = co_await directProbing;
      const RouteProbeResult originProbe = co_await originProbing;
      const bool useDirect = preferDirectRoute(originProbe, directProbe);
      transportLog("world route: direct " + wholeMs(directProbe.mean()) + " ms (" + std::to_string(directProbe.lost()) +
                   " lost), origin " + wholeMs(originProbe.mean()) + " ms (" + std::to_string(originProbe.lost()) +
                   " lost) -> " + (useDirect ? "direct" : "origin"));
      RouteResult chosen = useDirect ? *directRoute : *originRoute;
      std::shared_ptr<RelayTransport> other = useDirect ? originRoute->transport : directRoute->transport;
      co_await other->disconnect();
      co_return chosen;
    }
    // Only direct is left: origin failed or overran the grace period, so there is nothing to
    // compare and no probe is sent.
    if (directRoute) co_return *directRoute;
    // `pinFailed` also holds when this call skipped the direct attempt because an earlier mismatch
    // is still remembered. An origin reached over wss is let through.
    if (originRoute && routes.pinFailed(*direct) && originRoute->connectedUri.rfind("wss://", 0) != 0) {
      // Whoever showed the wrong certificate may stand behind the plain
      // route too: the token and the play would go in the clear to it.
      co_await originRoute->transport->disconnect();
      throw TransportStateError(
          "The world's server did not show the certificate its listing names; not entering over an unencrypted "
          "route");
    }
    if (originRoute) co_return *originRoute;
  }
  std::string list;
  for (size_t i = 0; i < candidates.size(); ++i) list += (i ? ", " : "") + candidates[i];
  // Reached when no route connected. The text names all origin candidates but carries only the
  // last error; the direct route's error went to the log.
  throw TransportStateError("Could not connect to sim at " + parseSimHost(host) + " (" + list +
                            "): " + (errors->empty() ? std::string("null") : errors->back()));
}

}  // namespace vorthune
