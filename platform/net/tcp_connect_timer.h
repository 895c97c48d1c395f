#pragma once
// The time a plain TCP connect takes: the world list's ping. Nothing is sent
// and no TLS is spoken; the socket is closed as soon as it connects. The
// socket runs on the main loop, polled by the executor while it is open.
#include <optional>
#include <string>

#include "platform/runtime/future.h"

namespace engine {

// The elapsed time from the start of the lookup to the connected socket, on
// the steady clock; none when the host does not resolve, refuses, or does
// not answer within `timeout`. Never fails.
Future<std::optional<Duration>> timeTcpConnect(std::string host, int port, Duration timeout);

}  // namespace engine
