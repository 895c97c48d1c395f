// The world model's hot paths: the walk test every placement and path query
// asks, the door deltas of a snapshot, and bringing a world up to date from
// one step's events.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/rng.h"
#include "sim/protocol/events.h"
#include "sim/world/headless_dungeon_state.h"
#include "sim/world/headless_event_applier.h"

using namespace vorthune;

namespace {

// Also the bound of the random coordinates below, so they stay within 0 to 255 and inside the map.
constexpr int64_t kSide = 256;

const TileCollision& noOverrides() {
  static const TileCollision table;
  return table;
}

// 256 x 256 of ground, 30 % walls, `doors` doors spread over the floor.
CachedFloorMap floorMap(uint64_t seed, int64_t doors) {
  Rng rng(seed);
  LayerMatrix ground(kSide, kSide), obstacles(kSide, kSide);
  for (int64_t y = 0; y < kSide; ++y)
    for (int64_t x = 0; x < kSide; ++x) {
      ground.set(x, y, 1);
      if (rng.nextInt(100) < 30) obstacles.set(x, y, 1);
    }
  // Doors are set after the walls and replace what the tile held. Two draws can meet on one tile,
  // so `doors` is the most a floor can have, not an exact count.
  for (int64_t i = 0; i < doors; ++i) obstacles.set(rng.nextInt(kSide), rng.nextInt(kSide), 6101);
  return CachedFloorMap(kSide, kSide, {{"ground", ground}, {"obstacles", obstacles}});
}

// A busy floor: 200 players and 300 monsters hold tiles, some overlays.
struct BusyWorld {
  HeadlessDungeonState w;
  std::vector<TileXY> probes;
  BusyWorld() {
    // The map comes first, so the players, claims and overlays below are put on a floor that
    // already exists.
    w.ensureFloorMap(100, floorMap(3, 40), {}, &noOverrides());
    Rng rng(9);
    for (int i = 0; i < 200; ++i) {
      w.addActor(HeadlessActor("p" + std::to_string(i), 100, static_cast<double>(rng.nextInt(kSide) * 16),
                               static_cast<double>(rng.nextInt(kSide) * 16)));
    }
    // These monsters are only claims in the occupancy, with ids 2000 to 2299; no monster is
    // spawned, as the walk test is what gets measured.
    for (int64_t i = 0; i < 300; ++i)
      w.occupancy.claimForSpawn(100, monsterOccupantId(2000 + i), rng.nextInt(kSide), rng.nextInt(kSide));
    for (int i = 0; i < 40; ++i) w.walkBlockOverlays.set(FloorTile{100, rng.nextInt(kSide), rng.nextInt(kSide)}, 3);
    // 4,096 is a power of two, which lets the benchmark wrap its index with & 4095 instead of a
    // division: 4,096 becomes 0 again. Change both together.
    for (int i = 0; i < 4096; ++i) probes.push_back({rng.nextInt(kSide), rng.nextInt(kSide)});
  }
};

void BM_CanWalkTile(benchmark::State& state) {
  // Static, so the runs with and without stairs share one world and the same probes.
  static BusyWorld world;
  HeadlessDungeonState::WalkExceptions except;
  // The id of one of the claims made above, so the test runs as for a monster that holds a tile
  // itself.
  except.monsterId = 2001;
  except.allowStairs = state.range(0) != 0;
  size_t i = 0;
  for (auto _ : state) {
    const TileXY t = world.probes[i++ & 4095];
    benchmark::DoNotOptimize(world.w.canWalkTile(100, t.x, t.y, except));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CanWalkTile)->Arg(1)->Arg(0)->ArgName("allowStairs");

// Seven floors in scope, 300 doors among them, no toggles since the last
// snapshot: the common case of every snapshot.
void BM_FloorDynamicsWireFor(benchmark::State& state) {
  static HeadlessDungeonState w;
  static const std::vector<int64_t> scope = [] {
    std::vector<int64_t> ids;
    for (int64_t f = 0; f < 7; ++f) {
      // Six floors of 43 doors and one of 42 make the 300. Each floor has its own seed, 11 to 17,
      // so their layouts differ.
      w.ensureFloorMap(100 + f, floorMap(11 + static_cast<uint64_t>(f), f < 6 ? 43 : 42), {}, &noOverrides());
      ids.push_back(100 + f);
    }
    return ids;
  }();
  for (auto _ : state) benchmark::DoNotOptimize(w.floorDynamicsWireFor(scope));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FloorDynamicsWireFor);

// One step's worth of events for 100 players: status timers, sales, pickups,
// coin grants, flags and a few moves.
void BM_ApplyStep(benchmark::State& state) {
  // Local, not static as in the benchmarks above: applying events changes the world, so each call
  // of the function starts from a new one.
  HeadlessDungeonState w;
  w.ensureFloorMap(100, floorMap(5, 0), {}, &noOverrides());
  std::vector<std::string> ids;
  for (int i = 0; i < 100; ++i) {
    ids.push_back("p" + std::to_string(i));
    w.addActor(HeadlessActor(ids.back(), 100, 16.0 * (i % 200), 16.0 * (i / 200)));
  }
  SimEvents events;
  Rng rng(2);
  // Fifty events a player on average, each of the eight kinds drawn about 625 times. The fixed
  // seed keeps the batch the same from run to run.
  while (events.size() < 5000) {
    const std::string& id = ids[static_cast<size_t>(rng.nextInt(100))];
    switch (rng.nextInt(8)) {
      case 0: {
        FightStatusEvent e;
        e.actorId = id;
        e.remainingSeconds = 3;
        events.push_back(makeEvent(e));
        break;
      }
      case 1: {
        CombatStatusEvent e;
        e.actorId = id;
        e.remainingSeconds = 10;
        e.monstersTargeting = true;
        events.push_back(makeEvent(e));
        break;
      }
      case 2: {
        ShopSellEvent e;
        e.actorId = id;
        e.goldGained = 3;
        events.push_back(makeEvent(e));
        break;
      }
      case 3: {
        LootGrantedEvent e;
        e.actorId = id;
        e.currencyItemClassId = 2150;
        e.currencyAmount = 4;
        events.push_back(makeEvent(e));
        break;
      }
      case 4: {
        StunProtectionEvent e;
        e.actorId = id;
        e.remainingSeconds = 1;
        events.push_back(makeEvent(e));
        break;
      }
      case 5: {
        TravelEvent e;
        e.actorId = id;
        e.floorId = 100;
        // A random tile of the same floor, drawn without asking whether it is a wall or taken.
        e.toX = rng.nextInt(kSide);
        e.toY = rng.nextInt(kSide);
        events.push_back(makeEvent(e));
        break;
      }
      case 6: {
        ActorShieldEvent e;
        e.actorId = id;
        e.shield = 5;
        e.remainingSeconds = 2;
        events.push_back(makeEvent(e));
        break;
      }
      default: {
        EntitySnapshotEvent e;  // passes without effect
        e.entityId = 5;
        events.push_back(makeEvent(e));
        break;
      }
    }
  }
  HeadlessEventApplier applier(w);
  // The same batch is applied again and again to one world, so from the second iteration on it
  // meets the state the previous one left.
  for (auto _ : state) applier.apply(events);
  // Counts events, not batches: the rate reported is events applied per second.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(events.size()));
}
BENCHMARK(BM_ApplyStep)->Unit(benchmark::kMicrosecond);

}  // namespace
