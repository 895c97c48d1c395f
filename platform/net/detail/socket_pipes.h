#pragma once
// Internals of the socket sources in platform/net (never included elsewhere):
// the io_context the executor polls, and the read loops and write queues of
// byte streams and WebSocket streams, shared by clients and listeners.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/net/line_splitter.h"
#include "platform/net/stream_socket.h"
#include "platform/net/websocket_compression.h"
#include "platform/runtime/future.h"

namespace engine::netdetail {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using PlainStream = beast::tcp_stream;
using TlsStream = beast::ssl_stream<beast::tcp_stream>;

// A coarser poll would add its interval to every round trip.
inline constexpr Duration kSocketPoll = milliseconds(1);
// A close that the peer does not answer is cut off after this.
inline constexpr Duration kCloseLimit = milliseconds(2000);

// An io_context the current executor polls for as long as someone holds it.
// Sockets on it must be held by their handlers or by the holders, never by
// the loop, so that dropping the last holder ends everything on it.
class SocketLoop {
 public:
  static std::shared_ptr<SocketLoop> start();
  ~SocketLoop();
  asio::io_context& io() { return _io; }
  // Stops polling (a stalled server) or resumes it.
  void pause(bool on) { _paused = on; }

 private:
  SocketLoop() = default;
  asio::io_context _io;
  Timer _poll;
  bool _paused = false;
};

// Shuts the lowest layer at once; errors are of no interest any more.
inline void shutSocket(beast::tcp_stream& s) {
  beast::error_code ignored;
  s.socket().shutdown(tcp::socket::shutdown_both, ignored);
  s.socket().close(ignored);
}
inline void shutSocket(TlsStream& s) { shutSocket(beast::get_lowest_layer(s)); }

inline bool isCleanEnd(const beast::error_code& e) {
  return e == asio::error::eof || e == asio::ssl::error::stream_truncated || e == websocket::error::closed;
}

// The part of a byte stream both ends share: one read loop, one write in
// flight and the rest queued, and a close that first sends what is queued.
struct BytePipeBase {
  StreamSocket::DataHandler onData;
  StreamSocket::EndHandler onEnd;
  std::deque<std::string> outbox;
  bool writing = false;
  bool ended = false;
  bool taken = false;  // a WebSocket channel took the stream over
  std::optional<Completer<void>> closing;
  std::shared_ptr<asio::ssl::context> ssl;  // the TLS context a stream was made with
  // A server's cap on what waits in `outbox` (0: none). Past it the socket is
  // shut at once and `onOverflow` runs; the read and write then fail on
  // their own and end the pipe as usual, outside the writer's call.
  size_t maxQueued = 0;
  size_t queued = 0;
  bool dropped = false;
  std::function<void()> onOverflow;
  std::shared_ptr<void> slot;  // the budget's place, given back at the end

  virtual ~BytePipeBase() = default;
  virtual void startReading() = 0;
  virtual void write(std::string bytes) = 0;
  virtual Future<void> close() = 0;
  virtual bool setNoDelay() = 0;
  virtual std::string remoteAddress() = 0;
};

template <class Stream>
struct BytePipe final : BytePipeBase, std::enable_shared_from_this<BytePipe<Stream>> {
  explicit BytePipe(Stream s) : stream(std::move(s)) {}
  Stream stream;
  std::array<char, 16384> buffer{};

  void startReading() override {
    stream.async_read_some(asio::buffer(buffer), [self = this->shared_from_this()](beast::error_code e, size_t n) {
      if (self->ended) return;
      if (e) return self->end(isCleanEnd(e) ? std::nullopt : std::optional<std::string>(e.message()));
      // A copy: the handler may close the pipe, which drops the stored one.
      if (auto handler = self->onData) handler(std::string_view(self->buffer.data(), n));
      if (!self->ended) self->startReading();
    });
  }

  void write(std::string bytes) override {
    if (dropped) return;
    if (ended || closing) throw SocketError("socket closed");
    queued += bytes.size();
    if (maxQueued && queued > maxQueued) return overflow();
    outbox.push_back(std::move(bytes));
    flush();
  }

  void overflow() {
    dropped = true;
    shutSocket(stream);
    if (auto report = std::move(onOverflow)) report();
  }

  void flush() {
    if (writing || ended) return;
    if (outbox.empty()) {
      if (closing) finishClose();
      return;
    }
    writing = true;
    asio::async_write(stream, asio::buffer(outbox.front()),
                      [self = this->shared_from_this()](beast::error_code e, size_t) {
                        self->writing = false;
                        if (self->ended) return;
                        if (e) return self->end(e.message());
                        self->queued -= self->outbox.front().size();
                        self->outbox.pop_front();
                        self->flush();
                      });
  }

  Future<void> close() override {
    if (!closing) {
      closing.emplace();
      onData = nullptr;
      onEnd = nullptr;
      if (ended) closing->complete(); else flush();
    }
    return closing->future();
  }

  void finishClose() {
    ended = true;
    slot.reset();
    shutSocket(stream);
    if (closing && !closing->isCompleted()) closing->complete();
  }

  // The stream ended on its own: the end handler once, then nothing more.
  void end(std::optional<std::string> error) {
    if (ended) return;
    ended = true;
    slot.reset();
    shutSocket(stream);
    auto handler = std::move(onEnd);
    onData = nullptr;
    onEnd = nullptr;
    if (closing && !closing->isCompleted()) closing->complete();
    if (handler) handler(std::move(error));
  }

  bool setNoDelay() override {
    if (taken) return false;
    beast::error_code e;
    beast::get_lowest_layer(stream).socket().set_option(tcp::no_delay(true), e);
    return !e;
  }

  std::string remoteAddress() override {
    if (taken) return "";
    beast::error_code e;
    const auto ep = beast::get_lowest_layer(stream).socket().remote_endpoint(e);
    if (e) return "";
    return ep.address().to_string() + ":" + std::to_string(ep.port());
  }
};

// A WebSocket stream's read loop and write queue, either role. Incoming
// messages are capped at the line limit; a bigger one fails the stream.
template <class Ws>
struct WsPipe final : std::enable_shared_from_this<WsPipe<Ws>> {
  template <class Next>
  explicit WsPipe(Next&& next, std::shared_ptr<asio::ssl::context> context = nullptr)
      : ssl(std::move(context)), ws(std::forward<Next>(next)) {
    ws.read_message_max(kMaxLineBytes);
    ws.auto_fragment(false);
    ws.set_option(compressionOption());
  }
  // Offered as a client and accepted as a server; a peer that does not offer
  // it gets plain frames. The read cap above holds for the inflated message.
  static websocket::permessage_deflate compressionOption() {
    websocket::permessage_deflate o;
    o.server_enable = true;
    o.client_enable = true;
    o.server_max_window_bits = kWebSocketCompression.windowBits;
    o.compLevel = kWebSocketCompression.level;
    o.memLevel = kWebSocketCompression.memLevel;
    o.msg_size_threshold = kWebSocketCompression.smallestCompressed;
    return o;
  }
  std::shared_ptr<asio::ssl::context> ssl;  // outlives the stream made with it
  Ws ws;
  beast::flat_buffer buffer;
  std::deque<std::string> outbox;
  bool writing = false;
  bool ended = false;
  bool reading = false;
  std::optional<Completer<void>> closing;
  Timer closeLimit;
  std::function<void(std::string data, bool binary)> onFrame;
  // After each read: whether a message is left half read (its end to come).
  std::function<void(bool unfinished)> onProgress;
  StreamSocket::EndHandler onEnd;
  // As on a byte pipe: a server's cap on the queue, and the budget's place.
  size_t maxQueued = 0;
  size_t queued = 0;
  bool dropped = false;
  std::function<void()> onOverflow;
  std::shared_ptr<void> slot;

  // Read piece by piece, so that a message kept half sent shows (a server
  // gives it a deadline); a whole message goes to `onFrame`.
  static constexpr size_t kReadPiece = 64 * 1024;
  void startReading() {
    if (reading || ended) return;
    reading = true;
    ws.async_read_some(buffer, kReadPiece, [self = this->shared_from_this()](beast::error_code e, size_t) {
      self->reading = false;
      if (self->ended) return;
      if (e) return self->end(isCleanEnd(e) ? std::nullopt : std::optional<std::string>(e.message()));
      const bool done = self->ws.is_message_done();
      if (done) {
        std::string data = beast::buffers_to_string(self->buffer.data());
        self->buffer.consume(self->buffer.size());
        const bool binary = self->ws.got_binary();
        if (auto handler = self->onFrame) handler(std::move(data), binary);
      }
      if (self->ended) return;
      if (auto progress = self->onProgress) progress(!done);
      if (!self->ended) self->startReading();
    });
  }

  bool isOpen() const { return !ended && !closing && !dropped; }

  void send(std::string text) {
    if (!isOpen()) throw SocketError("WebSocket closed");
    queued += text.size();
    if (maxQueued && queued > maxQueued) {
      dropped = true;
      shutSocket(beast::get_lowest_layer(ws));
      if (auto report = std::move(onOverflow)) report();
      return;
    }
    outbox.push_back(std::move(text));
    flush();
  }

  void flush() {
    if (writing || ended) return;
    if (outbox.empty()) {
      if (closing) sendClose();
      return;
    }
    writing = true;
    ws.text(true);
    ws.async_write(asio::buffer(outbox.front()), [self = this->shared_from_this()](beast::error_code e, size_t) {
      self->writing = false;
      if (self->ended) return;
      if (e) return self->end(e.message());
      self->queued -= self->outbox.front().size();
      self->outbox.pop_front();
      self->flush();
    });
  }

  // The closing handshake after what is queued; cut off at the close limit.
  Future<void> close() {
    if (!closing) {
      closing.emplace();
      onFrame = nullptr;
      onProgress = nullptr;
      onEnd = nullptr;
      if (ended) {
        closing->complete();
      } else {
        std::weak_ptr<WsPipe> weak = this->shared_from_this();
        closeLimit = Executor::current().addTimer(kCloseLimit, [weak] {
          if (auto self = weak.lock()) self->abort();
        });
        flush();
      }
    }
    return closing->future();
  }

  void sendClose() {
    writing = true;  // nothing more is written after the close frame
    ws.async_close(websocket::close_code::normal, [self = this->shared_from_this()](beast::error_code) {
      // The peer's close frame arrives on the read loop; without one running
      // the socket is done now.
      if (!self->reading) self->abort();
    });
  }

  // Drops the socket at once.
  void abort() {
    closeLimit.cancel();
    slot.reset();
    if (!ended) {
      ended = true;
      shutSocket(beast::get_lowest_layer(ws));
    }
    onFrame = nullptr;
    onProgress = nullptr;
    onEnd = nullptr;
    if (closing && !closing->isCompleted()) closing->complete();
  }

  void end(std::optional<std::string> error) {
    if (ended) return;
    auto handler = std::move(onEnd);
    abort();
    if (handler) handler(std::move(error));
  }
};

// The certificate must name the host or the IP literal asked for; a name
// also goes out as SNI.
void requireServerName(SSL* ssl, const std::string& host);

}  // namespace engine::netdetail

namespace engine {

// Declared in that order so that the pipe goes before the loop it runs on.
struct StreamSocket::Impl {
  std::shared_ptr<netdetail::SocketLoop> loop;
  std::shared_ptr<netdetail::BytePipeBase> pipe;
};

}  // namespace engine
