#include "platform/net/socket_listener.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <boost/beast/http.hpp>
#include <cerrno>
#include <mutex>
#include <utility>
#include <map>
#include <vector>

#include "platform/intl/utf8.h"
#include "platform/net/detail/socket_pipes.h"

namespace engine {
namespace {

using namespace netdetail;
namespace http = beast::http;

// A client that connects and never finishes its upgrade is dropped after this.
constexpr Duration kUpgradeLimit = milliseconds(10000);

struct Handlers {
  ServerConnection::MessageHandler onMessage;
  ServerConnection::ClosedHandler onClosed;
  void clear() {
    onMessage = nullptr;
    onClosed = nullptr;
  }
};

// Ends a connection that the peer or a limit ended: the closed handler once,
// and no handler is kept afterwards (they often hold the connection).
void fireClosed(const std::shared_ptr<Handlers>& h) {
  auto closed = std::move(h->onClosed);
  h->clear();
  if (closed) closed();
}

// Descriptors the process holds for the moment it runs out: let go while
// accepting is paused, so that closing a connection then (and what that
// needs on the way, a pipe among it) still finds some; taken again before
// the next accept, which waits while they cannot be. Accepting also waits
// while fewer than `kSpare` descriptors are free beside them: the server's
// own work (a connection to the account service for a hello, a sanitized
// build's checks, which open a pipe at any moment) must always find some,
// so a peer never takes the last ones.
class DescriptorReserve {
 public:
  static constexpr long kSpare = 4;
  static DescriptorReserve& shared() {
    static DescriptorReserve reserve;
    return reserve;
  }
  bool hold() {
    std::lock_guard lock(_m);
    const long missing = long(std::count(std::begin(_fds), std::end(_fds), -1));
    // Counted, not probed: opening descriptors to see whether there is room
    // would take the last ones from the other threads meanwhile.
    const std::optional<long> free = freeDescriptors();
    if (free && *free < missing + kSpare) return false;
    for (int& fd : _fds)
      if (fd < 0) fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    return std::count(std::begin(_fds), std::end(_fds), -1) == 0;
  }
  void release() {
    std::lock_guard lock(_m);
    for (int& fd : _fds) {
      if (fd >= 0) ::close(fd);
      fd = -1;
    }
  }

 private:
  // The process's descriptor limit less those open; 0 when not even the
  // listing opens for want of one; none without a listing (no /proc).
  static std::optional<long> freeDescriptors() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
    DIR* listing = ::opendir("/proc/self/fd");
    if (!listing) return errno == EMFILE || errno == ENFILE ? std::optional<long>(0) : std::nullopt;
    long open = -3;  // ".", ".." and the listing's own
    while (::readdir(listing)) ++open;
    ::closedir(listing);
    return long(limit.rlim_cur) - open;
  }
  std::mutex _m;
  int _fds[3] = {-1, -1, -1};
};

// The stranger's deadline: `drop` runs unless the connection is admitted
// in time. Shared by both connection kinds.
class StrangerDeadline {
 public:
  void start(Duration limit, std::function<void()> drop) {
    if (limit <= Duration::zero()) return;
    auto alive = _alive;
    _timer = Executor::current().addTimer(limit, [alive, drop = std::move(drop)] {
      if (*alive) drop();
    });
  }
  void cancel() {
    *_alive = false;
    _timer.cancel();
  }
  ~StrangerDeadline() { cancel(); }

 private:
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
  Timer _timer;
};

// What a connection allows before and after `admit`, and where it says why
// it closed one (a kind for thinning, and the line).
struct PeerLimits {
  size_t strangerBytes = kMaxLineBytes;
  size_t strangerMessages = 0;  // 0: any number
  size_t playerBytes = kMaxLineBytes;
  Duration unfinishedLine = Duration::zero();  // zero: no deadline
  std::function<void(const std::string& kind, const std::string& line)> log;
  void say(const std::string& kind, const std::string& line) const {
    if (log) log(kind, line);
  }
};

// What the reading side of a connection counts.
struct PeerState {
  bool admitted = false;
  size_t heard = 0;  // messages before `admit`
  bool tooMany = false;
  Timer unfinished;
  // One message more; false when a stranger has used up its messages.
  bool hear(const PeerLimits& limits) {
    if (admitted || !limits.strangerMessages) return true;
    if (++heard > limits.strangerMessages) tooMany = true;
    return !tooMany;
  }
};

// A player's message that stays unfinished past its deadline ends the
// connection: held bytes cost memory, and an honest message ends at once.
// `drop` ends it, unless it ended already, after it tells `why` the peer's
// address (the line is logged before the peer can see the end).
using Drop = std::function<void(const std::function<void(const std::string& remote)>& why)>;
void watchUnfinished(PeerState& state, const PeerLimits& limits, bool pending, const char* what, Drop drop) {
  if (!state.admitted || limits.unfinishedLine <= Duration::zero()) return;
  if (!pending) return state.unfinished.cancel();
  if (state.unfinished.isActive()) return;
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limits.unfinishedLine).count();
  state.unfinished =
      Executor::current().addTimer(limits.unfinishedLine, [drop = std::move(drop), say = limits.log, seconds, what] {
        drop([&](const std::string& remote) {
          if (say)
            say("unfinished", "connection from " + remote + " closed: a " + what + " unfinished for " +
                                  std::to_string(seconds) + " s");
        });
      });
}

class LineConnection final : public ServerConnection {
 public:
  LineConnection(std::shared_ptr<SocketLoop> loop, std::shared_ptr<BytePipe<PlainStream>> pipe, PeerLimits limits = {})
      : _loop(std::move(loop)),
        _pipe(std::move(pipe)),
        _h(std::make_shared<Handlers>()),
        _splitter(std::make_shared<LineSplitter>(limits.strangerBytes)),
        _state(std::make_shared<PeerState>()),
        _limits(std::make_shared<const PeerLimits>(std::move(limits))) {
    auto h = _h;
    auto splitter = _splitter;
    auto state = _state;
    auto lim = _limits;
    std::weak_ptr<BytePipe<PlainStream>> weak = _pipe;
    auto deliver = [h, weak, state, lim](std::string_view line) {
      auto p = weak.lock();
      if (!p || p->closing) return;  // a last line still comes after the end
      if (!state->hear(*lim)) return;
      if (auto handler = h->onMessage) handler(line);
    };
    _pipe->onData = [h, splitter, weak, deliver, state, lim](std::string_view bytes) {
      const LineSplitter::Status status = splitter->feed(bytes, deliver);
      auto p = weak.lock();
      if (!p || p->closing) return;
      if (status != LineSplitter::Status::ok || state->tooMany) {
        // Too long, not UTF-8 or too many before the hello: the link ends here.
        const std::string why =
            state->tooMany ? "more than " + std::to_string(lim->strangerMessages) + " messages before its hello"
            : status == LineSplitter::Status::tooLong ? "a line over the longest it may send"
                                                      : "a line that is not UTF-8";
        const char* kind = state->tooMany                            ? "before hello"
                           : status == LineSplitter::Status::tooLong ? "long line"
                                                                     : "utf8";
        lim->say(kind, "connection from " + p->remoteAddress() + " closed: " + why);
        state->unfinished.cancel();
        p->onEnd = nullptr;
        (void)p->close();
        fireClosed(h);
        return;
      }
      watchUnfinished(*state, *lim, splitter->pending() > 0, "line", [weak, h](const auto& why) {
        auto p = weak.lock();
        if (!p || p->closing || p->ended) return;
        why(p->remoteAddress());
        p->onEnd = nullptr;
        p->end("dropped");
        fireClosed(h);
      });
    };
    _pipe->onEnd = [h, splitter, deliver, state](std::optional<std::string> error) {
      state->unfinished.cancel();
      // Only a peer that ended cleanly sent its last line whole.
      if (!error) splitter->finish(deliver);
      fireClosed(h);
    };
  }
  ~LineConnection() override { _h->clear(); }

  // Ends it now, for a limit: nothing queued is sent, `onClosed` runs.
  void drop() {
    _pipe->onEnd = nullptr;
    _pipe->end("dropped");
    fireClosed(_h);
  }
  StrangerDeadline deadline;
  void admit() override {
    deadline.cancel();
    _state->admitted = true;
    _splitter->setMaxLineBytes(_limits->playerBytes);
  }

  void sendText(std::string_view text) override {
    if (!isOpen()) return;
    std::string line(text);
    line.push_back('\n');
    _pipe->write(std::move(line));
  }
  void close() override {
    _h->clear();
    (void)_pipe->close();
  }
  bool isOpen() const override { return !_pipe->ended && !_pipe->closing && !_pipe->dropped; }
  void onMessage(MessageHandler handler) override { _h->onMessage = std::move(handler); }
  void onClosed(ClosedHandler handler) override { _h->onClosed = std::move(handler); }
  std::string remoteAddress() const override { return _pipe->remoteAddress(); }

 private:
  std::shared_ptr<SocketLoop> _loop;
  std::shared_ptr<BytePipe<PlainStream>> _pipe;
  std::shared_ptr<Handlers> _h;
  std::shared_ptr<LineSplitter> _splitter;
  std::shared_ptr<PeerState> _state;
  std::shared_ptr<const PeerLimits> _limits;
};

template <class Ws>
class WsConnection final : public ServerConnection {
 public:
  WsConnection(std::shared_ptr<SocketLoop> loop, std::shared_ptr<WsPipe<Ws>> pipe, std::string remote,
               PeerLimits limits = {})
      : _loop(std::move(loop)),
        _pipe(std::move(pipe)),
        _h(std::make_shared<Handlers>()),
        _remote(std::move(remote)),
        _state(std::make_shared<PeerState>()),
        _limits(std::move(limits)) {
    auto h = _h;
    auto state = _state;
    std::weak_ptr<WsPipe<Ws>> weak = _pipe;
    _pipe->onFrame = [h, weak, state, lim = _limits, remote = _remote](std::string data, bool binary) {
      auto p = weak.lock();
      if (!p || !p->isOpen()) return;
      if (!state->hear(lim)) {
        lim.say("before hello", "connection from " + remote + " closed: more than " +
                                    std::to_string(lim.strangerMessages) + " messages before its hello");
        p->onEnd = nullptr;
        p->abort();
        fireClosed(h);
        return;
      }
      const std::string text = binary ? utf8WithReplacement(data) : std::move(data);
      if (auto handler = h->onMessage) handler(text);
    };
    _pipe->onProgress = [h, weak, state, lim = _limits, remote = _remote](bool unfinished) {
      watchUnfinished(*state, lim, unfinished, "message", [weak, h, remote](const auto& why) {
        auto p = weak.lock();
        if (!p || !p->isOpen()) return;
        why(remote);
        p->onEnd = nullptr;
        p->abort();
        fireClosed(h);
      });
    };
    _pipe->onEnd = [h, state](std::optional<std::string>) {
      state->unfinished.cancel();
      fireClosed(h);
    };
  }
  ~WsConnection() override { _h->clear(); }

  void drop() {
    _pipe->onEnd = nullptr;
    _pipe->abort();
    fireClosed(_h);
  }
  StrangerDeadline deadline;
  void admit() override {
    deadline.cancel();
    _state->admitted = true;
    _pipe->ws.read_message_max(_limits.playerBytes);
  }

  void sendText(std::string_view text) override {
    if (isOpen()) _pipe->send(std::string(text));
  }
  void sendPieces(std::span<const MessagePiece> pieces) override {
    if (isOpen()) _pipe->sendPieces(pieces);
  }
  void close() override {
    _h->clear();
    (void)_pipe->close();
  }
  bool isOpen() const override { return _pipe->isOpen(); }
  void onMessage(MessageHandler handler) override { _h->onMessage = std::move(handler); }
  void onClosed(ClosedHandler handler) override { _h->onClosed = std::move(handler); }
  std::string remoteAddress() const override { return _remote; }

 private:
  std::shared_ptr<SocketLoop> _loop;
  std::shared_ptr<WsPipe<Ws>> _pipe;
  std::shared_ptr<Handlers> _h;
  std::string _remote;
  std::shared_ptr<PeerState> _state;
  PeerLimits _limits;
};

enum class Kind { lines, webSocket, tlsWebSocket };

// What the accept loop and the upgrades share; held by their handlers, so it
// holds only a reference to the loop (the listener object holds the loop).
struct ListenerState : std::enable_shared_from_this<ListenerState> {
  ListenerState(std::shared_ptr<SocketLoop> l, Kind k, ConnectionAcceptor a, std::shared_ptr<ConnectionBudget> b)
      : loopRef(l), io(l->io()), acceptor(l->io()), kind(k), onConnection(std::move(a)), budget(std::move(b)) {}
  std::weak_ptr<SocketLoop> loopRef;
  asio::io_context& io;
  tcp::acceptor acceptor;
  Kind kind;
  ConnectionAcceptor onConnection;
  std::shared_ptr<ConnectionBudget> budget;
  std::shared_ptr<asio::ssl::context> ssl;
  bool closed = false;
  bool pausedForDescriptors = false;
  Timer acceptRetry;
  std::vector<std::pair<std::weak_ptr<void>, std::function<void()>>> open;

  void log(const std::string& kind, const std::string& line) {
    if (budget) budget->logThinned(kind, line);
  }
  size_t strangerBytes() const { return budget ? budget->limits().strangerMessageBytes : kMaxLineBytes; }
  PeerLimits peerLimits() {
    PeerLimits l;
    if (!budget) return l;
    const ConnectionLimits& c = budget->limits();
    l.strangerBytes = c.strangerMessageBytes;
    l.strangerMessages = c.strangerMessages;
    l.playerBytes = c.playerMessageBytes;
    l.unfinishedLine = c.unfinishedLineDeadline;
    std::weak_ptr<ListenerState> weak = shared_from_this();
    l.log = [weak](const std::string& kind, const std::string& line) {
      if (auto self = weak.lock()) self->log(kind, line);
    };
    return l;
  }
  size_t queueCap() const { return budget ? budget->limits().maxQueuedBytes : 0; }

  void remember(const std::shared_ptr<void>& what, std::function<void()> closer) {
    std::erase_if(open, [](const auto& e) { return e.first.expired(); });
    open.emplace_back(what, std::move(closer));
  }

  void closeAll() {
    closed = true;
    acceptRetry.cancel();
    held.reset();
    beast::error_code ignored;
    acceptor.close(ignored);
    auto all = std::move(open);
    open.clear();
    for (auto& [what, closer] : all)
      if (!what.expired()) closer();
    onConnection = nullptr;
  }

  void acceptNext() {
    if (budget && budget->full()) {
      // Accepting now would only close the peer again; the backlog holds
      // it until a place frees up.
      pausedForDescriptors = true;
      log("accept full", "accept paused: " + std::to_string(budget->open()) +
                             " connections open, the most this server takes; the next waits until one closes");
      std::weak_ptr<ListenerState> weak = shared_from_this();
      budget->whenRoom([weak] {
        if (auto self = weak.lock(); self && !self->closed) self->acceptNext();
      });
      return;
    }
    if (!DescriptorReserve::shared().hold()) return pauseAccepting(asio::error::no_descriptors);
    acceptor.async_accept([self = shared_from_this()](beast::error_code e, tcp::socket socket) {
      if (self->closed || e == asio::error::operation_aborted) return;
      if (outOfDescriptors(e)) return self->pauseAccepting(e);
      if (self->pausedForDescriptors) {
        self->pausedForDescriptors = false;
        self->log("accept again", "accepting again");
      }
      if (!e && self->budget && self->budget->full()) return self->holdUntilRoom(std::move(socket));
      if (!e) self->take(std::move(socket));
      self->acceptNext();
    });
  }

  // Accepted while another listener of the budget took the last place: kept
  // (one a listener) until a place frees up, then taken as usual.
  // The listener owns the held socket (it must go before its loop); the
  // budget, shared with other loops, only knows where to find it.
  std::shared_ptr<tcp::socket> held;
  void holdUntilRoom(tcp::socket socket) {
    held = std::make_shared<tcp::socket>(std::move(socket));
    std::weak_ptr<ListenerState> weak = shared_from_this();
    budget->whenRoom([weak] {
      auto self = weak.lock();
      if (!self || self->closed || !self->held) return;
      auto socket = std::move(self->held);
      self->take(std::move(*socket));
      self->acceptNext();
    });
  }

  // The waiting peer stays in the backlog; trying again at once would spin
  // until a descriptor frees up.
  static bool outOfDescriptors(const beast::error_code& e) {
    return e == asio::error::no_descriptors || e == boost::system::errc::too_many_files_open_in_system ||
           e == asio::error::no_buffer_space || e == asio::error::no_memory;
  }
  static constexpr Duration kAcceptRetry = milliseconds(100);
  void pauseAccepting(const beast::error_code& e) {
    DescriptorReserve::shared().release();
    pausedForDescriptors = true;
    log("accept", "accept paused: " + e.message() + " (" +
                      std::to_string(budget ? budget->open() : open.size()) +
                      " connections open); trying again every 100 ms");
    std::weak_ptr<ListenerState> weak = shared_from_this();
    acceptRetry = Executor::current().addTimer(kAcceptRetry, [weak] {
      if (auto self = weak.lock(); self && !self->closed) self->acceptNext();
    });
  }

  void hand(std::shared_ptr<ServerConnection> connection, const std::string& target) {
    auto loop = loopRef.lock();
    if (!loop || closed || !onConnection) return connection->close();
    auto accept = onConnection;
    accept(std::move(connection), target);
  }

  // The stranger's deadline and the queue cap of a connection just handed
  // over; the deadline drops it the way a broken limit does.
  template <class Connection, class Pipe>
  void applyLimits(const std::shared_ptr<Connection>& connection, Pipe& pipe, const std::string& remote) {
    if (!budget) return;
    pipe.maxQueued = queueCap();
    std::weak_ptr<ListenerState> weakSelf = shared_from_this();
    pipe.onOverflow = [weakSelf, remote, cap = queueCap()] {
      if (auto self = weakSelf.lock())
        self->log("queue", "connection from " + remote + " dropped: it left more than " + std::to_string(cap) +
                               " bytes unread");
    };
    std::weak_ptr<Connection> weak = connection;
    connection->deadline.start(budget->limits().strangerDeadline, [weak, weakSelf, remote] {
      auto c = weak.lock();
      if (!c || !c->isOpen()) return;
      if (auto self = weakSelf.lock()) self->log("deadline", "connection from " + remote + " closed: no hello in time");
      c->drop();
    });
  }

  void take(tcp::socket socket) {
    beast::error_code ignored;
    std::shared_ptr<void> slot;
    if (budget) {
      const auto peer = socket.remote_endpoint(ignored);
      slot = budget->take(ignored ? std::string("?") : peer.address().to_string());
      if (!slot) {
        socket.close(ignored);
        return;
      }
    }
    socket.set_option(tcp::no_delay(true), ignored);
    if (kind == Kind::lines) {
      auto pipe = std::make_shared<BytePipe<PlainStream>>(PlainStream(std::move(socket)));
      pipe->slot = std::move(slot);
      std::weak_ptr<BytePipe<PlainStream>> weak = pipe;
      remember(pipe, [weak] {
        if (auto p = weak.lock()) (void)p->close();
      });
      auto connection = std::make_shared<LineConnection>(loopRef.lock(), pipe, peerLimits());
      applyLimits(connection, *pipe, pipe->remoteAddress());
      hand(connection, "");
      if (!pipe->ended) pipe->startReading();
      return;
    }
    if (kind == Kind::webSocket) return upgrade(std::make_shared<PlainStream>(std::move(socket)), std::move(slot));
    auto tls = std::make_shared<TlsStream>(PlainStream(std::move(socket)), *ssl);
    auto self = shared_from_this();
    auto limit = upgradeLimit(tls);
    tls->async_handshake(asio::ssl::stream_base::server,
                         [self, tls, limit, slot = std::move(slot)](beast::error_code e) mutable {
                           if (e || self->closed) {
                             limit->cancel();
                             return shutSocket(*tls);
                           }
                           self->upgrade(tls, std::move(slot), limit);
                         });
  }

  // The upgrade's time limit; `shut` follows the stream when it moves.
  struct UpgradeLimit {
    Timer timer;
    std::function<void()> shut;
    void cancel() {
      timer.cancel();
      shut = nullptr;
    }
  };
  template <class Stream>
  std::shared_ptr<UpgradeLimit> upgradeLimit(const std::shared_ptr<Stream>& stream) {
    auto limit = std::make_shared<UpgradeLimit>();
    std::weak_ptr<Stream> weak = stream;
    limit->shut = [weak] {
      if (auto s = weak.lock()) shutSocket(*s);
    };
    std::weak_ptr<UpgradeLimit> weakLimit = limit;
    limit->timer = Executor::current().addTimer(kUpgradeLimit, [weakLimit] {
      auto l = weakLimit.lock();
      if (l && l->shut) l->shut();
    });
    return limit;
  }

  // Reads the upgrade request (its path and query name what is asked for),
  // then accepts the WebSocket on the same stream.
  template <class Stream>
  void upgrade(std::shared_ptr<Stream> stream, std::shared_ptr<void> slot,
               std::shared_ptr<UpgradeLimit> limit = nullptr) {
    if (!limit) limit = upgradeLimit(stream);
    // An upgrade request has no body; its head is held to 8 KiB, so a
    // stranger cannot park a megabyte here.
    struct Request {
      beast::flat_buffer buffer{16384};
      http::request_parser<http::empty_body> parser;
      Request() { parser.header_limit(8192); }
    };
    auto request = std::make_shared<Request>();
    auto self = shared_from_this();
    using Pipe = WsPipe<websocket::stream<QueuedWrites<Stream>>>;
    http::async_read(*stream, request->buffer, request->parser,
                     [self, stream, request, limit, slot = std::move(slot)](beast::error_code e, size_t) mutable {
                       if (e || self->closed || !websocket::is_upgrade(request->parser.get())) {
                         limit->cancel();
                         return shutSocket(*stream);
                       }
                       beast::error_code ignored;
                       const auto peer = beast::get_lowest_layer(*stream).socket().remote_endpoint(ignored);
                       const std::string remote = peer.address().to_string() + ":" + std::to_string(peer.port());
                       auto pipe = std::make_shared<Pipe>(std::move(*stream), self->ssl);
                       pipe->slot = std::move(slot);
                       pipe->ws.read_message_max(self->strangerBytes());
                       std::weak_ptr<Pipe> moved = pipe;
                       limit->shut = [moved] {
                         if (auto p = moved.lock()) p->abort();
                       };
                       pipe->ws.async_accept(request->parser.get(), [self, pipe, request, limit,
                                                                     remote](beast::error_code e2) {
                         limit->cancel();
                         if (e2 || self->closed) return pipe->abort();
                         std::weak_ptr<Pipe> weak = pipe;
                         self->remember(pipe, [weak] {
                           if (auto p = weak.lock()) (void)p->close();
                         });
                         auto connection = std::make_shared<WsConnection<websocket::stream<QueuedWrites<Stream>>>>(
                             self->loopRef.lock(), pipe, remote, self->peerLimits());
                         self->applyLimits(connection, *pipe, remote);
                         self->hand(connection, std::string(request->parser.get().target()));
                         if (pipe->isOpen()) pipe->startReading();
                       });
                     });
  }
};

class Listener final : public SocketListener {
 public:
  Listener(std::shared_ptr<SocketLoop> loop, std::shared_ptr<ListenerState> state, int port, std::string digest)
      : _loop(std::move(loop)), _state(std::move(state)), _port(port), _digest(std::move(digest)) {}
  ~Listener() override { close(); }
  int port() const override { return _port; }
  void close() override {
    if (!_state->closed) _state->closeAll();
  }
  void stall(bool on) override { _loop->pause(on); }
  std::string certificateSha256() const override { return _digest; }

 private:
  std::shared_ptr<SocketLoop> _loop;
  std::shared_ptr<ListenerState> _state;
  int _port;
  std::string _digest;
};

std::unique_ptr<SocketListener> startListening(ListenOptions options, Kind kind, std::optional<TlsIdentity> identity,
                                               ConnectionAcceptor acceptor) {
  auto loop = SocketLoop::start();
  auto state = std::make_shared<ListenerState>(loop, kind, std::move(acceptor), options.budget);
  const std::string where = options.address + ":" + std::to_string(options.port);
  beast::error_code e;
  const auto address = asio::ip::make_address(options.address, e);
  if (e || options.port < 0 || options.port > 65535) throw SocketError("cannot listen on " + where + ": bad address");
  const tcp::endpoint endpoint(address, static_cast<unsigned short>(options.port));
  auto& a = state->acceptor;
  a.open(endpoint.protocol(), e);
  if (!e) a.set_option(asio::socket_base::reuse_address(true), e);
  if (!e) a.bind(endpoint, e);
  if (!e) a.listen(asio::socket_base::max_listen_connections, e);
  if (e) throw SocketError("cannot listen on " + where + ": " + e.message());
  const int port = a.local_endpoint().port();

  std::string digest;
  if (kind == Kind::tlsWebSocket) {
    if (!identity) identity = TlsIdentity::selfSigned(options.address);
    digest = identity->certificateSha256();
    state->ssl = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_server);
    state->ssl->use_certificate_chain(asio::buffer(identity->certificatePem), e);
    if (!e) state->ssl->use_private_key(asio::buffer(identity->privateKeyPem), asio::ssl::context::pem, e);
    if (e) throw SocketError("cannot use the TLS certificate: " + e.message());
  }
  state->acceptNext();
  return std::make_unique<Listener>(std::move(loop), std::move(state), port, std::move(digest));
}

}  // namespace

ConnectionBudget::ConnectionBudget(ConnectionLimits limits, std::function<int64_t()> nowMs)
    : _limits(std::move(limits)), _nowMs(std::move(nowMs)) {
  if (!_nowMs) _nowMs = [] { return Executor::current().now().count() / 1000; };
}

std::shared_ptr<void> ConnectionBudget::take(const std::string& address) {
  if (_limits.maxConnections && _open >= _limits.maxConnections) {
    logThinned("cap", "connection from " + address + " refused: " + std::to_string(_open) +
                          " connections open, the most this server takes");
    return nullptr;
  }
  size_t& here = _perAddress[address];
  if (_limits.maxPerAddress && here >= _limits.maxPerAddress) {
    logThinned("cap", "connection from " + address + " refused: " + std::to_string(here) +
                          " connections open from that address, the most it may hold");
    return nullptr;
  }
  ++here;
  ++_open;
  std::weak_ptr<bool> alive = _alive;
  return std::shared_ptr<void>(static_cast<void*>(this), [this, alive, address](void*) {
    if (alive.expired()) return;
    --_open;
    auto at = _perAddress.find(address);
    if (at != _perAddress.end() && --at->second == 0) _perAddress.erase(at);
    for (auto& wake : std::exchange(_waiting, {})) wake();
  });
}

void ConnectionBudget::logThinned(const std::string& kind, const std::string& line) {
  if (!_limits.log) return;
  constexpr int64_t kQuietMs = 10000;
  Thinned& t = _thinned[kind];
  const int64_t now = _nowMs();
  if (t.lastMs >= 0 && now - t.lastMs < kQuietMs) {
    ++t.heldBack;
    return;
  }
  const int64_t held = std::exchange(t.heldBack, 0);
  t.lastMs = now;
  _limits.log(held ? line + " (and " + std::to_string(held) + " more like it)" : line);
}

std::unique_ptr<SocketListener> listenTcpLines(ListenOptions options, ConnectionAcceptor acceptor) {
  return startListening(std::move(options), Kind::lines, std::nullopt, std::move(acceptor));
}

std::unique_ptr<SocketListener> listenWebSocket(ListenOptions options, ConnectionAcceptor acceptor) {
  return startListening(std::move(options), Kind::webSocket, std::nullopt, std::move(acceptor));
}

std::unique_ptr<SocketListener> listenTlsWebSocket(ListenOptions options, std::optional<TlsIdentity> identity,
                                                   ConnectionAcceptor acceptor) {
  return startListening(std::move(options), Kind::tlsWebSocket, std::move(identity), std::move(acceptor));
}

}  // namespace engine
