// A shard serving 64 or 512 ready connections over a busy world (2,000
// monsters on 20 floors of 160 x 160, the players on 16 of them): per tick
// every player sends one intent (moves and heartbeats in turn) through the
// shard's intent handling, then the shard's tick runs the world step and
// delivers its events to every receiver by floor interest. Budget: 3 ms mean
// per tick with 64 connections, 15 ms with 512.
// BM_ShardTickWildFloors: the same 64 players, their 16 floors filled by the
// world's own wild spawns (one zone a floor, 125 monsters each: 2,000 in
// all), as a world server fills the floors its players stand on. Goal: mean
// 1 ms, p99 2 ms per tick.
// The second benchmark is the tick-200 checkpoint of 64 sheets of about
// 20 KB each, on the main thread (memory store). Budget: 5 ms.
#include <benchmark/benchmark.h>

#include <boost/json.hpp>
#include <map>
#include <utility>

#include "../client/frame_timing.h"
#include "../common/once_run.h"
#include "../common/wild_floor.h"
#include "net/server/sim_shard.h"
#include "platform/net/message_pieces.h"
#include "platform/net/websocket_compression.h"
#include "platform/runtime/executor.h"
#include "sim/monsters/wild_spawns.h"
#include "sim/protocol/event_combat.h"
#include "imports/tile_collision.h"
#include "sim/world/headless_dungeon_state.h"
#include "sim/world/world_neighbours.h"

namespace {

using namespace vorthune;
namespace bj = boost::json;

constexpr int64_t kFloors = 20, kSide = 160, kMonsters = 2000, kPlayers = 64, kPlayerFloors = 16;
constexpr int64_t kMaxConnections = 512;

LayerMatrix benchFilled(int64_t value) {
  LayerMatrix m(kSide, kSide);
  for (int64_t y = 0; y < kSide; ++y)
    for (int64_t x = 0; x < kSide; ++x) m.set(x, y, value);
  return m;
}

// What a message costs on a WebSocket that compresses as ours do: the
// frame a server sends a peer that took compression (no context kept from
// message to message, a piece shared by several receivers deflated once).
int64_t wireFrameBytes(std::span<const engine::MessagePiece> pieces) {
  return int64_t(engine::serverTextFrame(pieces, engine::kWebSocketCompression.windowBits).size());
}

struct BusyShard {
  engine::VirtualExecutor ex;
  int64_t nowMs = 1'800'000'000'000;
  AccountAuth auth{"bench-secret", [this] { return nowMs / 1000; }};
  MemoryCharacterSheetStore sheets;
  NullCharacterLeaseStore leases{[this] { return nowMs; }};
  UnavailableShardServices services;
  TileCollision table;
  std::shared_ptr<SimShard> shard;
  std::vector<SimConnectionPtr> conns;
  std::vector<bj::object> intents[2];
  int64_t bytesOut = 0, messagesOut = 0, wireBytesOut = 0;
  int64_t tick = 0;
  SimEvents fight;                 // delivered in each tick's batch as the world step's own
  bool wire = false;               // the bytes on a compressing WebSocket measured
  int64_t playerFloors;
  std::string* sample = nullptr;  // the first receiver's next message, when asked
  bool mixed = false;             // half the players step while the others beat, in turn

  explicit BusyShard(size_t sheetPadding, int64_t players = kPlayers, bool wildFloors = false,
                     int64_t monsters = kMonsters, int64_t playerFloors = kPlayerFloors)
      : playerFloors(playerFloors) {
    SimShardConfig c;
    c.auth = &auth;
    c.leases = &leases;
    c.capacity = players;
    c.shardId = "bench";
    c.sheets = &sheets;
    c.services = &services;
    c.now = [this] { return nowMs; };
    c.dungeonFactory = [this, wildFloors, monsters](WorldNeighbours* neighbours) {
      auto w = std::make_unique<HeadlessDungeonState>(
          HeadlessDungeonState::Options{.randomSeed = 7, .combatRandomSeed = 11, .neighbours = neighbours});
      LayerMap layers{{"ground", benchFilled(1)}, {"obstacles", benchFilled(0)}};
      for (int64_t f = 0; f < kFloors; ++f)
        w->ensureFloorMap(200 + f, CachedFloorMap(kSide, kSide, layers), {}, &table);
      if (wildFloors) {
        for (int64_t f = 0; f < kPlayerFloors; ++f)
          w->wildSpawns.setFloor(bench::openWildField(200 + f, kSide, {5}, kMonsters / kPlayerFloors));
        return w;
      }
      for (int64_t i = 0; i < monsters; ++i) {
        HeadlessDungeonState::MonsterSpawn s;
        s.floorId = 200 + i % kFloors;
        s.tileX = 10 + (i * 7) % 140;
        s.tileY = 10 + (i * 13) % 140;
        s.hp = 1000000;
        s.experienceReward = 10;
        w->spawnMonster(s);
      }
      return w;
    };
    shard = SimShard::create(std::move(c));
    const std::string padding(sheetPadding, 'x');
    for (int64_t p = 0; p < players; ++p) {
      const std::string id = "p" + std::to_string(p);
      const int64_t floor = 200 + p % playerFloors;
      // Up to 32 a floor side by side in a band of seven rows.
      const int64_t gridX = 20 + (p / playerFloors) % 120, gridY = 20 + p % 7;
      bj::object sheet{{"sheetRevision", 1}, {"floorId", floor}, {"gridX", gridX}, {"gridY", gridY}};
      if (!padding.empty()) sheet["notes"] = padding;
      (void)sheets.save("acc-" + id, id, 0, sheet);
      bj::object hello{{"t", "sim_hello"},
                       {"clientSimVersion", 1},
                       {"token", auth.issueToken("acc-" + id, "s-" + id)},
                       {"characterId", id}};
      auto f = shard->connectAuthenticated(
          hello, [] {},
          [this, p](const std::string& text) {
            const engine::MessagePiece whole[] = {{text}};
            count(p, whole);
          });
      ex.runUntilIdle();
      auto conn = f.get();
      conn->sendPieces = [this, p](std::span<const engine::MessagePiece> pieces) { count(p, pieces); };
      shard->handleHello(conn, hello);
      shard->handleReady(conn);
      conns.push_back(conn);
      intents[0].push_back(bj::object{{"t", "sim_intent"},
                                      {"intent", bj::object{{"type", "move_start"}, {"floorId", floor},
                                                            {"fromX", gridX}, {"fromY", gridY},
                                                            {"dirX", 1}, {"dirY", 0}}}});
      intents[1].push_back(bj::object{{"t", "sim_intent"}, {"intent", bj::object{{"type", "heartbeat"}}}});
    }
    ex.runUntilIdle();
    for (int i = 0; i < 40; ++i) runTick();
  }

  void count(int64_t player, std::span<const engine::MessagePiece> pieces) {
    for (const auto& piece : pieces) bytesOut += int64_t(piece.text.size());
    ++messagesOut;
    if (player == 0 && sample) *std::exchange(sample, nullptr) = engine::joinPieces(pieces);
    if (wire) wireBytesOut += wireFrameBytes(pieces);
  }

  void runTick() {
    nowMs += 50;
    for (size_t i = 0; i < conns.size(); ++i) shard->handleIntent(conns[i], intents[(tick + (mixed ? i : 0)) % 2][i]);
    // Delivered after the intents, whose answers are held for the tick: the
    // fight goes out in the tick's one batch, as the world step's own would.
    if (!fight.empty()) shard->deliverEvents(fight);
    shard->tickStep(0.05);
    ex.runUntilIdle();
    ++tick;
  }
};

// Each player is hit and healed, wounds a monster of its own floor (one a
// player, as the world's ids give them) and is told its combat status, as
// a monster's hits keep it in combat.
SimEvents fightOf(BusyShard& busy) {
  SimEvents fight;
  std::map<int64_t, std::vector<const HeadlessMonsterSnapshot*>> onFloor;
  for (size_t p = 0; p < busy.conns.size(); ++p) {
    const std::string& id = busy.conns[p]->actorId;
    const int64_t floorId = busy.shard->world().actorState(id)->floorId;
    auto [it, fresh] = onFloor.try_emplace(floorId);
    if (fresh) it->second = busy.shard->world().monstersOnFloor(floorId);
    const int64_t monster = it->second[(p / busy.playerFloors) % it->second.size()]->entityId;
    fight.push_back(makeEvent(ActorDamagedEvent{.actorId = id, .damageDealt = 4, .hp = 96, .maxHp = 100}));
    fight.push_back(makeEvent(ActorHealedEvent{.actorId = id, .hp = 100, .maxHp = 100}));
    fight.push_back(makeEvent(EntityDamagedEvent{.entityId = monster, .damageDealt = 9}));
    fight.push_back(makeEvent(CombatStatusEvent{
        .actorId = id, .remainingSeconds = 10, .monstersTargeting = true, .targeterEntityIds = {monster}}));
  }
  return fight;
}

// Where a receiver's bytes go: one more tick's message to the first player,
// its events' text by type (bytes a tick), and the events a tick.
void reportEventBytes(benchmark::State& state, BusyShard& busy) {
  std::string text;
  busy.sample = &text;
  busy.runTick();
  busy.sample = nullptr;
  if (text.empty()) return;
  const bj::value message = bj::parse(text);
  const auto* events = message.as_object().if_contains("events");
  if (!events) return;
  std::map<std::string, double> bytes;
  for (const auto& e : events->as_array())
    bytes[std::string(e.as_object().at("type").as_string())] += double(bj::serialize(e).size() + 1);
  for (const auto& [type, n] : bytes) state.counters["B_" + type] = n;
  state.counters["eventsPerPlayerPerTick"] = double(events->as_array().size());
}

// Bytes (of the messages' text, and on a compressing wire when measured)
// and messages a player a tick over the timed ticks.
void reportTraffic(benchmark::State& state, const BusyShard& busy, int64_t bytesBefore, int64_t messagesBefore,
                   int64_t wireBefore, int64_t ticksBefore) {
  const double players = double(busy.conns.size());
  const double ticks = double(std::max<int64_t>(1, busy.tick - ticksBefore));
  const double perTick = double(busy.bytesOut - bytesBefore) / ticks;
  state.counters["bytesOutPerTick"] = benchmark::Counter(perTick);
  state.counters["bytesPerPlayerPerTick"] = benchmark::Counter(perTick / players);
  state.counters["messagesPerPlayerPerTick"] =
      benchmark::Counter(double(busy.messagesOut - messagesBefore) / ticks / players);
  if (busy.wire)
    state.counters["wireBytesPerPlayerPerTick"] =
        benchmark::Counter(double(busy.wireBytesOut - wireBefore) / ticks / players);
}

void runAndReport(benchmark::State& state, BusyShard& busy, bool byEvent = false) {
  const int64_t bytesBefore = busy.bytesOut, messagesBefore = busy.messagesOut, wireBefore = busy.wireBytesOut;
  const int64_t ticksBefore = busy.tick;
  // Each tick in the thread's CPU time: its 99th percentile beside the mean.
  const std::vector<double> ms = bench_frame_timing::timeFrames(state, [&] { busy.runTick(); });
  if (!ms.empty()) state.counters["tickP99Ms"] = bench_frame_timing::percentile(ms, 99);
  reportTraffic(state, busy, bytesBefore, messagesBefore, wireBefore, ticksBefore);
  if (byEvent) reportEventBytes(state, busy);
}

// Also at 512 connections over 10,000 monsters. Reports the bytes sent a
// tick and per player a tick over the timed ticks (goal: 2 KB a player).
void BM_ShardTickWithDelivery(benchmark::State& state) {
  BusyShard busy(0, state.range(0), false, state.range(1));
  runAndReport(state, busy);
}
// BM_ShardTickMixedIntents: the same, but in each tick half the players
// step and the other half send their heartbeat (in turn), as a crowd's
// intents come: a heartbeat's answer must not cost every receiver a pass.
void BM_ShardTickMixedIntents(benchmark::State& state) {
  BusyShard busy(0, state.range(0), false, kMonsters);
  busy.mixed = true;
  runAndReport(state, busy);
}
BENCHMARK(BM_ShardTickMixedIntents)
    ->ArgName("connections")
    ->Arg(128)
    ->Arg(kMaxConnections)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_ShardTickWithDelivery)
    ->ArgNames({"connections", "monsters"})
    ->Args({kPlayers, kMonsters})
    ->Args({kMaxConnections, kMonsters})
    ->Args({kMaxConnections, 10000})
    ->Unit(benchmark::kMillisecond);

// BM_ShardTickFightingCrowd: the same ticks, and in each one every player is
// hit, heals and is told its combat status, and the monster it fights on its
// floor is wounded, as a batch of the world step's. 32 players a floor: a doubling of the players doubles
// the floors, so what one receiver sees stays the same and the shard's work
// should double, no more. Goal: at most 2 KB a player a tick on the wire and
// 15 ms a tick at 512 players, each doubling of players at most 2.0 times the
// tick. The `B_<type>` counters are one receiver's bytes of each event type.
constexpr int64_t kFightersAFloor = 32;
void BM_ShardTickFightingCrowd(benchmark::State& state) {
  BusyShard busy(0, state.range(0), false, state.range(1), state.range(0) / kFightersAFloor);
  busy.fight = fightOf(busy);
  runAndReport(state, busy, true);
}
BENCHMARK(BM_ShardTickFightingCrowd)
    ->ArgNames({"connections", "monsters"})
    ->Args({128, kMonsters})
    ->Args({256, kMonsters})
    ->Args({kMaxConnections, kMonsters})
    ->Unit(benchmark::kMillisecond);

// BM_ShardTickOnTheWire: 512 players walking (fight:0) or fighting
// (fight:1), each message deflated as a compressing WebSocket sends it, on
// the tick's own thread as the server does. Goal: walking, at most six
// times the 89 B a player a tick a binary delta of the same ticks takes.
void BM_ShardTickOnTheWire(benchmark::State& state) {
  BusyShard busy(0, kMaxConnections, false, kMonsters);
  busy.wire = true;
  if (state.range(0)) busy.fight = fightOf(busy);
  for (int i = 0; i < (bench_once::kOnceRun ? 0 : 20); ++i) busy.runTick();  // warm, as before
  runAndReport(state, busy, state.range(0) != 0);
}
BENCHMARK(BM_ShardTickOnTheWire)->ArgName("fight")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ShardTickWildFloors(benchmark::State& state) {
  BusyShard busy(0, kPlayers, true);
  int64_t monsters = 0;
  for (int64_t f = 0; f < kPlayerFloors; ++f) monsters += int64_t(busy.shard->world().monstersOnFloor(200 + f).size());
  if (monsters != kMonsters) state.SkipWithError("the players' floors did not fill");
  for (auto _ : state) busy.runTick();
  state.counters["monsters"] = double(monsters);
}
BENCHMARK(BM_ShardTickWildFloors)->Unit(benchmark::kMillisecond);

void BM_ShardCheckpoint64Sheets(benchmark::State& state) {
  BusyShard busy(20 * 1024);
  for (auto _ : state) {
    for (const auto& conn : busy.conns) (void)busy.shard->checkpoint(conn);
    busy.ex.runUntilIdle();
  }
}
BENCHMARK(BM_ShardCheckpoint64Sheets)->Unit(benchmark::kMillisecond);

}  // namespace
