#pragma once
// The two network transports behind `RelayTransport`: WebSocket (one text
// frame a message) and TCP lines (one JSON line a message), with the socket
// utilities both use: the socket factories for the WebSocket handshake, one
// with ordinary TLS and one that takes only a pinned certificate digest, the
// line reader, and the close that never takes much more than 2 s.
#include <boost/json/object.hpp>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "net/client/relay_transport.h"
#include "net/web_address.h"
#include "platform/net/stream_socket.h"
#include "platform/net/websocket_channel.h"

namespace vorthune {

using engine::certificateSha256;
using engine::enableTcpNoDelay;

// A wait that ran out; carries how long it waited.
struct TransportTimeout : std::runtime_error {
  TransportTimeout(const std::string& what, engine::Duration t) : std::runtime_error(what), timeout(t) {}
  engine::Duration timeout;
};

// A connect that a `disconnect` or a later `connect` overtook.
struct TransportStateError : std::logic_error {
  using std::logic_error::logic_error;
};

// Where the transports' diagnostic lines go (the debug console: stderr by
// default). Tests replace it; none restores the default.
void setTransportLog(std::function<void(const std::string& line)> sink);
void transportLog(const std::string& line);

// The URL's explicit port, else 443 for "https" and "wss", else 80.
int connectionPortFor(const WebAddress& url);

using SocketFactory = std::function<engine::ConnectionTask(const WebAddress& url, std::optional<std::string> proxyHost,
                                                           std::optional<int> proxyPort)>;

// Ordinary TLS (the system's roots, the host checked) for a secure scheme,
// plain TCP otherwise, or plain TCP to the proxy when both proxy values are
// given. TCP_NODELAY is set on the socket once it connects.
engine::ConnectionTask noDelayConnectionFactory(const WebAddress& url, std::optional<std::string> proxyHost = {},
                                                std::optional<int> proxyPort = {});
// TLS that trusts no root and takes the one certificate whose SHA-256 is the
// pin (either case); any proxy is ignored.
SocketFactory pinnedNoDelayConnectionFactory(std::string pin);

// A channel to a "ws" or "wss" URL through the factory's socket. A URL that
// does not parse gives a channel that fails to open.
std::shared_ptr<engine::WebSocketChannel> connectWebSocketChannel(const std::string& url,
                                                                  const SocketFactory& factory = noDelayConnectionFactory);
std::shared_ptr<engine::WebSocketChannel> connectPinnedWebSocketChannel(const std::string& url, const std::string& pin);

// Runs `close`; waits for its future at most 2 s. Never fails.
engine::Future<void> closeRelaySocket(const std::function<engine::Future<void>()>& close);

// The socket's bytes as strict UTF-8 lines (LF, CR LF or a lone CR; trimmed;
// blank ones skipped). At the end an unterminated last line comes first, then
// `onEnd` with none; a line over 8 MiB or bad UTF-8 closes the socket and
// ends with the error.
void utf8Lines(engine::StreamSocket& socket, std::function<void(std::string_view line)> onLine,
               engine::StreamSocket::EndHandler onEnd);

// A message from a WebSocket frame: a binary frame is read as UTF-8 with
// replacement; the text must be one JSON object. None with `why` otherwise.
std::optional<boost::json::object> relayFrameMessage(std::string data, bool binary, std::string* why = nullptr);
// A message from a TCP line: one JSON object, else none.
std::optional<boost::json::object> relayLineMessage(std::string_view line);

class WsRelayTransport final : public RelayTransport {
 public:
  using ChannelOpener = std::function<std::shared_ptr<engine::WebSocketChannel>(const std::string& url)>;
  // `connectWebSocketChannel` by default.
  explicit WsRelayTransport(ChannelOpener opener = {});
  ~WsRelayTransport() override;

  engine::Future<void> connect(const std::string& url, engine::Duration timeout) override;
  bool isConnected() const override { return _channel != nullptr; }
  void onMessage(MessageHandler handler) override { _onMessage = std::move(handler); }
  void onClosed(ClosedHandler handler) override { _onClosed = std::move(handler); }
  void send(const boost::json::object& message) override;
  engine::Future<void> disconnect() override;

 private:
  void _handleFrame(std::string data, bool binary);
  void _handleClosed();
  ChannelOpener _opener;
  std::shared_ptr<engine::WebSocketChannel> _channel;
  bool _subscribed = false;
  MessageHandler _onMessage;
  ClosedHandler _onClosed;
  std::shared_ptr<char> _alive = std::make_shared<char>();
};

class TcpRelayTransport final : public RelayTransport {
 public:
  TcpRelayTransport() = default;
  ~TcpRelayTransport() override;

  engine::Future<void> connect(const std::string& url, engine::Duration timeout) override;
  bool isConnected() const override { return _socket != nullptr; }
  void onMessage(MessageHandler handler) override { _onMessage = std::move(handler); }
  void onClosed(ClosedHandler handler) override { _onClosed = std::move(handler); }
  void send(const boost::json::object& message) override;
  engine::Future<void> disconnect() override;

 private:
  void _handleClosed();
  std::shared_ptr<engine::StreamSocket> _socket;
  uint64_t _generation = 0;
  MessageHandler _onMessage;
  ClosedHandler _onClosed;
  std::shared_ptr<char> _alive = std::make_shared<char>();
};

}  // namespace vorthune
