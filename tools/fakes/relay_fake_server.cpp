/*
 * Joins socket connections to the relay core: each adopted connection gets an id from the core and
 * an entry in _open, its texts are parsed and handed to the core, and the core's answers go out
 * through _deliver and _send. With a delay set, answers wait in timers kept in _delayed. The last
 * part reads the command-line flags that fill the options.
 */
#include "relay_fake_server.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <stdexcept>

namespace fakes {

RelayFakeServer::RelayFakeServer(RelayFakeOptions options, std::function<bool(const std::string&)> tokenValid)
    : _core(std::move(tokenValid)) {
  // Set before either listener starts, so the first connection already meets the test behaviours.
  _core.dropFrames = options.dropFrames;
  _core.refuseText = options.refuseText;
  _core.delayMs = options.delayMs;
  auto acceptor = [this](std::shared_ptr<engine::ServerConnection> c, const std::string&) { adopt(std::move(c)); };
  _tcp = engine::listenTcpLines({options.address, options.tcpPort}, acceptor);
  if (options.wsPort >= 0) _ws = engine::listenWebSocket({options.address, options.wsPort}, acceptor);
}

RelayFakeServer::~RelayFakeServer() {
  // The pending timers capture this, so they go before anything they would touch.
  for (engine::Timer& t : _delayed) t.cancel();
  // A connection's close drops its handlers, so nothing calls back into a
  // half-destroyed relay; adopted connections are not the listeners' own.
  for (auto& [id, c] : _open) c->close();
  if (_ws) _ws->close();
  if (_tcp) _tcp->close();
}

void RelayFakeServer::adopt(std::shared_ptr<engine::ServerConnection> connection) {
  const RelayFakeCore::ConnId id = _core.open();
  // The entry comes before the handlers, so an answer to the first message finds its connection.
  _open[id] = connection;
  connection->onMessage([this, id](std::string_view text) { _received(id, text); });
  connection->onClosed([this, id] {
    // Erased before the core hears of it, so anything the core still addresses to this id is
    // dropped in _send.
    _open.erase(id);
    _deliver(_core.closed(id));
  });
}

void RelayFakeServer::_received(RelayFakeCore::ConnId from, std::string_view text) {
  boost::system::error_code ec;
  // The error-code overload reports malformed JSON in ec instead of throwing.
  boost::json::value parsed = boost::json::parse(text, ec);
  // Anything but an object reads as an empty one: a first frame without a
  // token is refused, a later one ignored.
  static const boost::json::object empty;
  _deliver(_core.receive(from, !ec && parsed.is_object() ? parsed.as_object() : empty));
}

void RelayFakeServer::_deliver(std::vector<RelayFakeCore::Send> sends) {
  if (_core.delayMs <= 0) {
    for (const RelayFakeCore::Send& s : sends) _send(s);
    return;
  }
  std::erase_if(_delayed, [](const engine::Timer& t) { return !t.isActive(); });
  // Equal delays fire in the order they were set, so answers keep theirs.
  _delayed.push_back(engine::Executor::current().addTimer(
      engine::milliseconds(_core.delayMs), [this, sends = std::move(sends)] {
        for (const RelayFakeCore::Send& s : sends) _send(s);
      }));
}

void RelayFakeServer::_send(const RelayFakeCore::Send& send) {
  auto it = _open.find(send.to);
  // The receiver may have closed while a delayed answer waited; its message is then dropped.
  if (it == _open.end()) return;
  // A copy of the pointer, which keeps the connection alive through the erase below.
  const std::shared_ptr<engine::ServerConnection> c = it->second;
  if (send.message) c->sendText(boost::json::serialize(*send.message));
  if (!send.closeAfter) return;
  c->close();
  _open.erase(send.to);
  // A close of our own has no closed report: the relay forgets it here.
  _deliver(_core.closed(send.to));
}

namespace {

int portValue(const std::string& flag, const char* text) {
  const std::string s = text;
  // Length and digits are checked first, so std::stoi can neither throw nor overflow: "70000" gets
  // as far as the range test and fails there.
  if (s.empty() || s.size() > 5 || s.find_first_not_of("0123456789") != std::string::npos || std::stoi(s) > 65535) {
    throw std::invalid_argument(flag + " takes a port from 0 to 65535");
  }
  return std::stoi(s);
}

}  // namespace

int readRelayFlag(int argc, char** argv, int i, const std::string& prefix, RelayFakeOptions& options,
                  std::vector<std::string>* acceptToken) {
  const std::string arg = argv[i];
  if (arg == "--" + prefix + "drop") {
    options.dropFrames = true;
    return i + 1;
  }
  const bool hasValue = i + 1 < argc;
  // Called only once a flag has matched, so an unknown last argument gives 0 rather than a
  // missing-value error.
  auto need = [&] {
    if (!hasValue) throw std::invalid_argument(arg + " takes a value");
    return argv[i + 1];
  };
  if (arg == "--" + prefix + "tcp-port") {
    options.tcpPort = portValue(arg, need());
  } else if (arg == "--" + prefix + "ws-port") {
    options.wsPort = portValue(arg, need());
  } else if (arg == "--" + prefix + "refuse") {
    options.refuseText = need();
  } else if (arg == "--" + prefix + "delay") {
    const std::string ms = need();
    if (ms.empty() || ms.size() > 6 || ms.find_first_not_of("0123456789") != std::string::npos) {
      throw std::invalid_argument(arg + " takes milliseconds from 0 to 999999");
    }
    options.delayMs = std::stoll(ms);
  } else if (acceptToken && arg == "--" + prefix + "token") {
    const std::string token = need();
    if (token.empty()) throw std::invalid_argument(arg + " takes a non-empty token");
    acceptToken->push_back(token);
  } else {
    // 0 cannot be mistaken for a next index, since a flag that was read returns at least i + 1.
    return 0;
  }
  return i + 2;
}

}  // namespace fakes
