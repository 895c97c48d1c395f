/*
 * Runs a real server and shard on a virtual executor, so a test decides when queued work runs and
 * when time passes. A client's message enters through its link as an object, and the replies come
 * back as text that is parsed into that client's inbox. A character needs a stored sheet before
 * its hello, and its ready follows the hello; joining does these steps in order and drains the
 * executor between them. The token service, the leases and the shard all read one clock, which
 * moves only when a test or a tick moves it. A test wanting other settings alters a fresh config
 * and replaces shard and server together.
 */
#pragma once
// A shard over a small open world (floor 101, 200 x 200 walkable tiles),
// memory stores and a pinned clock, with clients joined through in-process
// links. Every message a client receives is kept parsed, in order.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <memory>
#include <string>
#include <vector>

#include "net/server/sim_server.h"
#include "platform/crypto/crypto.h"
#include "platform/runtime/executor.h"
#include "core/cached_floor_map.h"
#include "imports/tile_collision.h"
#include "sim/world/headless_dungeon_state.h"
#include "sim/world/world_neighbours.h"

namespace shard_fixture {

namespace bj = boost::json;
using namespace vorthune;

struct Inbox {
  std::vector<bj::object> messages;
  // The send callback keeps the inbox alive: a server may still write to a
  // client the test has let go of.
  static SimSend senderTo(const std::shared_ptr<Inbox>& inbox) {
    return [inbox](const std::string& text) { inbox->messages.push_back(bj::parse(text).as_object()); };
  }
  // Returns copies, so a result stays valid after the inbox is cleared. A message without "t"
  // throws here.
  std::vector<bj::object> ofType(const std::string& t) const {
    std::vector<bj::object> out;
    for (const auto& m : messages) {
      if (m.at("t").as_string() == t) out.push_back(m);
    }
    return out;
  }
  std::vector<std::string> errors() const {
    std::vector<std::string> out;
    for (const auto& m : ofType("sim_error")) out.emplace_back(m.at("message").as_string());
    return out;
  }
  bool fatal(const std::string& message) const {
    for (const auto& m : ofType("sim_error")) {
      // The first error with this text decides, and one without a "fatal" field counts as not
      // fatal.
      if (m.at("message").as_string() == message) return m.contains("fatal") && m.at("fatal").as_bool();
    }
    return false;
  }
  // Event types of every "sim_events" batch, in order.
  std::vector<std::string> eventTypes() const {
    // Batch boundaries are lost: batches [x, y] and [z] give x, y, z. A test about batching has to
    // count the "sim_events" messages instead.
    std::vector<std::string> out;
    for (const auto& b : ofType("sim_events")) {
      for (const auto& e : b.at("events").as_array()) out.emplace_back(e.as_object().at("type").as_string());
    }
    return out;
  }
  void clear() { messages.clear(); }
};

inline std::shared_ptr<const CachedFloorMap> openFloor(int64_t side) {
  LayerMatrix ground(side, side), obstacles(side, side);
  for (int64_t y = 0; y < side; ++y) {
    for (int64_t x = 0; x < side; ++x) {
      ground.set(x, y, 1);
      obstacles.set(x, y, 0);
    }
  }
  return std::make_shared<const CachedFloorMap>(side, side, LayerMap{{"ground", ground}, {"obstacles", obstacles}});
}

inline bj::object sheetAt(int64_t revision, int64_t gridX = 101, int64_t gridY = 107) {
  return bj::object{{"sheetRevision", revision}, {"name", "Hero"}, {"floorId", 101}, {"gridX", gridX},
                    {"gridY", gridY}, {"gold", 10}};
}

// Copies share one inbox. The inbox may be null when a test connects the link with its own send
// callback.
struct Client {
  SimServer::Link link;
  std::shared_ptr<Inbox> inbox;
  std::string characterId;
  // The link takes the parsed message together with the byte length of its text, so the object is
  // serialized just to measure it.
  void send(const bj::object& m) { link.receive(m, bj::serialize(m).size()); }
};

class ShardFixture : public ::testing::Test {
 protected:
  // Order matters from here to the server: the config hands the shard raw pointers to the stores
  // and the token service, so they are declared before it and destroyed after it.
  engine::VirtualExecutor ex;
  int64_t nowMs = 1'800'000'000'000;
  AccountAuth auth{"fixture-secret", [this] { return nowMs / 1000; }};
  MemoryCharacterSheetStore sheets;
  MemoryCharacterLeaseStore leases{[this] { return nowMs; }};
  UnavailableShardServices services;
  TileCollision table;
  std::shared_ptr<SimShard> shard;
  std::unique_ptr<SimServer> server;
  // Read when config() runs, so a test must change it before building its shard.
  int64_t capacity = 4;

  SimShardConfig config() {
    SimShardConfig c;
    c.auth = &auth;
    c.leases = &leases;
    c.capacity = capacity;
    c.shardId = "coop";
    c.sheets = &sheets;
    c.services = &services;
    c.now = [this] { return nowMs; };
    c.dungeonFactory = [this](WorldNeighbours* neighbours) {
      // Each world built here starts from the same seeds, so a replacement shard's world begins
      // with the same random state.
      auto w = std::make_unique<HeadlessDungeonState>(
          HeadlessDungeonState::Options{.randomSeed = 3, .combatRandomSeed = 5, .neighbours = neighbours});
      w->ensureFloorMap(101, *openFloor(200), {}, &table);
      return w;
    };
    return c;
  }
  // Also serves as a restart within a test: the stores belong to the fixture, so saved sheets
  // carry over to the new shard.
  void startServer() {
    shard = SimShard::create(config());
    server = std::make_unique<SimServer>(auth, shard);
  }
  void SetUp() override { startServer(); }

  void seed(const std::string& characterId, bj::object sheet = sheetAt(1)) {
    // The save is given the revision before the sheet's own, so a sheet at revision 1 passes 0.
    auto f = sheets.save("acc-" + characterId, characterId, sheet.at("sheetRevision").as_int64() - 1, sheet);
    ex.runUntilIdle();
    f.get();
  }
  // The "acc-" prefix must match the one seed() saves under, or the token would name an account
  // without the sheet.
  std::string tokenFor(const std::string& characterId) { return auth.issueToken("acc-" + characterId, "s-" + characterId); }
  bj::object hello(const std::string& characterId) {
    return bj::object{{"t", "sim_hello"},     {"clientSimVersion", 1},         {"name", "Hero"},
                      {"token", tokenFor(characterId)}, {"characterId", characterId}, {"clientPlatform", "linux"}};
  }
  Client open(const std::string& characterId) {
    auto inbox = std::make_shared<Inbox>();
    auto link = server->connectLink(nullptr, Inbox::senderTo(inbox));
    return Client{link, inbox, characterId};
  }
  // Seeded, welcomed and ready.
  Client join(const std::string& characterId, bool ready = true) {
    // Seeds only when nothing is stored, so a sheet the test saved itself is kept. The outcome of
    // the hello is not checked: a refused client is returned too, with the errors in its inbox.
    if (!sheets.loadAsService("acc-" + characterId, characterId).get()) seed(characterId);
    Client c = open(characterId);
    c.send(hello(characterId));
    ex.runUntilIdle();
    if (ready) {
      c.send(bj::object{{"t", "sim_ready"}});
      ex.runUntilIdle();
    }
    return c;
  }
  void tick(int n = 1) {
    for (int i = 0; i < n; ++i) {
      // The clock moves before the tick, by the same step the tick is given: 50 ms is 0.05 s, so
      // tick(12) passes 600 ms.
      nowMs += 50;
      server->tickActiveShards(0.05);
      ex.runUntilIdle();
    }
  }
  static bj::object intent(bj::object body) { return bj::object{{"t", "sim_intent"}, {"intent", std::move(body)}}; }
  // Null once the character has left the world, which tests use to check that a session ended.
  HeadlessActor* actor(const std::string& characterId) { return shard->world().actorState("chr-" + characterId); }
};

}  // namespace shard_fixture
