/*
 * Carries simulation messages between a client session and a world without a socket. The
 * in-process transport owns one link at a time, made anew by each connect, and passes JSON text
 * both ways through microtasks. The tunnel transport keeps only a connected flag and hands
 * outgoing messages to a weakly held host; incoming traffic enters through deliver and
 * closeRemote.
 */
#include "net/client/in_process_sim_transport.h"

#include "core/json.h"

namespace vorthune {

InProcessSimTransport::~InProcessSimTransport() {
  *_alive = false;
  if (_link) _link->close();
}

engine::Future<void> InProcessSimTransport::connect(const std::string&, engine::Duration) {
  if (_link) {
    // Emptying `_link` before the close makes the old link's closed report find that it is no
    // longer current, so a reconnect is not reported as a lost connection.
    auto old = std::move(_link);
    old->close();
  }
  // Each connection's reports check that its link is still the current one.
  // Weak: the link holds these operations, so a strong hold would be a cycle.
  auto current = std::make_shared<std::weak_ptr<CoopClientLink>>();
  std::weak_ptr<bool> alive = _alive;
  SimSend toClient = [this, alive, current](const std::string& text) {
    engine::Executor::current().scheduleMicrotask([this, alive, current, text] {
      auto link = current->lock();
      // `alive` comes first because the other checks read members of a transport that may be gone
      // by now.
      if (!alive.lock() || !link || _link != link || !_onMessage) return;
      std::optional<boost::json::value> decoded = json::parse(text);
      if (decoded && decoded->is_object()) _onMessage(decoded->as_object());
    });
  };
  auto closed = [this, alive, current] {
    engine::Executor::current().scheduleMicrotask([this, alive, current] {
      auto link = current->lock();
      if (!alive.lock() || !link || _link != link) return;
      _link.reset();
      if (_onClosed) _onClosed();
    });
  };
  _link = _linkMaker(std::move(toClient), std::move(closed));
  *current = _link;
  return engine::Future<void>::value();
}

void InProcessSimTransport::send(const boost::json::object& message) {
  if (!isConnected()) return;
  std::string text = json::serialize(message);
  std::shared_ptr<CoopClientLink> link = _link;
  engine::Executor::current().scheduleMicrotask([link, text = std::move(text)] {
    // The link may have closed between the send and this microtask.
    if (link->isClosed()) return;
    std::optional<boost::json::value> decoded = json::parse(text);
    if (decoded && decoded->is_object()) link->receive(decoded->as_object(), text.size());
  });
}

engine::Future<void> InProcessSimTransport::disconnect() {
  // Taking the link out first means its closed report is dropped: `_onClosed` does not fire for a
  // close this side asked for.
  std::shared_ptr<CoopClientLink> link = std::move(_link);
  _link.reset();
  if (!link) return engine::Future<void>::value();
  engine::Completer<void> done;
  engine::Executor::current().scheduleMicrotask([link, done] {
    link->close();
    done.complete();
  });
  return done.future();
}

engine::Future<void> CoopTunnelSimTransport::connect(const std::string&, engine::Duration) {
  _connected = true;
  return engine::Future<void>::value();
}

void CoopTunnelSimTransport::send(const boost::json::object& message) {
  if (!_connected) return;
  if (std::shared_ptr<CoopTunnelHost> host = _host.lock()) host->tunnelSend(_key, message);
}

engine::Future<void> CoopTunnelSimTransport::disconnect() {
  // The flag falls before the host is told, so a second disconnect or a closeRemote made from
  // inside tunnelClosed does nothing.
  if (_connected) {
    _connected = false;
    if (std::shared_ptr<CoopTunnelHost> host = _host.lock()) host->tunnelClosed(*this);
  }
  return engine::Future<void>::value();
}

void CoopTunnelSimTransport::deliver(const boost::json::object& message) {
  if (_connected && _onMessage) _onMessage(message);
}

void CoopTunnelSimTransport::closeRemote() {
  if (!_connected) return;
  _connected = false;
  if (_onClosed) _onClosed();
}

}  // namespace vorthune
