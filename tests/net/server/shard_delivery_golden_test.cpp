// A recorded run of delivery: four clients on two floors (one of them an
// admin who turns invisible and back, one far from the others so its
// interest is narrower) send moves, heartbeats and admin commands while
// monsters stand on both floors, and the rules' own calls deliver snapshot batches
// with the admin's events mixed in. Every message each client receives, as
// the exact text sent, is compared with a golden recorded with the delivery
// that judged each batch for each receiver in turn: building a batch once per
// group of receivers must not move, add, drop or alter a single byte. The
// town NPCs of both floors stand in the run, so their first roaming steps
// ride in the first monster batches.
//
// To record it anew (only when the wire is meant to change), run the test
// with VORTHUNE_UPDATE_GOLDEN=1; it then writes the file and passes.
#include <filesystem>

#include "net/server/shard_fixture.h"
#include "sim/protocol/event_presence.h"
#include "sim/protocol/event_social.h"
#include "sim/protocol/events.h"
#include "support/golden_lines.h"

namespace shard_delivery_golden_test {

using namespace shard_fixture;

std::filesystem::path goldenPath() {
  return std::filesystem::path(VORTHUNE_TEST_FIXTURES) / "net" / "shard_delivery.golden";
}

struct Recorded {
  std::string name;
  Client client;
  std::shared_ptr<std::vector<std::string>> texts;
};

class ShardDeliveryGoldenTest : public ShardFixture {
 protected:
  void SetUp() override {
    capacity = 8;
    SimShardConfig c = config();
    c.dungeonFactory = [this](WorldNeighbours* neighbours) {
      // The world's clock pinned too: the Zorer Iziru's schedule follows it,
      // and its status would join the batches in an enlistment window.
      auto w = std::make_unique<HeadlessDungeonState>(HeadlessDungeonState::Options{
          .randomSeed = 3, .combatRandomSeed = 5, .neighbours = neighbours, .utcClock = [this] { return nowMs; }});
      w->ensureFloorMap(101, *openFloor(200), {}, &table);
      w->ensureFloorMap(102, *openFloor(200), {}, &table);
      for (int64_t i = 0; i < 12; ++i) {
        HeadlessDungeonState::MonsterSpawn s;
        s.floorId = 101 + i % 2;
        s.tileX = 96 + (i * 5) % 20;
        s.tileY = 100 + (i * 3) % 14;
        s.hp = 100000;
        s.damage = 1;
        s.speed = 2;
        s.experienceReward = 1;
        w->spawnMonster(s);
      }
      return w;
    };
    shard = SimShard::create(c);
    server = std::make_unique<SimServer>(auth, shard);
  }

  Recorded joinRecorded(const std::string& id, int64_t floorId, int64_t gridX, int64_t gridY) {
    bj::object sheet = sheetAt(1, gridX, gridY);
    sheet["floorId"] = floorId;
    seed(id, sheet);
    auto texts = std::make_shared<std::vector<std::string>>();
    auto link = server->connectLink(nullptr, [texts](const std::string& text) { texts->push_back(text); });
    Client c{link, nullptr, id};
    c.send(hello(id));
    ex.runUntilIdle();
    c.send(bj::object{{"t", "sim_ready"}});
    ex.runUntilIdle();
    return Recorded{id, c, texts};
  }

  static SimEventPtr snapshot(int64_t entityId, int64_t floorId, double x, double y,
                              std::optional<std::string> owner = std::nullopt) {
    EntitySnapshotEvent e{.entityId = entityId, .floorId = floorId, .worldX = x, .worldY = y};
    e.disposition.ownerActorId = std::move(owner);
    return makeEvent(std::move(e));
  }

  static bj::object move(int64_t floorId, int64_t x, int64_t y, int64_t dirX) {
    return intent({{"type", "move_start"}, {"floorId", floorId}, {"fromX", x}, {"fromY", y}, {"dirX", dirX}, {"dirY", 0}});
  }

  // The whole run; every client's messages from the moment all are ready.
  std::vector<std::string> run() {
    std::vector<Recorded> clients;
    clients.push_back(joinRecorded("a", 101, 101, 107));
    clients.push_back(joinRecorded("adm", 101, 104, 107));
    clients.push_back(joinRecorded("far", 101, 190, 190));
    clients.push_back(joinRecorded("c", 102, 101, 107));
    actor("adm")->admin = true;
    for (auto& r : clients) r.texts->clear();
    const int64_t admClient = shard->connections()[1]->clientId;
    for (int t = 0; t < 8; ++t) {
      Client& a = clients[0].client;
      Client& adm = clients[1].client;
      Client& far = clients[2].client;
      Client& c = clients[3].client;
      a.send(t % 2 ? intent({{"type", "heartbeat"}}) : move(101, 101 + t / 2, 107, 1));
      if (t == 1) adm.send(intent({{"type", "chat"}, {"text", "/invisible"}}));
      if (t == 6) adm.send(intent({{"type", "chat"}, {"text", "/invisible off"}}));
      adm.send(move(101, 104, 107 + t / 2, t % 2 ? -1 : 1));
      far.send(intent({{"type", "heartbeat"}}));
      c.send(move(102, 101, 107, t % 2 ? 1 : -1));
      ex.runUntilIdle();
      // Batches a rule delivers itself: snapshots near and far on both
      // floors, one owned by the far client, and the admin's own events.
      const double drift = 16.0 * t;
      shard->deliverEvents({snapshot(900, 101, 1616 + drift, 1712), snapshot(901, 101, 3040, 3040),
                            snapshot(902, 102, 1616, 1712 - drift), snapshot(903, 101, 600, 600, "chr-far"),
                            makeEvent(MoveStartedEvent{.actorId = "chr-adm", .floorId = 101}),
                            makeEvent(ChatEvent{.actorId = "chr-adm", .channel = "say", .text = "hidden?"}),
                            makeEvent(ActorLeftEvent{.actorId = "chr-adm"})});
      shard->deliverEvents({makeEvent(MoveStartedEvent{.actorId = "chr-adm", .floorId = 101}),
                            snapshot(904, 102, 1700, 1700)},
                           admClient);
      tick();
    }
    std::vector<std::string> lines;
    for (const auto& r : clients) {
      for (const auto& text : *r.texts) lines.push_back(r.name + "\t" + text);
    }
    return lines;
  }
};

TEST_F(ShardDeliveryGoldenTest, EveryClientReceivesTheRecordedBytesInOrder) {
  const std::vector<std::string> lines = run();
  // The run must reach what the golden guards, or it guards nothing.
  auto count = [&](const std::string& name, const std::string& needle) {
    size_t n = 0;
    for (const auto& l : lines) n += l.rfind(name + "\t", 0) == 0 && l.find(needle) != std::string::npos;
    return n;
  };
  ASSERT_GT(count("a", "\"entity_snapshot\""), 0u);
  ASSERT_GT(count("far", "\"entityId\":903"), 0u);
  ASSERT_EQ(count("far", "\"entityId\":900"), 0u);
  ASSERT_GT(count("c", "\"entityId\":902"), 0u);
  ASSERT_EQ(count("a", "\"hidden?\""), 8u);
  ASSERT_EQ(count("adm", "\"admin_command_applied\""), 2u);
  ASSERT_GT(count("adm", "\"chr-adm\""), count("a", "\"chr-adm\""));
  const auto recorded = test::goldenLines(goldenPath(), lines);
  if (!recorded) return;
  const std::vector<std::string>& golden = *recorded;
  for (size_t i = 0; i < std::min(lines.size(), golden.size()); ++i) {
    ASSERT_EQ(lines[i], golden[i]) << "message " << i;
  }
  ASSERT_EQ(lines.size(), golden.size());
}

}  // namespace shard_delivery_golden_test
