// The wild spawns' share of a world server step: 64 players on 20 floors of
// 160 x 160, 100 wild monsters a floor (2,000 in all), a tenth of them dead
// and waiting. A step looks at each slot of a watched floor once, whatever
// the number of players. Counter: slots per step.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "../common/wild_floor.h"
#include "imports/creature_balance.h"
#include "sim/monsters/wild_spawns.h"
#include "sim/world/headless_dungeon_state.h"

namespace wild_spawns_bench {

using namespace vorthune;

constexpr int64_t kSide = 160, kFloors = 20, kPlayers = 64, kPerFloor = 100;

void BM_WildSpawnsStep(benchmark::State& state) {
  HeadlessDungeonState w;
  for (int64_t f = 0; f < kFloors; ++f) w.wildSpawns.setFloor(bench::openWildField(100 + f, kSide, {5}, kPerFloor));
  std::map<int64_t, TileXY> watched;
  for (int64_t p = 0; p < kPlayers; ++p) {
    const int64_t floorId = 100 + p % kFloors;
    w.addActor(HeadlessActor("p" + std::to_string(p), floorId, double(80 * 16), double(80 * 16)));
    watched.try_emplace(floorId, TileXY{80, 80});
  }
  (void)w.wildSpawns.tick(w, watched, 0.05);
  int64_t slots = 0;
  for (int64_t f = 0; f < kFloors; ++f) {
    std::vector<int64_t> ids;
    for (const auto* m : w.monstersOnFloor(100 + f)) ids.push_back(m->entityId);
    slots += int64_t(ids.size());
    for (size_t i = 0; i < ids.size(); i += 10) w.applyMonsterDamage(ids[i], 1'000'000);
  }
  if (slots != kFloors * kPerFloor) state.SkipWithError("the floors did not fill");
  for (auto _ : state) {
    // Short steps: the dead keep waiting, so every step is the steady one.
    benchmark::DoNotOptimize(w.wildSpawns.tick(w, watched, 0.0001));
  }
  state.counters["slots_per_step"] = double(slots);
}
BENCHMARK(BM_WildSpawnsStep)->Unit(benchmark::kMicrosecond);

}  // namespace wild_spawns_bench
