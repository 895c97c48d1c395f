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
#include <charconv>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <type_traits>

#include "platform/net/line_splitter.h"
#include "platform/net/message_pieces.h"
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

// The stream under a server's WebSocket. The server makes its own frames
// (a piece deflated once goes to many connections); what the WebSocket
// writes itself (the upgrade's answer, a pong, the close) joins the same
// queue through `push`, and the queue goes out one write at a time, so the
// two never interleave.
template <class Next>
struct QueuedWrites {
  using executor_type = typename Next::executor_type;
  using next_layer_type = Next;
  template <class... A>
  explicit QueuedWrites(A&&... a) : next(std::forward<A>(a)...) {}
  Next next;
  // The owner's queue: takes the bytes, or fails when the stream is done.
  std::function<beast::error_code(std::string bytes)> push;
  // Runs `then` once what is queued is out (or the stream is gone).
  std::function<void(std::function<void()> then)> afterQueue;

  executor_type get_executor() { return next.get_executor(); }
  Next& next_layer() { return next; }
  const Next& next_layer() const { return next; }

  template <class Buffers, class Token>
  auto async_read_some(const Buffers& buffers, Token&& token) {
    return next.async_read_some(buffers, std::forward<Token>(token));
  }

  template <class Buffers, class Token>
  auto async_write_some(const Buffers& buffers, Token&& token) {
    return asio::async_initiate<Token, void(beast::error_code, std::size_t)>(
        [this](auto handler, const Buffers& b) {
          std::string bytes(asio::buffer_size(b), '\0');
          asio::buffer_copy(asio::buffer(bytes), b);
          const size_t n = bytes.size();
          const beast::error_code e = push ? push(std::move(bytes)) : beast::error_code(asio::error::not_connected);
          auto ex = asio::get_associated_executor(handler, next.get_executor());
          asio::post(ex, beast::bind_front_handler(std::move(handler), e, e ? 0 : n));
        },
        token, buffers);
  }
};

template <class Next>
void teardown(beast::role_type role, QueuedWrites<Next>& s, beast::error_code& e) {
  using beast::websocket::teardown;
  teardown(role, s.next, e);
}

// The close's teardown waits for the frames still queued before it.
template <class Next, class Handler>
void async_teardown(beast::role_type role, QueuedWrites<Next>& s, Handler&& handler) {
  auto held = std::make_shared<std::decay_t<Handler>>(std::forward<Handler>(handler));
  std::function<void()> run = [role, &s, held] {
    using beast::websocket::async_teardown;
    async_teardown(role, s.next, std::move(*held));
  };
  if (s.afterQueue) return s.afterQueue(std::move(run));
  run();
}

template <class T>
struct IsQueuedWrites : std::false_type {};
template <class Next>
struct IsQueuedWrites<QueuedWrites<Next>> : std::true_type {};

// A WebSocket stream's read loop and write queue, either role. Incoming
// messages are capped at the line limit; a bigger one fails the stream.
template <class Ws>
struct WsPipe final : std::enable_shared_from_this<WsPipe<Ws>> {
  // A server's stream: it frames its own messages (see QueuedWrites).
  static constexpr bool kServer = IsQueuedWrites<typename Ws::next_layer_type>::value;

  template <class Next>
  explicit WsPipe(Next&& next, std::shared_ptr<asio::ssl::context> context = nullptr)
      : ssl(std::move(context)), ws(std::forward<Next>(next)) {
    ws.read_message_max(kMaxLineBytes);
    ws.auto_fragment(false);
    ws.set_option(compressionOption());
    if constexpr (kServer) {
      // The stream lives in this pipe, so it may call back into it.
      ws.next_layer().push = [this](std::string bytes) { return pushRaw(std::move(bytes)); };
      ws.next_layer().afterQueue = [this](std::function<void()> then) {
        afterQueued.push_back(std::move(then));
        if (ended || (!writing && outbox.empty())) runAfterQueued();
      };
      ws.set_option(websocket::stream_base::decorator(
          [this](websocket::response_type& res) { deflateBits = negotiatedWindowBits(res); }));
    }
  }
  // Offered as a client and accepted as a server; a peer that does not offer
  // it gets plain frames. The read cap above holds for the inflated message.
  // A server keeps no context from message to message, so that a piece
  // deflated once fits in any connection's message.
  static websocket::permessage_deflate compressionOption() {
    websocket::permessage_deflate o;
    o.server_enable = true;
    o.client_enable = true;
    o.server_max_window_bits = kWebSocketCompression.windowBits;
    o.server_no_context_takeover = kServer;
    o.compLevel = kWebSocketCompression.level;
    o.memLevel = kWebSocketCompression.memLevel;
    o.msg_size_threshold = kWebSocketCompression.smallestCompressed;
    return o;
  }
  // The window the server's answer allows its frames; 0 without compression.
  static int negotiatedWindowBits(const websocket::response_type& res) {
    for (const auto& ext : beast::http::ext_list(res[beast::http::field::sec_websocket_extensions])) {
      if (!beast::iequals(ext.first, "permessage-deflate")) continue;
      int bits = 15;
      for (const auto& param : ext.second) {
        if (!beast::iequals(param.first, "server_max_window_bits")) continue;
        const auto v = param.second;
        if (std::from_chars(v.data(), v.data() + v.size(), bits).ec != std::errc()) bits = 9;
      }
      return std::clamp(bits, 9, 15);
    }
    return 0;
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
  // A server's: its frames' window (0: plain frames), the teardowns waiting
  // for the queue, and whether the close frame is on its way.
  int deflateBits = 0;
  std::vector<std::function<void()>> afterQueued;
  bool closeSent = false;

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
    if constexpr (kServer) {
      const MessagePiece whole[] = {{text}};
      return sendPieces(whole);
    }
    if (!isOpen()) throw SocketError("WebSocket closed");
    queue(std::move(text));
  }

  // One text message of the pieces in order (a server's).
  void sendPieces(std::span<const MessagePiece> pieces) {
    if (!isOpen()) throw SocketError("WebSocket closed");
    queue(serverTextFrame(pieces, deflateBits));
  }

  void queue(std::string bytes) {
    queued += bytes.size();
    if (maxQueued && queued > maxQueued) {
      dropped = true;
      shutSocket(beast::get_lowest_layer(ws));
      if (auto report = std::move(onOverflow)) report();
      return;
    }
    outbox.push_back(std::move(bytes));
    flush();
  }

  // What the server's WebSocket writes itself, after what is queued.
  beast::error_code pushRaw(std::string bytes) {
    if (ended) return asio::error::not_connected;
    queued += bytes.size();
    outbox.push_back(std::move(bytes));
    flush();
    return {};
  }

  void runAfterQueued() {
    auto waiting = std::move(afterQueued);
    afterQueued.clear();
    for (auto& then : waiting) then();
  }

  void flush() {
    if (writing || ended) return;
    if (outbox.empty()) {
      if constexpr (kServer) {
        runAfterQueued();
        if (closing && !closeSent) sendClose();
      } else {
        if (closing) sendClose();
      }
      return;
    }
    writing = true;
    auto done = [self = this->shared_from_this()](beast::error_code e, size_t) {
      self->writing = false;
      if (self->ended) return;
      if (e) return self->end(e.message());
      self->queued -= self->outbox.front().size();
      self->outbox.pop_front();
      self->flush();
    };
    if constexpr (kServer) {
      asio::async_write(ws.next_layer().next, asio::buffer(outbox.front()), std::move(done));
    } else {
      ws.text(true);
      ws.async_write(asio::buffer(outbox.front()), std::move(done));
    }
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
    // Nothing more is written after the close frame (a server's goes
    // through its own queue).
    if constexpr (kServer) {
      closeSent = true;
    } else {
      writing = true;
    }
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
    runAfterQueued();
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
