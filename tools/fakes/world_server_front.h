#pragma once
// The account fake in front of a world server: it lists that server's worlds
// in one cluster whose public URL is the fake's own origin, and forwards
// "/sim?world=<id>" on its own port to the server's WebSocket port. A client
// that selects the cluster then reaches the worlds through the fake (the
// origin route) as well as directly, so it can rejoin a restarted world
// server while its failed direct route rests.
#include <boost/json/array.hpp>
#include <optional>
#include <string>
#include <vector>

#include "loopback_server.h"

namespace fakes {

struct WorldServerAddress {
  std::string host;
  int tcpPort = 0, wsPort = 0, tlsPort = 0;
};

// "HOST:TCP:WS" or "HOST:TCP:WS:TLS"; nothing for anything else.
std::optional<WorldServerAddress> parseWorldServer(const std::string& text);

// The one cluster, behind `origin` (the fake's own), holding `worldCount` worlds.
boost::json::array worldServerClusters(const std::string& origin, size_t worldCount);

// Each of `ids` is "<id>" or "<id>=<capacity>" (70 when not given); a world
// has a direct endpoint when the server has a TLS port and `pin` is given.
// `status`: the server's world-status.json text; its players and capacity
// win over the list's (none or unreadable: 0 players).
boost::json::array worldServerWorlds(const WorldServerAddress& at, const std::vector<std::string>& ids,
                                     const std::string& pin, const std::string& status = {});

// Where the fake forwards a request: "/sim?world=<id>" to the server's
// WebSocket port, nothing else.
std::optional<ForwardTarget> worldServerForward(const WorldServerAddress& at, const ServedRequest& request);

}  // namespace fakes
