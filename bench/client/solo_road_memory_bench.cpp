// What solo play holds in memory along a long road, headless over the drawn
// bundle: the city, a tour of every floor of the catalogue and back (twice),
// then the first dungeon (each of its floors, the boss, out through the
// exit so that the run closes) and back to the city. Reports the heap in
// use (glibc's count of allocated bytes) and the resident size after each
// stage; the benchmarks keep the heap, so the resident size falls only
// where the game hands freed pages back. What a left floor or a closed
// dungeon still holds shows as the heap after it over the heap before it.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_solo_session.h"
#include "process_memory.h"
#include "components/catalogs/dungeon_floors.h"
#include "components/game/map/world_manager.h"
#include "components/game/sim/game_world_sim_bridge.h"
#include "components/game/world/dungeon_instance.h"
#include "components/game/world/travel_fixtures.h"
#include "sim/client_runtime.h"
#include "sim/protocol/intent.h"
#include "sim/protocol/intent_combat.h"
#include "sim/world/headless_dungeon_state.h"

namespace solo_road_memory_bench_detail {

using namespace vorthune;

// The cellar and the stair into the first dungeon.
constexpr int64_t kCellarFloor = -1;
constexpr TileXY kWarrensStair{158, 136};
constexpr int64_t kRatKing = 1010;

struct Road : bench_support::BenchSoloSession {
  engine::gfx::Image target = engine::gfx::Image::create(1280, 720);
  bool ready = false;

  Road() {
    if (!loadBundle("vorthune-road-memory-bench")) return;
    ready = start(
        100, {100, 110}, [this] { frame(); }, 12.0);
  }
  SoloWorld& solo() { return *session->solo; }
  void frame() { drawnFrame(target); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  void played(engine::Future<void> f) {
    for (int i = 0; i < 600 && !f.isReady(); ++i) frame();
  }
  void travel(int64_t floorId, int64_t x, int64_t y) {
    played(session->world->travel().changeFloor(floorId, x, y));
    frames(60);
  }
  void stairs(TileXY at) {
    solo().placeCharacterAt(at.x, at.y);
    frames(3);
    played(solo().fixtures()->tryStairsAt(at.x, at.y));
    frames(20);
  }

  // Every floor of the catalogue in turn, then the city again.
  void tour() {
    std::vector<std::pair<int64_t, TileXY>> floors;
    for (const DungeonFloor& f : DungeonFloors::floors())
      if (f.id != 100) floors.push_back({f.id, {f.startX, f.startY}});
    for (const auto& [id, tile] : floors) travel(id, tile.x, tile.y);
    travel(100, 100, 110);
  }

  // Into the warrens, down every floor, the boss felled, out through the
  // exit; true when the run closed.
  bool dungeonRun() {
    travel(kCellarFloor, kWarrensStair.x - 1, kWarrensStair.y);
    stairs(kWarrensStair);
    auto inst = DungeonInstanceService::current();
    if (!inst) return false;
    for (size_t i = 0; i < inst->floorIds.size(); ++i)
      travel(inst->floorIds[i], inst->floors[i].startX, inst->floors[i].startY);
    const int64_t deepest = inst->deepestFloorId();
    const TileXY exit = inst->deepestBossEntry();
    travel(deepest, exit.x, exit.y);
    if (!fellTheBoss(deepest)) return false;
    stairs(exit);
    frames(60);
    travel(100, 100, 110);
    return !DungeonInstanceService::current();
  }
  bool fellTheBoss(int64_t floorId) {
    HeadlessDungeonState& sim = solo().bridge()->world().state();
    int64_t kingId = 0;
    TileXY at{};
    for (const HeadlessMonsterSnapshot* m : sim.monsters.onFloor(floorId))
      if (m->spriteId == kRatKing && m->alive) {
        kingId = m->entityId;
        at = {int64_t(m->worldX) / 16, int64_t(m->worldY) / 16};
      }
    if (!kingId) return false;
    for (TileXY n : {TileXY{at.x - 1, at.y}, TileXY{at.x + 1, at.y}, TileXY{at.x, at.y - 1}, TileXY{at.x, at.y + 1}})
      if (solo().worldManager()->getObstaclesLayer()->isWalkable(n.x, n.y)) {
        solo().placeCharacterAt(n.x, n.y);
        break;
      }
    frames(3);
    for (int i = 0; i < 40; ++i) {
      HeadlessMonsterSnapshot* king = sim.monsters.find(kingId);
      if (!king || !king->alive) return true;
      king->hp = 1;
      solo().runtime()->submitIntent(makeIntent(AttackEntityIntent{.actorId = "local", .entityId = kingId}));
      frames(20);
    }
    const HeadlessMonsterSnapshot* king = sim.monsters.find(kingId);
    return !king || !king->alive;
  }
};

void BM_SoloRoadMemory(benchmark::State& state) {
  for (auto _ : state) {
    Road road;
    if (!road.ready) {
      state.SkipWithError("no drawn bundle or the world did not load");
      return;
    }
    road.frames(120);
    const auto stage = [&](const std::string& at) { bench_support::recordMemory(state, at); };
    stage("start");
    road.tour();
    stage("toured");
    road.tour();
    stage("toured_twice");
    state.counters["dungeon_closed"] = road.dungeonRun() ? 1 : 0;
    stage("dungeon");
  }
}
BENCHMARK(BM_SoloRoadMemory)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace solo_road_memory_bench_detail
