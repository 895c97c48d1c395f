/*
 * Starts the clock before connectTcp and reads it in the completion handler, where a failed
 * connect becomes an empty result.
 */
#include "platform/net/tcp_connect_timer.h"

#include <chrono>

#include "platform/net/stream_socket.h"

namespace engine {

Future<std::optional<Duration>> timeTcpConnect(std::string host, int port, Duration timeout) {
  const auto start = std::chrono::steady_clock::now();
  auto task = connectTcp(std::move(host), port, timeout);
  Completer<std::optional<Duration>> done;
  auto socket = task.socket;
  socket.onComplete([socket, done, start] {
    if (socket.hasError()) return done.complete(std::nullopt);
    // Read before the close, so the time spent closing is not counted.
    const auto elapsed = std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now() - start);
    (void)socket.get()->close();
    done.complete(elapsed);
  });
  return done.future();
}

}  // namespace engine
