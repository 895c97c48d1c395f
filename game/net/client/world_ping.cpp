/*
 * Times a TCP connect to the endpoint up to twice, one after the other, and keeps the smaller
 * result; a try that throws or measures nothing ends the loop.
 */
#include "net/client/world_ping.h"

#include <algorithm>

#include "platform/net/tcp_connect_timer.h"

namespace vorthune {

engine::Future<std::optional<int64_t>> probeWorldPing(DirectSimEndpoint endpoint, engine::Duration timeout,
                                                      WorldPingConnect connect) {
  if (!connect) connect = engine::timeTcpConnect;
  const std::string host = endpoint.host;
  // The range is checked before narrowing to int, so an oversized value cannot wrap into a valid
  // port.
  const int port = endpoint.port >= 1 && endpoint.port <= 65535 ? int(endpoint.port) : 0;
  std::optional<int64_t> best;
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::optional<engine::Duration> elapsed;
    try {
      auto tried = connect(host, port, timeout);
      elapsed = co_await tried;
    } catch (...) {
      elapsed.reset();  // a probe never fails: it just measured nothing
    }
    if (!elapsed) break;
    // Division drops the remainder: 12999 gives 12.
    const int64_t ms = elapsed->count() / 1000;
    best = best ? std::min(*best, ms) : ms;
  }
  co_return best;
}

}  // namespace vorthune
