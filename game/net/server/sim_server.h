#pragma once
// The front door of a simulation world: one shard (and the registry that
// finds shards by id), the connected clients, the dispatch of every incoming
// message by its "t", the step of the active shards with quarantine and
// restart of a shard whose step throws, and a stop that saves every
// connected character. Clients come through in-process links: no socket is
// opened here. A link hands messages in as decoded objects (or as text,
// which is size-checked and parsed here) and takes replies as text.
//
// Built over one shard (the co-op host) every hello joins the "coop" shard.
// Built over a list of worlds (`forWorlds`, the world server) a hello joins
// the world it names, the first world when it names none, and a link opened
// for one world joins that world whatever its hello says.
#include <boost/json/object.hpp>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "net/server/sim_shard.h"

namespace vorthune {

class SimServer;

// Shards by id: registered ones, a new one on first use of an allowed id,
// and the restart of one that failed; each joins the server's connections.
class SimShardRegistry {
 public:
  SimShardRegistry(AccountAuth& auth, const AccountConnections& server);
  ~SimShardRegistry();
  void registerShard(std::shared_ptr<SimShard> shard);
  // Throws std::logic_error "shard not allowed: <id>" for a refused id.
  std::shared_ptr<SimShard> shardFor(const std::string& shardId);
  std::shared_ptr<SimShard> replaceShard(const std::shared_ptr<SimShard>& failed);
  std::vector<std::shared_ptr<SimShard>> allShards() const;

 private:
  struct Stores;
  AccountAuth& _auth;
  const AccountConnections& _server;
  std::unique_ptr<Stores> _stores;
  std::vector<std::pair<std::string, std::shared_ptr<SimShard>>> _shards;
};

class SimServer final : public AccountConnections {
 public:
  static constexpr size_t kMaxMessageBytes = 64 * 1024;
  // Oversize messages a link may send; the next one closes it (a client of
  // this game never sends one).
  static constexpr int kMaxOversizeMessages = 3;

  struct LinkClient {
    int64_t id = 0;
    SimConnectionPtr connection;
    bool closed = false;
    SimSend send;
    SimSendPieces sendPieces;  // none: batches go whole through `send`
    std::function<void()> onClose;
    std::string world;  // the world this link was opened for; empty: any
    int oversize = 0;   // oversize messages dropped so far
    void closeSync();
  };

  class Link {
   public:
    Link(SimServer* server, std::shared_ptr<LinkClient> client) : _server(server), _client(std::move(client)) {}
    void receive(const boost::json::object& message, size_t bytes = 0);
    // Text from outside: more than 64 KiB, or text that is not one JSON
    // object, is dropped and logged; nothing else happens, unless it is
    // the link's fourth oversize message, which closes the link.
    void receiveText(std::string_view text);
    void close();
    bool isClosed() const { return _client->closed; }
    const std::shared_ptr<LinkClient>& client() const { return _client; }

   private:
    SimServer* _server;
    std::shared_ptr<LinkClient> _client;
  };

  SimServer(AccountAuth& auth, std::shared_ptr<SimShard> shard);
  // A server of several worlds (at least one), in the given order.
  static std::unique_ptr<SimServer> forWorlds(AccountAuth& auth, std::vector<std::shared_ptr<SimShard>> worlds);
  ~SimServer();
  SimServer(const SimServer&) = delete;
  SimServer& operator=(const SimServer&) = delete;

  // `world`: the world every hello of this link joins (a world server's
  // per-world route); empty lets the hello choose.
  Link connectLink(std::function<void()> onClosed, SimSend send, std::string world = {},
                   SimSendPieces sendPieces = nullptr);
  void tickActiveShards(double dt);
  SimConnectionPtr connectionForAccount(const std::string& accountId) const override;
  engine::Future<void> stop();
  // Checkpoints every connected character, then puts a fresh restart (a new
  // epoch) in the place of every shard and closes the old shards' clients,
  // which reconnect to the new one.
  engine::Future<void> restartShards();
  // The ids of the worlds a world server serves (empty for the co-op host).
  const std::vector<std::string>& worldIds() const { return _worldIds; }

  std::shared_ptr<SimShard> shard() const;
  SimShardRegistry& registry() { return _registry; }
  bool isFailed(const std::string& shardId) const { return _failed.count(shardId) != 0; }
  size_t linkCount() const { return _links.size(); }

 private:
  // The wiring check walks the open links; its reader lives with the tests.
  friend struct SimServerLinks;
  void dispatch(LinkClient& client, const boost::json::object& message, size_t bytes);
  void dispatchMessage(LinkClient& client, const boost::json::object& message, size_t bytes);
  std::shared_ptr<SimShard> shardForClient(const LinkClient& client);
  // The shard a new link's hello joins; none for a world not served here.
  std::shared_ptr<SimShard> shardForHello(const LinkClient& client, boost::json::object& hello);
  engine::Future<void> connectHello(std::shared_ptr<LinkClient> client, boost::json::object hello);
  void removeLinkClient(const std::shared_ptr<LinkClient>& client);
  void recoverFailedShard(const std::shared_ptr<SimShard>& shard, const std::string& error);
  engine::Future<void> disconnectFailedShardClients(std::shared_ptr<SimShard> old);
  engine::Future<void> stopNow();

  AccountAuth& _auth;
  SimShardRegistry _registry;
  std::string _defaultShardId = "world-1";
  std::vector<std::string> _worldIds;
  std::shared_ptr<SimShard> _shard;
  std::set<std::string> _failed;
  std::vector<std::shared_ptr<LinkClient>> _links;
  int64_t _nextLinkId = 1;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace vorthune
