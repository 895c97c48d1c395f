// BM_AutoHuntDecide: one decision of the auto-hunt brain through the
// server's view of a hunter with 40 monsters within range on an open floor
// (the view lists them, the brain picks, counts the crowd for the spell
// list and strikes). Budget: 20 us mean on one core.
#include <benchmark/benchmark.h>

#include "sim/bots/auto_hunt_authority.h"
#include "imports/tile_collision.h"
#include "sim/world/headless_dungeon_state.h"

namespace {

using namespace vorthune;

void BM_AutoHuntDecide(benchmark::State& state) {
  constexpr int64_t kFloor = 100, kSize = 40;
  TileCollision table;
  HeadlessDungeonState w;
  LayerMatrix ground(kSize, kSize), obstacles(kSize, kSize);
  for (int64_t y = 0; y < kSize; ++y)
    for (int64_t x = 0; x < kSize; ++x) ground.set(x, y, 1);
  LayerMap layers{{"ground", ground}, {"obstacles", obstacles}};
  if (!w.ensureFloorMap(kFloor, CachedFloorMap(kSize, kSize, layers), {}, &table)) {
    state.SkipWithError("floor map refused");
    return;
  }
  w.addActor(HeadlessActor("hunter", kFloor, 20.0 * 16, 20.0 * 16));
  w.syncActorOccupancy("hunter");
  int64_t placed = 0;
  for (int64_t dy = -4; dy <= 4 && placed < 40; ++dy)
    for (int64_t dx = -4; dx <= 4 && placed < 40; ++dx) {
      if (dx == 0 && dy == 0) continue;
      HeadlessDungeonState::MonsterSpawn s;
      s.floorId = kFloor;
      s.tileX = 20 + dx;
      s.tileY = 20 + dy;
      s.hp = 100 + placed;
      s.damage = 1;
      w.spawnMonster(s);
      ++placed;
    }
  AutoHuntSettings settings;
  settings.singleTargetSpellId = 9012;
  settings.areaSpellId = 9013;
  settings.keepActiveSpellIds = {9041};
  AutoHuntRun run(AutoHuntBasePoint{kFloor, 20, 20});
  const HeadlessActor& hunter = *w.actorState("hunter");
  size_t actions = 0;
  for (auto _ : state) {
    const AutoHuntWorldView view(w, hunter);
    const std::vector<AutoHuntAction> out = AutoHuntBrain::decide(view, settings, run);
    actions += out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["actions"] = benchmark::Counter(double(actions), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_AutoHuntDecide)->Unit(benchmark::kMicrosecond);

}  // namespace
