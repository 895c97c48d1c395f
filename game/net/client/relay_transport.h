#pragma once
// The one contract through which a session sees a connection that carries
// JSON objects, one object per message, both ways: to a world, to the relay
// or to the presence service. The WebSocket and TCP line transports, the
// in-process transport and the co-op tunnel all implement it; the session
// that owns a connected transport sets both handlers and calls `disconnect`
// when it lets it go.
#include <boost/json/object.hpp>
#include <functional>
#include <memory>
#include <string>

#include "platform/runtime/executor.h"
#include "platform/runtime/future.h"

namespace vorthune {

class RelayTransport {
 public:
  using MessageHandler = std::function<void(const boost::json::object& message)>;
  using ClosedHandler = std::function<void()>;

  virtual ~RelayTransport() = default;

  // Closes whatever was held (without `onClosed`), then opens the connection;
  // completes when it is ready, fails with the connection's error.
  virtual engine::Future<void> connect(const std::string& url, engine::Duration timeout) = 0;
  // True while an open socket or channel is held.
  virtual bool isConnected() const = 0;
  // Called once for every complete incoming message.
  virtual void onMessage(MessageHandler handler) = 0;
  // Called when the peer or the network ends the connection, after the
  // transport already reads as closed; never for `disconnect`.
  virtual void onClosed(ClosedHandler handler) = 0;
  // Queues one message and never waits; dropped when not connected.
  virtual void send(const boost::json::object& message) = 0;
  // Closes at the owner's request, within about 2 s; never calls `onClosed`.
  virtual engine::Future<void> disconnect() = 0;
};

// An opened route: the URI reached and the transport, now the caller's.
struct RelayConnection {
  std::string connectedUri;
  std::shared_ptr<RelayTransport> transport;
};

}  // namespace vorthune
