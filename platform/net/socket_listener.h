#pragma once
// Server listeners for the world server and the local fakes: TCP lines (one
// message a line), WebSocket (one message a text frame; binary frames read
// as UTF-8 with replacement) and WebSocket over TLS with a given or a fresh
// self-signed certificate. A line or frame over 8 MiB, or a line that is not
// UTF-8, closes its connection. Everything runs on the executor thread: the
// executor polls the listener and its connections.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/net/tls_identity.h"

namespace engine {

class ServerConnection {
 public:
  using MessageHandler = std::function<void(std::string_view text)>;
  using ClosedHandler = std::function<void()>;
  virtual ~ServerConnection() = default;
  // One message: a line (a line feed is added) or a text frame. Dropped once
  // the connection is closed.
  virtual void sendText(std::string_view text) = 0;
  // Sends what is queued, then closes; `onClosed` is not called for it.
  virtual void close() = 0;
  virtual bool isOpen() const = 0;
  virtual void onMessage(MessageHandler handler) = 0;
  // The peer or the network ended it, or it broke a limit; after the
  // connection already reads as closed.
  virtual void onClosed(ClosedHandler handler) = 0;
  // "address:port" of the peer.
  virtual std::string remoteAddress() const = 0;
};

// Given each new connection before any of its messages is read; sets the
// handlers (or closes it). `target` is the WebSocket request's path and
// query ("/sim?world=world-1"), "" for a TCP line connection.
using ConnectionAcceptor = std::function<void(std::shared_ptr<ServerConnection> connection, const std::string& target)>;

struct ListenOptions {
  std::string address = "127.0.0.1";
  int port = 0;  // 0: any free port
};

class SocketListener {
 public:
  virtual ~SocketListener() = default;
  // The bound port (the chosen one when 0 was asked).
  virtual int port() const = 0;
  // Stops accepting and closes every connection (no `onClosed`).
  virtual void close() = 0;
  // While stalled nothing is accepted, read or written (a hung server).
  virtual void stall(bool on) = 0;
  // SHA-256 of the certificate's DER as 64 lower-case hex digits; "" without TLS.
  virtual std::string certificateSha256() const = 0;
};

// Each fails with SocketError when the address cannot be bound.
std::unique_ptr<SocketListener> listenTcpLines(ListenOptions options, ConnectionAcceptor acceptor);
std::unique_ptr<SocketListener> listenWebSocket(ListenOptions options, ConnectionAcceptor acceptor);
// Without an identity a self-signed one for the bound address is made.
std::unique_ptr<SocketListener> listenTlsWebSocket(ListenOptions options, std::optional<TlsIdentity> identity,
                                                   ConnectionAcceptor acceptor);

}  // namespace engine
