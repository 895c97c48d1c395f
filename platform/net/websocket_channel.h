#pragma once
// A WebSocket client channel over a socket from a socket factory: the
// opening handshake on the socket's host and path, then text frames out and
// text or binary frames in. No subprotocol, no extra headers, no pings.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/net/stream_socket.h"

namespace engine {

class WebSocketChannel {
 public:
  // One incoming frame; `binary` for a binary frame (its bytes unchecked).
  using FrameHandler = std::function<void(std::string data, bool binary)>;
  using EndHandler = StreamSocket::EndHandler;
  struct Impl;

  explicit WebSocketChannel(std::shared_ptr<Impl> impl);
  ~WebSocketChannel();
  WebSocketChannel(const WebSocketChannel&) = delete;
  WebSocketChannel& operator=(const WebSocketChannel&) = delete;

  // Completes when the handshake is done; fails with the socket's or the
  // upgrade's error.
  Future<void> ready() const;
  // The incoming stream: every frame, then one end. Replaces an earlier
  // subscription; `cancel` stops delivery.
  void listen(FrameHandler onFrame, EndHandler onEnd);
  void cancel();
  // One text frame; fails with SocketError when the channel is not open.
  void sendText(std::string text);
  // The closing handshake; completes when it is done or the socket is gone.
  Future<void> close();

  std::shared_ptr<Impl> _impl;
};

// Opens a channel on the socket the task brings; `host` is the Host header,
// `target` the path and query.
std::shared_ptr<WebSocketChannel> openWebSocketChannel(ConnectionTask socket, std::string host, std::string target);

}  // namespace engine
