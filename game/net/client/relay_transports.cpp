/*
 * Carries JSON objects over WebSocket frames or newline-ended TCP lines, one link at a time for
 * each transport object. A connect drops the old link, waits for the new one, and checks that
 * nothing overtook it before it wires incoming data to the handlers. Anything that does not parse
 * to a JSON object is dropped on the way in, so the message handler sees whole objects only.
 * Ending a link empties the member that holds it before the close; only an end the owner did not
 * ask for goes on to the closed handler.
 */
#include "net/client/relay_transports.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <iostream>

#include "core/error_text.h"
#include "platform/intl/utf8.h"
#include "platform/net/line_splitter.h"

namespace vorthune {
namespace {

// The outer bound of a handshake socket's connect; the transport's own
// time-out cuts it shorter.
constexpr engine::Duration kFactoryConnectLimit = engine::milliseconds(15000);
constexpr engine::Duration kRelayCloseLimit = engine::milliseconds(2000);

std::function<void(const std::string&)>& logSink() {
  static std::function<void(const std::string&)> sink;
  return sink;
}

// The future's outcome, or a TransportTimeout once `limit` has passed.
engine::Future<void> within(engine::Future<void> f, engine::Duration limit, std::string message) {
  // The result completes once, with whichever comes first; the `isCompleted` checks on both sides
  // turn the loser into a no-op. After a time-out `f` itself goes on running, so the caller must
  // close whatever it was waiting for.
  engine::Completer<void> done;
  auto timer = std::make_shared<engine::Timer>();
  *timer = engine::Executor::current().addTimer(limit, [done, limit, message] {
    if (!done.isCompleted()) done.completeError(std::make_exception_ptr(TransportTimeout(message, limit)));
  });
  f.onComplete([f, done, timer] {
    timer->cancel();
    if (done.isCompleted()) return;
    if (f.hasError()) done.completeError(f.exception());
    else done.complete();
  });
  return done.future();
}

// Sets TCP_NODELAY on the socket a task brings, before anyone uses it.
engine::ConnectionTask withNoDelay(engine::ConnectionTask task) {
  auto socket = task.socket.then([](const std::shared_ptr<engine::StreamSocket>& s) {
    enableTcpNoDelay(*s);
    return s;
  });
  return {socket, task.cancel};
}

// Gives a bad URL the same path as a refused connection: the channel is built over a task that has
// already failed, so the error appears when the channel opens, not as a throw or a null pointer.
std::shared_ptr<engine::WebSocketChannel> failedChannel(const std::string& why) {
  engine::ConnectionTask none{
      engine::Future<std::shared_ptr<engine::StreamSocket>>::error(std::make_exception_ptr(engine::SocketError(why))),
      [] {}};
  return engine::openWebSocketChannel(std::move(none), "", "/");
}

// The scheme's default port is left out, and a bare IPv6 literal gets brackets, since its colons
// would otherwise run into the port. Scheme ws, host ::1 and port 8080 give [::1]:8080; with wss
// and port 443 the host stands alone.
std::string hostHeader(const WebAddress& url) {
  std::string host = url.host.find(':') != std::string::npos && url.host.front() != '[' ? "[" + url.host + "]" : url.host;
  const bool secure = url.scheme == "wss" || url.scheme == "https";
  if (url.port > 0 && url.port != (secure ? 443 : 80)) host += ":" + std::to_string(url.port);
  return host;
}

bool isSecureScheme(const WebAddress& url) { return url.scheme == "https" || url.scheme == "wss"; }

}  // namespace

void setTransportLog(std::function<void(const std::string& line)> sink) { logSink() = std::move(sink); }

void transportLog(const std::string& line) {
  if (logSink()) logSink()(line);
  else std::cerr << line << "\n";
}

int connectionPortFor(const WebAddress& url) {
  if (url.port > 0) return url.port;
  return isSecureScheme(url) ? 443 : 80;
}

engine::ConnectionTask noDelayConnectionFactory(const WebAddress& url, std::optional<std::string> proxyHost,
                                                std::optional<int> proxyPort) {
  if (proxyHost && proxyPort) return withNoDelay(engine::connectTcp(*proxyHost, *proxyPort, kFactoryConnectLimit));
  if (isSecureScheme(url))
    return withNoDelay(engine::connectTls(url.host, connectionPortFor(url), {}, kFactoryConnectLimit));
  return withNoDelay(engine::connectTcp(url.host, connectionPortFor(url), kFactoryConnectLimit));
}

SocketFactory pinnedNoDelayConnectionFactory(std::string pin) {
  // The platform compares digests in lower case; so does this one.
  for (char& c : pin) c = char(std::tolower(static_cast<unsigned char>(c)));
  return [pin](const WebAddress& url, std::optional<std::string>, std::optional<int>) {
    return withNoDelay(engine::connectTls(url.host, connectionPortFor(url), {pin, ""}, kFactoryConnectLimit));
  };
}

std::shared_ptr<engine::WebSocketChannel> connectWebSocketChannel(const std::string& url, const SocketFactory& factory) {
  const auto address = WebAddress::parse(url);
  if (!address || address->host.empty() || (address->scheme != "ws" && address->scheme != "wss"))
    return failedChannel("not a WebSocket URL: " + url);
  std::string target = address->target();
  return engine::openWebSocketChannel(factory(*address, std::nullopt, std::nullopt), hostHeader(*address),
                                      std::move(target));
}

std::shared_ptr<engine::WebSocketChannel> connectPinnedWebSocketChannel(const std::string& url, const std::string& pin) {
  return connectWebSocketChannel(url, pinnedNoDelayConnectionFactory(pin));
}

// Turns every outcome of a close into success: a throw, an invalid future, a failed close and a
// time-out all complete the result. Callers can therefore await it in the middle of a clean-up
// without guarding it. Past the limit the close keeps running with nobody waiting.
engine::Future<void> closeRelaySocket(const std::function<engine::Future<void>()>& close) {
  engine::Future<void> closing;
  try {
    closing = close();
  } catch (...) {
    return engine::Future<void>::value();
  }
  if (!closing.valid()) return engine::Future<void>::value();
  engine::Completer<void> done;
  auto timer = std::make_shared<engine::Timer>();
  *timer = engine::Executor::current().addTimer(kRelayCloseLimit, [done] {
    if (!done.isCompleted()) done.complete();
  });
  closing.onComplete([done, timer] {
    timer->cancel();
    if (!done.isCompleted()) done.complete();
  });
  return done.future();
}

// Reading goes on after this call returns, so the splitter, the flag and both handlers live behind
// shared pointers held by the socket's callbacks. `ended` makes `onEnd` run once: closing on a bad
// line may bring the socket's own end as well, and whichever comes second is ignored.
void utf8Lines(engine::StreamSocket& socket, std::function<void(std::string_view line)> onLine,
               engine::StreamSocket::EndHandler onEnd) {
  auto splitter = std::make_shared<engine::LineSplitter>();
  auto ended = std::make_shared<bool>(false);
  auto end = std::make_shared<engine::StreamSocket::EndHandler>(std::move(onEnd));
  auto lines = std::make_shared<std::function<void(std::string_view)>>(std::move(onLine));
  auto deliver = [lines, ended](std::string_view line) {
    // One batch of bytes can hold several lines; none may reach the handler after the end was
    // told.
    if (!*ended && *lines) (*lines)(line);
  };
  auto finish = [ended, end](std::optional<std::string> error) {
    if (*ended) return;
    *ended = true;
    auto handler = std::move(*end);
    if (handler) handler(std::move(error));
  };
  engine::StreamSocket* raw = &socket;
  socket.read(
      [splitter, deliver, finish, raw](std::string_view bytes) {
        const auto status = splitter->feed(bytes, deliver);
        if (status == engine::LineSplitter::Status::ok) return;
        (void)raw->close();
        finish(status == engine::LineSplitter::Status::tooLong ? "line too long" : "malformed UTF-8");
      },
      [splitter, deliver, finish](std::optional<std::string> error) {
        // Only an orderly end flushes the splitter. After a network error the unfinished tail is
        // dropped, as it may be half a message.
        if (!error) {
          if (splitter->finish(deliver) == engine::LineSplitter::Status::badUtf8) error = "malformed UTF-8";
        }
        finish(std::move(error));
      });
}

std::optional<boost::json::object> relayFrameMessage(std::string data, bool binary, std::string* why) {
  if (binary) data = engine::utf8WithReplacement(data);
  boost::system::error_code e;
  auto value = boost::json::parse(data, e);
  if (e) {
    if (why) *why = "bad JSON: " + e.message();
    return std::nullopt;
  }
  if (!value.is_object()) {
    if (why) *why = "not a JSON object";
    return std::nullopt;
  }
  return std::move(value.as_object());
}

std::optional<boost::json::object> relayLineMessage(std::string_view line) {
  boost::system::error_code e;
  auto value = boost::json::parse(line, e);
  if (e || !value.is_object()) return std::nullopt;
  return std::move(value.as_object());
}

// ---- WebSocket

WsRelayTransport::WsRelayTransport(ChannelOpener opener) : _opener(std::move(opener)) {
  if (!_opener) _opener = [](const std::string& url) { return connectWebSocketChannel(url); };
}

WsRelayTransport::~WsRelayTransport() {
  if (_channel) (void)_channel->close();
}

// The channel is stored before it is ready, so a disconnect or a second connect during the wait
// can find and close it; the member then differs from the local pointer, which is how this
// coroutine learns that it was overtaken. `isConnected` therefore already reads true during the
// handshake.
engine::Future<void> WsRelayTransport::connect(const std::string& url, engine::Duration timeout) {
  // Watches the object's life from the coroutine's own frame. After each wait it has to be asked
  // before any member is read, since the transport may have been destroyed meanwhile.
  std::weak_ptr<char> alive = _alive;
  co_await disconnect();
  if (alive.expired()) throw TransportStateError("Connection cancelled");
  auto channel = _opener(url);
  _channel = channel;
  std::exception_ptr failure;
  try {
    co_await within(channel->ready(), timeout, "WebSocket connect timed out");
  } catch (...) {
    // Kept for later because a catch block may not contain co_await, and the close below has to be
    // awaited.
    failure = std::current_exception();
  }
  if (failure) {
    if (!alive.expired() && _channel == channel) {
      co_await disconnect();
    } else {
      // Overtaken or destroyed: the member no longer stands for this channel, so only the local
      // one is closed and a newer connection is left alone.
      const std::function<engine::Future<void>()> close = [channel] { return channel->close(); };
      co_await closeRelaySocket(close);
    }
    std::rethrow_exception(failure);
  }
  // A handshake can also succeed after it was overtaken; listening then would feed an abandoned
  // channel into the handlers.
  if (alive.expired() || _channel != channel) throw TransportStateError("Connection cancelled");
  _subscribed = true;
  channel->listen([this](std::string data, bool binary) { _handleFrame(std::move(data), binary); },
                  [this, url](std::optional<std::string> error) {
                    if (error) transportLog("WsRelayTransport error uri=" + url + " error=" + *error);
                    else transportLog("WsRelayTransport closed uri=" + url);
                    _handleClosed();
                  });
}

void WsRelayTransport::_handleFrame(std::string data, bool binary) {
  std::string why;
  auto message = relayFrameMessage(std::move(data), binary, &why);
  if (!message) return transportLog("WsRelayTransport failed to handle message: " + why);
  try {
    if (_onMessage) _onMessage(*message);
  } catch (...) {
    transportLog("WsRelayTransport failed to handle message: " + describeCurrentException());
  }
}

void WsRelayTransport::send(const boost::json::object& message) {
  if (!_channel) return;
  try {
    _channel->sendText(boost::json::serialize(message));
  } catch (...) {
    // A failed send counts as the end of the connection, so the owner hears of it through
    // `onClosed`, not through an exception.
    _handleClosed();
  }
}

engine::Future<void> WsRelayTransport::disconnect() {
  // Emptied before the wait, so sends are dropped from here on and a repeated disconnect returns
  // without a second close.
  auto channel = std::move(_channel);
  _channel = nullptr;
  _subscribed = false;
  if (!channel) co_return;
  channel->cancel();
  // Named, not a temporary of the await: GCC 12 destroys such temporaries
  // twice when they hold captures.
  const std::function<engine::Future<void>()> close = [channel] { return channel->close(); };
  co_await closeRelaySocket(close);
}

void WsRelayTransport::_handleClosed() {
  auto channel = std::move(_channel);
  _channel = nullptr;
  _subscribed = false;
  if (channel) {
    channel->cancel();
    (void)channel->close();
  }
  // Runs last and on a copy: the handler may replace itself or start a new connect, and by now the
  // transport reads as closed.
  if (auto closed = _onClosed) closed();
}

// ---- TCP lines

TcpRelayTransport::~TcpRelayTransport() {
  if (_socket) (void)_socket->close();
}

engine::Future<void> TcpRelayTransport::connect(const std::string& url, engine::Duration timeout) {
  std::weak_ptr<char> alive = _alive;
  co_await disconnect();
  if (alive.expired()) throw TransportStateError("Connection cancelled");
  const auto address = WebAddress::parse(url);
  if (!address || address->host.empty() || address->port <= 0)
    throw engine::SocketError("not a TCP address with a port: " + url);
  const uint64_t generation = ++_generation;
  auto task = engine::connectTcp(address->host, address->port, timeout);
  std::shared_ptr<engine::StreamSocket> socket = co_await task.socket;
  // A disconnect or another connect while this one waited: this socket is
  // not wanted any more.
  if (alive.expired() || generation != _generation) {
    (void)socket->close();
    throw TransportStateError("Connection cancelled");
  }
  enableTcpNoDelay(*socket);
  _socket = socket;
  // Identifies this socket in the end callback. After a disconnect the member is null or holds a
  // newer socket, so a late end of the old one is not reported.
  engine::StreamSocket* raw = socket.get();
  utf8Lines(
      *socket,
      [this](std::string_view line) {
        auto message = relayLineMessage(line);
        if (!message || !_onMessage) return;
        try {
          _onMessage(*message);
        } catch (...) {
          // A handler's failure drops the line; the link stays.
        }
      },
      [this, raw](std::optional<std::string>) {
        if (_socket.get() == raw) _handleClosed();
      });
}

void TcpRelayTransport::send(const boost::json::object& message) {
  if (!_socket) return;
  std::string line = boost::json::serialize(message);
  // Serialized JSON escapes line breaks inside strings, so this one alone marks the end of the
  // message.
  line.push_back('\n');
  _socket->write(std::move(line));
}

engine::Future<void> TcpRelayTransport::disconnect() {
  // Counted even when no socket is held, because a connect may be waiting for one.
  ++_generation;
  auto socket = std::move(_socket);
  _socket = nullptr;
  if (!socket) co_return;
  const std::function<engine::Future<void>()> close = [socket] { return socket->close(); };
  co_await closeRelaySocket(close);
}

void TcpRelayTransport::_handleClosed() {
  auto socket = std::move(_socket);
  _socket = nullptr;
  if (socket) (void)socket->close();
  if (auto closed = _onClosed) closed();
}

}  // namespace vorthune
