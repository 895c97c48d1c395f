#pragma once
// The ping the world list shows for a world: the time a plain TCP connect to
// the world's own endpoint takes, the better of two tries one after the other.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "net/account/account_records.h"
#include "platform/runtime/future.h"

namespace vorthune {

// One connect's elapsed time, or none; the platform's by default.
using WorldPingConnect =
    std::function<engine::Future<std::optional<engine::Duration>>(std::string host, int port, engine::Duration timeout)>;

// Whole milliseconds, or none when the first try failed; a failed second try
// keeps the first value. Never fails.
engine::Future<std::optional<int64_t>> probeWorldPing(DirectSimEndpoint endpoint,
                                                      engine::Duration timeout = engine::milliseconds(2000),
                                                      WorldPingConnect connect = {});

}  // namespace vorthune
