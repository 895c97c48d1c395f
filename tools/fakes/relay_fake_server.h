#pragma once
// The relay fake behind real sockets: a TCP line listener and a WebSocket
// listener on the executor thread (the account fake also hands it the
// connections of its own "/relay"). Each message is read as a JSON object
// and given to RelayFakeCore; what it answers is written back, after
// `delayMs` when that test flag is set, in the order it was answered.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/socket_listener.h"
#include "platform/runtime/executor.h"
#include "relay_fake.h"

namespace fakes {

struct RelayFakeOptions {
  std::string address = "127.0.0.1";
  int tcpPort = 8765;  // 0: any free port
  int wsPort = 8767;   // 0: any free port; -1: no WebSocket listener
  bool dropFrames = false;
  std::optional<std::string> refuseText;
  int64_t delayMs = 0;
};

class RelayFakeServer {
 public:
  // Fails with engine::SocketError when a port cannot be bound.
  RelayFakeServer(RelayFakeOptions options, std::function<bool(const std::string& token)> tokenValid);
  ~RelayFakeServer();
  RelayFakeServer(const RelayFakeServer&) = delete;
  RelayFakeServer& operator=(const RelayFakeServer&) = delete;

  int tcpPort() const { return _tcp ? _tcp->port() : 0; }
  int wsPort() const { return _ws ? _ws->port() : 0; }
  RelayFakeCore& core() { return _core; }
  // A connection accepted elsewhere joins the relay as if it had come in on
  // one of its own listeners.
  void adopt(std::shared_ptr<engine::ServerConnection> connection);

 private:
  void _received(RelayFakeCore::ConnId from, std::string_view text);
  void _deliver(std::vector<RelayFakeCore::Send> sends);
  void _send(const RelayFakeCore::Send& send);

  RelayFakeCore _core;
  std::map<RelayFakeCore::ConnId, std::shared_ptr<engine::ServerConnection>> _open;
  std::vector<engine::Timer> _delayed;
  std::unique_ptr<engine::SocketListener> _tcp, _ws;
};

// The program's flags: --tcp-port N, --ws-port N (0: any free port), --drop,
// --refuse TEXT, --delay MS, and with `acceptToken` --token T (repeatable:
// only those tokens; none: any non-empty token). Prefixed with "relay-" when
// the account fake takes them among its own. Returns the index past the flag
// it read, or 0 when argv[i] is not one of them; throws
// std::invalid_argument for a flag with a bad value.
int readRelayFlag(int argc, char** argv, int i, const std::string& prefix, RelayFakeOptions& options,
                  std::vector<std::string>* acceptToken = nullptr);

}  // namespace fakes
