#pragma once
// Transports without a socket for co-op play. The host's own simulation
// session reaches the world running in this program through
// `InProcessSimTransport`; a guest's session speaks through
// `CoopTunnelSimTransport`, whose messages the co-op session carries as room
// frames to the host and back.
#include <boost/json/object.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "net/client/relay_transport.h"
#include "net/server/coop_world_host.h"

namespace vorthune {

// Every message is encoded at once and decoded in a later microtask, both
// ways, so the world and the client never share an object and no callback
// runs inside the caller's own send.
class InProcessSimTransport final : public RelayTransport {
 public:
  using LinkMaker =
      std::function<std::shared_ptr<CoopClientLink>(SimSend send, std::function<void()> onClosed)>;
  explicit InProcessSimTransport(LinkMaker linkMaker) : _linkMaker(std::move(linkMaker)) {}
  ~InProcessSimTransport() override;

  engine::Future<void> connect(const std::string& url, engine::Duration timeout) override;
  bool isConnected() const override { return _link && !_link->isClosed(); }
  void onMessage(MessageHandler handler) override { _onMessage = std::move(handler); }
  void onClosed(ClosedHandler handler) override { _onClosed = std::move(handler); }
  void send(const boost::json::object& message) override;
  engine::Future<void> disconnect() override;

 private:
  LinkMaker _linkMaker;
  std::shared_ptr<CoopClientLink> _link;
  MessageHandler _onMessage;
  ClosedHandler _onClosed;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

class CoopTunnelSimTransport final : public RelayTransport {
 public:
  CoopTunnelSimTransport(int64_t key, std::function<void(const boost::json::object&)> sendToHost,
                         std::function<void(CoopTunnelSimTransport&)> localClose)
      : _key(key), _sendToHost(std::move(sendToHost)), _localClose(std::move(localClose)) {}

  int64_t key() const { return _key; }
  engine::Future<void> connect(const std::string& url, engine::Duration timeout) override;
  bool isConnected() const override { return _connected; }
  void onMessage(MessageHandler handler) override { _onMessage = std::move(handler); }
  void onClosed(ClosedHandler handler) override { _onClosed = std::move(handler); }
  void send(const boost::json::object& message) override;
  engine::Future<void> disconnect() override;

  // A message the host sent through this tunnel.
  void deliver(const boost::json::object& message);
  // The host's side closed the tunnel.
  void closeRemote();

 private:
  int64_t _key;
  std::function<void(const boost::json::object&)> _sendToHost;
  std::function<void(CoopTunnelSimTransport&)> _localClose;
  bool _connected = false;
  MessageHandler _onMessage;
  ClosedHandler _onClosed;
};

}  // namespace vorthune
