#pragma once
// What starting co-op play hands the simulation session: who plays, with
// which token, and the connector that opens the transport to the co-op world
// (in process for the host, a tunnel through the relay room for a guest).
#include <functional>
#include <memory>
#include <string>

#include "net/client/relay_client.h"

namespace vorthune {

enum class CoopRole { host, guest };

// Given the session's host text (unused) and the connect time limit.
using CoopConnector = std::function<engine::Future<RelayConnection>(const std::string& host, engine::Duration timeout)>;

struct CoopLogin {
  std::string name, token, characterId, shardId;
  std::shared_ptr<CoopConnector> connector;
};

}  // namespace vorthune
