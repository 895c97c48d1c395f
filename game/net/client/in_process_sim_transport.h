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

class CoopTunnelSimTransport;

// The co-op session's side of a guest's tunnels: where a tunnel's messages
// go, and who hears that the guest's side closed one.
class CoopTunnelHost {
 public:
  // A message for the host's world from the tunnel with this key.
  virtual void tunnelSend(int64_t key, const boost::json::object& message) = 0;
  virtual void tunnelClosed(CoopTunnelSimTransport& tunnel) = 0;

 protected:
  ~CoopTunnelHost() = default;
};

class CoopTunnelSimTransport final : public RelayTransport {
 public:
  // The host is held weakly: a tunnel that outlives its co-op session goes
  // quiet.
  CoopTunnelSimTransport(int64_t key, std::weak_ptr<CoopTunnelHost> host) : _key(key), _host(std::move(host)) {}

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
  std::weak_ptr<CoopTunnelHost> _host;
  bool _connected = false;
  MessageHandler _onMessage;
  ClosedHandler _onClosed;
};

}  // namespace vorthune
