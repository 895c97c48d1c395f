// The Zorer Iziru's per-step costs: one tick of the event with four runs of
// 250 monsters and twenty players each on floor 104 (the hunt included), the
// hunt's distance field on its own, and the delivery plan
// of a batch of 1,000 events decided for 50 clients; and one arena step of
// five live matches.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include <boost/json.hpp>

#include "imports/creature_balance.h"
#include "sim/protocol/events.h"
#include "sim/protocol/intents.h"
#include "sim/quests/arena_authority.h"
#include "sim/quests/night_reign_authority.h"
#include "sim/server/night_reign_delivery.h"
#include "imports/tile_collision.h"
#include "sim/world/headless_dungeon_state.h"

#include "../common/percentile.h"

using namespace vorthune;

namespace {

// The function-local static is built on the first call and lives until the process ends, so the
// address given to ensureFloorMap outlasts every world built here.
const TileCollision& worldEventsNoOverrides() {
  static const TileCollision table;
  return table;
}

// A world whose four tiers enlist one minute before a period boundary and which is then ticked
// once on it. nowMs must stay declared ahead of w: the world's clock reads it through the captured
// this, and members are initialised in declaration order. For the same reason an instance has to
// stay where it was built, since the clock in a copy would still read the first object's nowMs.
struct WorldEventsBenchWorld {
  // A whole number of periods less 60,000 ms, so the 60,000 added at the end of the constructor
  // lands exactly on a multiple of kPeriodMs.
  int64_t nowMs = NightReignRules::kPeriodMs * 400000 - 60000;
  HeadlessDungeonState w;
  explicit WorldEventsBenchWorld(int64_t playersPerTier)
      : w([this] {
          HeadlessDungeonState::Options o;
          o.randomSeed = 3;
          // Reads nowMs at the time of each call, so a later change to the field is the world's
          // new time without building it again.
          o.utcClock = [this] { return nowMs; };
          return o;
        }()) {
    CreatureBalanceData::loadFromDecoded(boost::json::parse(
        R"({"creatures": [{"id": 20, "class_name": "ghoul", "hp": 40, "damage": 10, "group": 1, "role": "normal"},
          {"id": 21, "class_name": "wight", "hp": 60, "damage": 10, "group": 4, "role": "normal"},
          {"id": 22, "class_name": "shade", "hp": 60, "damage": 10, "group": 6, "role": "normal"},
          {"id": 23, "class_name": "lich", "hp": 60, "damage": 10, "group": 8, "role": "normal"}]})"));
    LayerMatrix ground(200, 200);
    for (int64_t y = 0; y < 200; ++y)
      for (int64_t x = 0; x < 200; ++x) ground.set(x, y, 1);
    for (int64_t floor : {101, 104}) {
      LayerMap layers{{"ground", ground}, {"obstacles", LayerMatrix(200, 200)}};
      w.ensureFloorMap(floor, CachedFloorMap(200, 200, layers), {}, &worldEventsNoOverrides());
    }
    // Indexed by tier: the players of tier 2 get 6 rebirths, those of tier 3 get 30.
    const int64_t rebirthsOf[4] = {0, 3, 6, 30};
    for (int64_t tier = 0; tier < 4; ++tier) {
      for (int64_t i = 0; i < playersPerTier; ++i) {
        const std::string id = "p" + std::to_string(tier) + "_" + std::to_string(i);
        // One tile row for each tier and one column for each player, at 16 units a tile: player 3
        // of tier 2 stands on tile (13, 12), which is (208, 192). No two players start on the same
        // tile.
        w.addActor(HeadlessActor(id, 101, double((10 + i) * 16), double((10 + tier) * 16)));
        HeadlessActor& a = *w.actorState(id);
        // Gold and rebirths are written before applyEnlist, so the enlistment is decided on these
        // values and not on a new actor's defaults.
        a.gold = 1000000;
        a.rebirths = rebirthsOf[tier];
        NightReignEnlistIntent enlist;
        enlist.actorId = id;
        enlist.tierIndex = tier;
        NightReignAuthority::applyEnlist(enlist, w);
      }
    }
    // Must follow every enlistment: the benchmarks read nightReign.runs as soon as the constructor
    // returns, and this tick is the one made with the clock on the boundary.
    nowMs += 60000;
    NightReignAuthority::tick(w, 0.05);
  }
};

void BM_NightReignTickFourFullRuns(benchmark::State& state) {
  WorldEventsBenchWorld world(20);
  size_t monsters = 0;
  // Counted once ahead of the loop, so the counter tells the size of the runs at the start of the
  // measurement.
  for (const auto& [tier, run] : world.w.nightReign.runs) monsters += size_t(run.monstersLeft());
  std::vector<double> micros;
  for (auto _ : state) {
    // The waves stay in their middle: a timer that ran out would end the runs.
    for (auto&& [tier, run] : world.w.nightReign.runs) run.phaseSecondsLeft = 100;
    // The library reports an average over the iterations; a percentile needs one sample for each
    // tick. Resetting the timers above stays out of the sample, though not out of the library's
    // own time.
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(NightReignAuthority::tick(world.w, 0.05));
    micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  // The hunt fields are rebuilt every 2 s (one step in 40): the p99 holds them.
  if (!micros.empty()) state.counters["p99_us"] = bench_percentile::nearestRank(micros, 99);
  state.counters["runs"] = double(world.w.nightReign.runs.size());
  state.counters["monsters"] = double(monsters);
}
BENCHMARK(BM_NightReignTickFourFullRuns)->Unit(benchmark::kMicrosecond);

// The hunt's distance field over one run's 88 by 88 interior with its
// twenty players, which a run rebuilds every 2 s.
void BM_NightReignHuntField(benchmark::State& state) {
  WorldEventsBenchWorld world(20);
  const NightReignRun* run = world.w.nightReign.runs.find(0);
  std::vector<NightReignTile> targets;
  // The targets are gathered once before the loop, so the timed part is the field alone, from the
  // same tiles in every iteration.
  for (const std::string& id : run->participants.values()) {
    const HeadlessActor* a = world.w.actorState(id);
    targets.emplace_back(a->tileX(), a->tileY());
  }
  const NightReignRect rect = NightReignRules::interiorRect(0);
  for (auto _ : state) benchmark::DoNotOptimize(NightReignAuthority::huntField(world.w, rect, targets));
  // With an interior of 88 by 88 this reports 7,744 cells.
  state.counters["cells"] = double(rect.width() * rect.height());
  state.counters["targets"] = double(targets.size());
}
BENCHMARK(BM_NightReignHuntField)->Unit(benchmark::kMicrosecond);

// The same field as a run rebuilds it every 2 s: the passable cells are kept
// on the run while the floor's doors stand.
void BM_NightReignHuntFieldOfARun(benchmark::State& state) {
  WorldEventsBenchWorld world(20);
  // Not const here, unlike in the benchmark above, because huntField receives the run itself as
  // its last argument. The world is not ticked in the loop, so what one call keeps on the run
  // still fits the next.
  NightReignRun* run = world.w.nightReign.runs.find(0);
  std::vector<NightReignTile> targets;
  for (const std::string& id : run->participants.values()) {
    const HeadlessActor* a = world.w.actorState(id);
    targets.emplace_back(a->tileX(), a->tileY());
  }
  const NightReignRect rect = NightReignRules::interiorRect(0);
  for (auto _ : state) benchmark::DoNotOptimize(NightReignAuthority::huntField(world.w, rect, targets, run));
  state.counters["cells"] = double(rect.width() * rect.height());
}
BENCHMARK(BM_NightReignHuntFieldOfARun)->Unit(benchmark::kMicrosecond);

void BM_NightReignDeliveryPlanThousandEventsFiftyClients(benchmark::State& state) {
  WorldEventsBenchWorld world(12);  // 48 players on floor 104, two more at home
  world.w.addActor(HeadlessActor("home1", 101, 16, 16));
  world.w.addActor(HeadlessActor("home2", 101, 32, 16));
  std::vector<std::string> clients;
  for (const auto& [id, a] : world.w.actors) clients.push_back(id);
  SimEvents batch;
  for (int i = 0; i < 1000; ++i) {
    // An even mix by i % 4: 250 run events, 250 marker events, 250 snapshots and 250 chat
    // messages.
    switch (i % 4) {
      case 0: {
        NightReignRunEvent e;
        e.actorId = clients[size_t(i) % clients.size()];
        batch.push_back(makeEvent(std::move(e)));
        break;
      }
      case 1: {
        NightReignMarkersEvent e;
        e.tierIndex = i % 4;
        batch.push_back(makeEvent(std::move(e)));
        break;
      }
      case 2: {
        EntitySnapshotEvent e;
        // Only i = 2, 6, 10 and so on come here, so the test alternates: 2 gives floor 104, 6
        // gives 101, 10 gives 104 again, 125 snapshots for each floor.
        e.floorId = i % 8 == 2 ? 104 : 101;
        batch.push_back(makeEvent(std::move(e)));
        break;
      }
      default: batch.push_back(makeEvent(ChatEvent{}));
    }
  }
  std::vector<uint8_t> keep;
  for (auto _ : state) {
    // One plan is built for the batch and then asked by all clients, so an iteration times both
    // the building and the 50 queries.
    auto plan = NightReignDeliveryPlan::forBatch(batch, world.w);
    for (const std::string& id : clients) {
      // Refilled with ones for each client, so no mark from the previous client carries over; the
      // vector lives outside the loop and its buffer is reused.
      keep.assign(batch.size(), 1);
      plan->keepAllowed(id, keep);
      benchmark::DoNotOptimize(keep.data());
    }
  }
  state.counters["clients"] = double(clients.size());
}
BENCHMARK(BM_NightReignDeliveryPlanThousandEventsFiftyClients)->Unit(benchmark::kMicrosecond);

// Five solo matches on floor 103, their timers held in the middle so no
// step ends one.
void BM_ArenaTickFiveMatches(benchmark::State& state) {
  HeadlessDungeonState w([] {
    HeadlessDungeonState::Options o;
    o.randomSeed = 4;
    o.utcClock = [] { return int64_t{1'800'000'000'000}; };
    return o;
  }());
  LayerMatrix ground(200, 200);
  for (int64_t y = 0; y < 200; ++y)
    for (int64_t x = 0; x < 200; ++x) ground.set(x, y, 1);
  // The exit, master and arena floors all get the same open map, so each floor a match may name is
  // present before the first start.
  for (int64_t floor : {ArenaConstants::kExitFloorId, ArenaConstants::kMasterFloorId, ArenaConstants::kArenaFloorId}) {
    LayerMap layers{{"ground", ground}, {"obstacles", LayerMatrix(200, 200)}};
    w.ensureFloorMap(floor, CachedFloorMap(200, 200, layers), {}, &worldEventsNoOverrides());
  }
  for (int i = 0; i < 5; ++i) {
    const std::string id = "p" + std::to_string(i);
    w.addActor(HeadlessActor(id, ArenaConstants::kMasterFloorId, double((99 + i) * 16), 101 * 16));
    // Brings the occupancy in line with the newly added actor before the match start is applied.
    w.syncActorOccupancy(id);
    StartArenaMatchIntent start;
    start.actorId = id;
    ArenaAuthority::applyStart(start, w);
  }
  // The list holds pointers to the world's own matches, so the loop can set their timers without
  // searching the map again.
  std::vector<ArenaMatchPtr> matches;
  for (const auto& [id, m] : w.arenaMatches) matches.push_back(m);
  for (auto _ : state) {
    // Set anew before every tick: however many iterations run, a step of 0.05 s starts from 50.5
    // and never gets near zero.
    for (const ArenaMatchPtr& m : matches) m->secondsLeft = 50.5;
    benchmark::DoNotOptimize(ArenaAuthority::tickMatches(w, 0.05));
  }
  // Reads 5 only if every start was accepted, which makes a refused one visible in the results.
  state.counters["matches"] = double(matches.size());
}
BENCHMARK(BM_ArenaTickFiveMatches)->Unit(benchmark::kMicrosecond);

}  // namespace
