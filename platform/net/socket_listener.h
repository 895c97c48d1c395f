#pragma once
// Server listeners for the world server and the local fakes: TCP lines (one
// message a line), WebSocket (one message a text frame; binary frames read
// as UTF-8 with replacement) and WebSocket over TLS with a given or a fresh
// self-signed certificate. A line or frame over 8 MiB, or a line that is not
// UTF-8, closes its connection. Everything runs on the executor thread: the
// executor polls the listener and its connections.
//
// Listeners given a `ConnectionBudget` share its limits: connections in all
// and per address, a short message and a deadline for a peer the server has
// not admitted yet (`ServerConnection::admit`), and a cap on what one
// connection may leave queued. When the process runs out of descriptors the
// accept loop pauses and retries instead of spinning.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/line_splitter.h"
#include "platform/net/message_pieces.h"
#include "platform/net/tls_identity.h"
#include "platform/runtime/executor.h"

namespace engine {

class ServerConnection {
 public:
  using MessageHandler = std::function<void(std::string_view text)>;
  using ClosedHandler = std::function<void()>;
  virtual ~ServerConnection() = default;
  // One message: a line (a line feed is added) or a text frame. Dropped once
  // the connection is closed.
  virtual void sendText(std::string_view text) = 0;
  // One message given in pieces; a compressing WebSocket deflates a shared
  // piece once for every connection that sends it.
  virtual void sendPieces(std::span<const MessagePiece> pieces) { sendText(joinPieces(pieces)); }
  // Sends what is queued, then closes; `onClosed` is not called for it.
  virtual void close() = 0;
  virtual bool isOpen() const = 0;
  virtual void onMessage(MessageHandler handler) = 0;
  // The peer or the network ended it, or it broke a limit; after the
  // connection already reads as closed.
  virtual void onClosed(ClosedHandler handler) = 0;
  // "address:port" of the peer.
  virtual std::string remoteAddress() const = 0;
  // The peer is who it says (its hello was accepted): the budget's limits
  // for a stranger no longer hold, its limits for a player do (messages up
  // to 8 MiB without a budget).
  virtual void admit() = 0;
};

struct ConnectionLimits {
  // Open connections across every listener of the budget, and from one
  // address; 0: no cap. At the cap in all the listeners stop accepting (the
  // peers wait in the kernel's backlog) until one closes; one over the cap
  // of its address is closed at once.
  size_t maxConnections = 0;
  size_t maxPerAddress = 0;
  // Until `admit`: the longest message read, and the time from accept
  // (a WebSocket upgrade included) after which the connection is closed.
  size_t strangerMessageBytes = kMaxLineBytes;
  Duration strangerDeadline = Duration::zero();
  // Until `admit`: how many messages are read; the next closes it (0: any).
  size_t strangerMessages = 0;
  // After `admit`: the longest message read (a longer one closes the
  // connection), and how long a TCP line or a WebSocket message may stay
  // unfinished before the connection is closed (zero: as long as it likes).
  size_t playerMessageBytes = kMaxLineBytes;
  Duration unfinishedLineDeadline = Duration::zero();
  // Bytes one connection may have queued beyond what its socket took; a
  // peer that reads slower than that is dropped. 0: no cap.
  size_t maxQueuedBytes = 0;
  // Why a connection was refused or dropped, or accepting paused (already
  // thinned out: a flood of refusals gives a line now and then).
  std::function<void(const std::string& line)> log;
};

// What the listeners of one server share: the limits and the count of what
// is open. Held by each listener and by every connection it counts.
class ConnectionBudget {
 public:
  explicit ConnectionBudget(ConnectionLimits limits, std::function<int64_t()> nowMs = nullptr);
  const ConnectionLimits& limits() const { return _limits; }
  // A place for a connection from `address`, given back when the returned
  // token goes; none when a cap is reached (logged).
  std::shared_ptr<void> take(const std::string& address);
  size_t open() const { return _open; }
  bool full() const { return _limits.maxConnections && _open >= _limits.maxConnections; }
  // Runs `wake` once when a place frees up.
  void whenRoom(std::function<void()> wake) { _waiting.push_back(std::move(wake)); }
  // Logs `line` unless a line of the same `kind` went out within the last
  // 10 s; the lines held back are counted in the next one.
  void logThinned(const std::string& kind, const std::string& line);

 private:
  struct Thinned {
    int64_t lastMs = -1;
    int64_t heldBack = 0;
  };
  ConnectionLimits _limits;
  std::function<int64_t()> _nowMs;
  size_t _open = 0;
  std::map<std::string, size_t> _perAddress;
  std::map<std::string, Thinned> _thinned;
  std::vector<std::function<void()>> _waiting;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// Given each new connection before any of its messages is read; sets the
// handlers (or closes it). `target` is the WebSocket request's path and
// query ("/sim?world=world-1"), "" for a TCP line connection.
using ConnectionAcceptor = std::function<void(std::shared_ptr<ServerConnection> connection, const std::string& target)>;

struct ListenOptions {
  std::string address = "127.0.0.1";
  int port = 0;  // 0: any free port
  std::shared_ptr<ConnectionBudget> budget;  // none: no limits but the 8 MiB message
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
