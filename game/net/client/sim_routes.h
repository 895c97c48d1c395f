#pragma once
// How the client reaches a world server: which hosts may be spoken to in
// clear, the candidates of the origin route ("/sim" on the public origin, or
// TCP then WebSocket on a development host without one), the direct route
// to the world's own TLS endpoint with its pinned digest, the race between
// the two, the ping probe that picks the better, and the memory of direct
// routes that failed.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "net/account/account_records.h"
#include "net/client/relay_transport.h"
#include "platform/runtime/future.h"

namespace vorthune {

// ---- host policy (every host is trimmed and lower-cased first)

// Exactly "127.0.0.1", "localhost" or "::1".
bool isLoopbackHost(std::string_view host);
// A private or link-local IP literal; a name is never private, whatever
// digits it starts with (it could resolve anywhere).
bool isPrivateLanHost(std::string_view host);
// Loopback or private LAN: the hosts spoken to in clear.
bool isDevelopmentHost(std::string_view host);

// ---- sim host and candidates

// The bare host of a sim host setting: blank gives "127.0.0.1", a URL its
// host, "host:port" loses the port; anything else is returned unchanged.
std::string parseSimHost(std::string_view text);

inline constexpr int64_t kDefaultSimTcpPort = 8770;
inline constexpr int64_t kDefaultSimWsPort = 8771;

// The origin route's URLs in the order they are tried: "/sim?world=" on the
// public origin in use; without one, "tcp" then "ws" on a development host,
// else "wss" on the host.
std::vector<std::string> simConnectCandidatesForHost(std::string_view host, const std::string& worldId, int64_t tcpPort,
                                                     int64_t wsPort);

// ---- routes

using RouteResult = RelayConnection;

// Remembers direct routes that failed, for 30 minutes, on its own clock.
class DirectRouteMemory {
 public:
  using Clock = std::function<engine::Duration()>;
  // The executor's clock by default.
  explicit DirectRouteMemory(Clock clock = {});
  bool shouldTry(const DirectSimEndpoint& endpoint);
  void recordSuccess(const DirectSimEndpoint& endpoint);
  void recordFailure(const DirectSimEndpoint& endpoint);
  // The endpoint showed a certificate other than its listed pin: as long as
  // its failure rests, no unencrypted route stands in for it.
  void recordPinMismatch(const DirectSimEndpoint& endpoint);
  bool pinFailed(const DirectSimEndpoint& endpoint) const;
  // The one the sessions share, made on first use.
  static DirectRouteMemory& shared();

 private:
  engine::Duration now() const;
  Clock _clock;
  std::map<std::string, engine::Duration> _retryAfter;
  std::map<std::string, engine::Duration> _pinFailedUntil;
};

inline constexpr engine::Duration kDirectRouteRest = engine::milliseconds(30 * 60 * 1000);
inline constexpr engine::Duration kRouteRaceGrace = engine::milliseconds(1200);
inline constexpr engine::Duration kOriginConnectTimeout = engine::milliseconds(8000);
inline constexpr engine::Duration kDirectConnectTimeout = engine::milliseconds(3000);

// The routes' transport seam: what they make their transports with, the
// network's in the program and scripted ones in a test.
class SimRouteTransports {
 public:
  virtual ~SimRouteTransports() = default;
  // A WebSocket transport for "ws" and "wss", a TCP line one otherwise.
  virtual std::shared_ptr<RelayTransport> origin(const std::string& url) = 0;
  // A WebSocket transport that takes only the pinned certificate.
  virtual std::shared_ptr<RelayTransport> direct(const std::string& url, const std::string& pin) = 0;
  // The network's, one for the process.
  static std::shared_ptr<SimRouteTransports> network();
};

struct RouteProbeResult {
  int64_t samples = 0;
  std::vector<engine::Duration> roundTrips;
  // None without a reply; else the truncated mean in microseconds.
  std::optional<engine::Duration> mean() const;
  int64_t lost() const { return samples - int64_t(roundTrips.size()); }
};

using RouteClock = std::function<engine::Duration()>;

// Sends `samples` heartbeat intents `gap` apart and times every reply (of
// any kind) against the oldest unanswered ping; waits `replyTimeout` after
// the last. Takes the transport's onMessage for the time and clears it.
engine::Future<RouteProbeResult> probeRoute(std::shared_ptr<RelayTransport> transport, int64_t samples = 8,
                                            engine::Duration gap = engine::milliseconds(100),
                                            engine::Duration replyTimeout = engine::milliseconds(1500),
                                            RouteClock now = {});

// Direct wins unless it lost more pings or is more than 5 ms slower.
bool preferDirectRoute(const RouteProbeResult& origin, const RouteProbeResult& direct);

// The direct route, or none (remembered as failed, logged, never an error).
engine::Future<std::optional<RouteResult>> tryDirectSimRoute(
    DirectSimEndpoint endpoint, DirectRouteMemory& memory, std::string worldId, engine::Duration timeout,
    std::shared_ptr<SimRouteTransports> transports = SimRouteTransports::network());

using RouteAttempt = engine::Future<std::optional<RouteResult>>;
// Waits for both attempts, or 1200 ms after the first result; what comes
// later is disconnected.
engine::Future<std::pair<std::optional<RouteResult>, std::optional<RouteResult>>> raceSimRoutes(RouteAttempt direct,
                                                                                                RouteAttempt origin);

// The world's transport, connected: the origin candidates, raced against
// the direct route when the world has one; both up, the probe decides and
// the other is disconnected. Fails with "Could not connect to sim at ...".
engine::Future<RouteResult> connectSimTransport(
    std::string host, std::optional<DirectSimEndpoint> direct, std::string worldId,
    int64_t tcpPort = kDefaultSimTcpPort, int64_t wsPort = kDefaultSimWsPort,
    std::shared_ptr<SimRouteTransports> transports = SimRouteTransports::network(),
    DirectRouteMemory* memory = nullptr);

}  // namespace vorthune
