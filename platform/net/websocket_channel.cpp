/*
 * Turns a connected stream into a WebSocket: when the connect task completes, the stream is moved
 * out of its StreamSocket into a pipe, plain or TLS, and the upgrade handshake runs on it. The
 * state lives in Impl, which callbacks hold weakly, so dropping the channel ends the work. Reading
 * starts once the handshake is done and a listener is set, in either order.
 */
#include "platform/net/websocket_channel.h"

#include "platform/net/detail/socket_pipes.h"

namespace engine {

using netdetail::PlainStream;
using netdetail::TlsStream;
using netdetail::WsPipe;
namespace websocket = netdetail::websocket;
namespace beast = netdetail::beast;

struct WebSocketChannel::Impl : std::enable_shared_from_this<WebSocketChannel::Impl> {
  std::function<void()> cancelSocket;
  // Keeps the io loop polling after the StreamSocket that brought it is released.
  std::shared_ptr<netdetail::SocketLoop> loop;  // the socket's, once it is there
  std::shared_ptr<WsPipe<websocket::stream<PlainStream>>> plain;
  std::shared_ptr<WsPipe<websocket::stream<TlsStream>>> tls;
  Completer<void> opened;
  bool closed = false;
  bool listening = false;
  FrameHandler onFrame;
  EndHandler onEnd;

  // Covers a channel dropped without close, whose pipe may still have work pending.
  ~Impl() {
    if (plain) plain->abort();
    if (tls) tls->abort();
  }

  bool isOpen() const { return plain ? plain->isOpen() : tls ? tls->isOpen() : false; }

  // Does nothing once opened is settled, so the first outcome stands and several paths may report
  // a failure.
  void failOpen(const std::string& why) {
    if (!opened.isCompleted()) opened.completeError(std::make_exception_ptr(SocketError(why)));
  }

  template <class Pipe>
  void handshake(const std::shared_ptr<Pipe>& pipe, const std::string& host, const std::string& target) {
    std::weak_ptr<Impl> weak = shared_from_this();
    // The handler holds the pipe strongly, so the stream outlives the running handshake, but the
    // channel weakly, so it can be dropped meanwhile.
    pipe->ws.async_handshake(host, target, [weak, pipe](beast::error_code e) {
      auto self = weak.lock();
      if (!self || self->closed) return pipe->abort();
      if (e) {
        pipe->abort();
        return self->failOpen("WebSocket upgrade: " + e.message());
      }
      // Completed before startListening, which returns early while opened is unsettled.
      self->opened.complete();
      if (self->listening) self->startListening();
    });
  }

  template <class Pipe>
  void listenOn(Pipe& pipe) {
    std::weak_ptr<Impl> weak = shared_from_this();
    // Impl owns the pipe and the pipe owns these callbacks; a strong pointer here would be a
    // cycle.
    pipe.onFrame = [weak](std::string data, bool binary) {
      auto self = weak.lock();
      if (self && self->listening && self->onFrame) self->onFrame(std::move(data), binary);
    };
    pipe.onEnd = [weak](std::optional<std::string> error) {
      auto self = weak.lock();
      if (!self || !self->listening) return;
      self->listening = false;
      // Moved to a local with listening already off, so the end is delivered once and the handler
      // is free to change the subscription.
      auto end = std::move(self->onEnd);
      self->onFrame = nullptr;
      if (end) end(std::move(error));
    };
    pipe.startReading();
  }

  // Called by both listen and the finished handshake; the call that comes too early returns, and
  // the later one starts reading.
  void startListening() {
    if (!opened.isCompleted() || closed) return;
    if (plain) listenOn(*plain);
    if (tls) listenOn(*tls);
  }
};

WebSocketChannel::WebSocketChannel(std::shared_ptr<Impl> impl) : _impl(std::move(impl)) {}

WebSocketChannel::~WebSocketChannel() {
  _impl->closed = true;
  _impl->onFrame = nullptr;
  _impl->onEnd = nullptr;
  if (_impl->cancelSocket) _impl->cancelSocket();
}

Future<void> WebSocketChannel::ready() const { return _impl->opened.future(); }

void WebSocketChannel::listen(FrameHandler onFrame, EndHandler onEnd) {
  _impl->onFrame = std::move(onFrame);
  _impl->onEnd = std::move(onEnd);
  _impl->listening = true;
  _impl->startListening();
}

// Stops delivery only: the connection stays open and sendText still works.
void WebSocketChannel::cancel() {
  _impl->listening = false;
  _impl->onFrame = nullptr;
  _impl->onEnd = nullptr;
}

void WebSocketChannel::sendText(std::string text) {
  if (_impl->closed) throw SocketError("WebSocket closed");
  if (_impl->plain) return _impl->plain->send(std::move(text));
  if (_impl->tls) return _impl->tls->send(std::move(text));
  throw SocketError("WebSocket not open");
}

Future<void> WebSocketChannel::close() {
  auto& impl = *_impl;
  // Remembered before the flag is set, so a second close does not cancel the connect again.
  const bool wasClosed = impl.closed;
  impl.closed = true;
  impl.listening = false;
  impl.onFrame = nullptr;
  impl.onEnd = nullptr;
  if (!wasClosed && impl.cancelSocket) impl.cancelSocket();
  impl.failOpen("WebSocket closed before it opened");
  // A channel whose handshake is still running is dropped at once.
  if (impl.plain) {
    // Only a successful upgrade gets the closing handshake. An upgrade still running was failed by
    // failOpen just above, so hasError is true and the pipe is aborted.
    if (!impl.opened.future().hasError() && impl.opened.isCompleted()) return impl.plain->close();
    impl.plain->abort();
  }
  if (impl.tls) {
    if (!impl.opened.future().hasError() && impl.opened.isCompleted()) return impl.tls->close();
    impl.tls->abort();
  }
  return Future<void>::value();
}

std::shared_ptr<WebSocketChannel> openWebSocketChannel(ConnectionTask task, std::string host, std::string target) {
  auto impl = std::make_shared<WebSocketChannel::Impl>();
  impl->cancelSocket = task.cancel;
  std::weak_ptr<WebSocketChannel::Impl> weak = impl;
  auto socketFuture = task.socket;
  // Held weakly, so a channel dropped before the socket arrives is not kept alive by the connect.
  socketFuture.onComplete([weak, socketFuture, host = std::move(host), target = std::move(target)] {
    auto self = weak.lock();
    if (!self) return;
    // The connect has ended, so nothing is left to cancel.
    self->cancelSocket = nullptr;
    if (socketFuture.hasError()) {
      try {
        std::rethrow_exception(socketFuture.exception());
      } catch (const std::exception& e) {
        return self->failOpen(e.what());
      }
    }
    if (self->closed) return;
    const auto& socket = socketFuture.get();
    // The channel takes the connected stream over; the socket object keeps
    // nothing but the loop, which moves here too.
    auto& sock = *socket->_impl;
    self->loop = sock.loop;
    // The pipe's real type tells whether the connect used TLS, and with it which WebSocket stream
    // to build.
    if (auto* p = dynamic_cast<netdetail::BytePipe<PlainStream>*>(sock.pipe.get())) {
      self->plain = std::make_shared<WsPipe<websocket::stream<PlainStream>>>(std::move(p->stream));
      self->handshake(self->plain, host, target);
    } else if (auto* t = dynamic_cast<netdetail::BytePipe<TlsStream>*>(sock.pipe.get())) {
      // The TLS context is handed on together with the stream that was made from it.
      self->tls = std::make_shared<WsPipe<websocket::stream<TlsStream>>>(std::move(t->stream), t->ssl);
      self->handshake(self->tls, host, target);
    } else {
      return self->failOpen("WebSocket without a socket");
    }
    // Its stream is gone: closing the socket object does nothing now.
    sock.pipe->ended = true;
    sock.pipe->taken = true;
  });
  return std::make_shared<WebSocketChannel>(impl);
}

}  // namespace engine
