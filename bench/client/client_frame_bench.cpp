// One whole client frame of solo play, update and render, offscreen into a
// 1280 x 720 image: the city (floor 100) at zoom 3 with 200 actors and the
// creature HUD over the in-process simulation; the lighting layers are not
// built (null). Reports the p50 and p95 over 600 frames in the thread's CPU
// time and in wall time (on a shared machine the wall clock counts other
// processes' slices), the allocations of a steady frame, and the first
// frames after a zoom change and after a floor change. Run at noon and at
// midnight (the argument is the world's hour). The square's hole is in view:
// `lower_floors_p95_cpu_ms` is the p95 of the frames that draw the cellars
// through it and `no_lower_floors_p95_cpu_ms` that of the same frames with
// the floor below taken off the map, in blocks taken in turn.
#include <benchmark/benchmark.h>

#include "../common/once_run.h"

#include "frame_timing.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <unistd.h>

// The bundle helpers are defined once, by map_render_bench.cpp.
#include "../../tests/client/map/map_render_scene.h"
#include "assets/bundle_asset_source.h"
#include "components/game/creatures/creature_manager.h"
#include "bench_solo_session.h"
#include "real_creature_sheets.h"
#include "components/game/creatures/monster.h"
#include "components/game/map/game_map.h"
#include "components/game/map/world_manager.h"
#include "components/game/world/my_game.h"
#include "components/game/world/solo_play_page.h"
#include "components/ui/game_ui_settings.h"
#include "imports/asset_source.h"
#include "platform/gfx/canvas.h"
#include "platform/runtime/timeline.h"
#include "platform/store/preferences.h"

int64_t benchAllocationCount();

namespace client_frame_bench_detail {

using namespace vorthune;
namespace fs = std::filesystem;

using bench_frame_timing::percentile;
using bench_frame_timing::threadMs;
using bench_frame_timing::wallMs;

struct CityFrame : bench_support::BenchSoloSession {
  engine::gfx::Image target = engine::gfx::Image::create(1280, 720);
  bool ready = false;
  std::unique_ptr<bench_support::RealCreatureSheets> sheets;

  explicit CityFrame(int actors = 199, int64_t zoomPercent = 100, std::optional<double> hour = std::nullopt) {
    sheets = std::make_unique<bench_support::RealCreatureSheets>();
    if (!loadBundle("vorthune-frame-bench")) return;
    settings->viewZoomPercent = zoomPercent;  // 100: zoom 3 at 1280 x 720
    if (!start(100, {100, 110}, [this] { frame(); }, hour)) return;
    placeActors(actors);  // and the hero: 200 by default
    for (int i = 0; i < 30; ++i) frame();
    ready = true;
  }
  ~CityFrame() {
    session.reset();
    ex.runUntilIdle();
    sheets.reset();
  }
  void placeActors(int count) {
    SoloWorld& solo = *session->solo;
    CreatureManager& creatures = *solo.creatureManager();
    WorldManager& world = *solo.worldManager();
    auto obstacles = world.getObstaclesLayer();
    const TileXY c{solo.hero()->gridPosition.x(), solo.hero()->gridPosition.y()};
    int placed = 0;
    for (int64_t y = c.y - 7; y <= c.y + 7 && placed < count; ++y)
      for (int64_t x = c.x - 13; x <= c.x + 13 && placed < count; ++x) {
        if ((x + y) % 2 || (x == c.x && y == c.y) || !obstacles->isWalkable(x, y)) continue;
        Monster::Stats s;
        s.displayName = placed % 2 ? "Cave Rat" : "Bog Wisp";
        s.maxHitPoints = 80;
        auto m = std::make_shared<Monster>(s, &creatures, 7, &world, x, y);
        m->simFloorId(100);
        m->hitPoints = 20 + placed % 60;
        creatures.addCreature(m);
        ++placed;
      }
  }
  void frame() { drawnFrame(target); }
};

void BM_ClientFrame1280x720(benchmark::State& state) {
  CityFrame f(199, 100, double(state.range(0)));
  if (!f.ready) {
    state.SkipWithError("no drawn bundle or the world did not load");
    return;
  }
  std::vector<double> cpu, wall;
  int64_t allocs = 0, frames = 0;
  for (auto _ : state) {
    cpu.clear();
    wall.clear();
    const int64_t before = benchAllocationCount();
    for (int i = 0; i < bench_once::frames(600); ++i) {
      const double c0 = threadMs(), w0 = wallMs();
      f.frame();
      cpu.push_back(threadMs() - c0);
      wall.push_back(wallMs() - w0);
    }
    allocs += benchAllocationCount() - before;
    frames += bench_once::frames(600);
  }
  // The floor below on and off the map, in alternating blocks of frames.
  GameMap& map = *f.session->solo->gameMap();
  const std::vector<int64_t> lowerIds = map.lowerFloorIds();
  const std::vector<CachedFloorMapPtr> lowerMaps = map.lowerFloorMaps();
  std::vector<double> withLower, withoutLower;
  for (int block = 0; block < 8; ++block) {
    const bool on = block % 2 == 0;
    map.setLowerFloorMaps(on ? lowerMaps : std::vector<CachedFloorMapPtr>{});
    map.setLowerFloorIds(on ? lowerIds : std::vector<int64_t>{});
    for (int i = 0; i < 5; ++i) f.frame();  // the new masks and caches settle
    for (int i = 0; i < bench_once::frames(150); ++i) {
      const double c0 = threadMs();
      f.frame();
      (on ? withLower : withoutLower).push_back(threadMs() - c0);
    }
  }
  map.setLowerFloorMaps(lowerMaps);
  map.setLowerFloorIds(lowerIds);
  state.counters["lower_floors"] = double(lowerIds.size());
  state.counters["lower_floors_p95_cpu_ms"] = percentile(withLower, 95);
  state.counters["no_lower_floors_p95_cpu_ms"] = percentile(withoutLower, 95);
  state.counters["p50_cpu_ms"] = percentile(cpu, 50);
  state.counters["p95_cpu_ms"] = percentile(cpu, 95);
  state.counters["p95_wall_ms"] = percentile(wall, 95);
  state.counters["allocs_per_frame"] = double(allocs) / double(std::max<int64_t>(1, frames));
  state.counters["actors"] = double(f.session->solo->creatureManager()->members().size());
  if (const auto* s = engine::Timeline::instance().section("MyWorld.renderTree"))
    state.counters["world_render_ms"] = s->totalMicros / double(std::max<int64_t>(1, s->count)) / 1000;

  // The first frames after a zoom change (new chunk pictures at that zoom).
  f.settings->setViewZoomPercent(150);
  f.session->game->applyViewZoom();
  std::vector<double> zoomed;
  for (int i = 0; i < 5; ++i) {
    const double c0 = threadMs();
    f.frame();
    zoomed.push_back(threadMs() - c0);
  }
  state.counters["zoom_change_first_ms"] = zoomed[0];
  state.counters["zoom_change_max5_ms"] = *std::max_element(zoomed.begin(), zoomed.end());
  f.settings->setViewZoomPercent(100);
  f.session->game->applyViewZoom();
  for (int i = 0; i < 10; ++i) f.frame();

  // The frames of a floor change to the heights and back to steady play.
  f.session->world->travel().changeFloor(101, 101, 107).onComplete([] {});
  double worst = 0;
  int changeFrames = 0;
  for (; changeFrames < 240 && (f.session->world->floorChangeInFlight() || changeFrames < 5); ++changeFrames) {
    const double c0 = threadMs();
    f.frame();
    worst = std::max(worst, threadMs() - c0);
  }
  std::vector<double> after;
  for (int i = 0; i < 10; ++i) {
    const double c0 = threadMs();
    f.frame();
    after.push_back(threadMs() - c0);
  }
  state.counters["floor_change_worst_ms"] = worst;
  state.counters["floor_change_frames"] = changeFrames;
  state.counters["after_change_max10_ms"] = *std::max_element(after.begin(), after.end());
}
BENCHMARK(BM_ClientFrame1280x720)->ArgName("hour")->Arg(12)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);

// The allocations of a steady frame for other actor counts and zooms (more
// or fewer tiles on view): the same count shows the frame allocates nothing
// per tile or per actor.
void BM_ClientFrameAllocations(benchmark::State& state) {
  CityFrame f(int(state.range(0)), state.range(1));
  if (!f.ready) {
    state.SkipWithError("no drawn bundle or the world did not load");
    return;
  }
  int64_t allocs = 0, frames = 0;
  for (auto _ : state) {
    const int64_t before = benchAllocationCount();
    for (int i = 0; i < bench_once::frames(120); ++i) f.frame();
    allocs += benchAllocationCount() - before;
    frames += bench_once::frames(120);
  }
  state.counters["allocs_per_frame"] = double(allocs) / double(std::max<int64_t>(1, frames));
  state.counters["actors"] = double(f.session->solo->creatureManager()->members().size());
}
BENCHMARK(BM_ClientFrameAllocations)
    ->Args({0, 100})
    ->Args({199, 100})
    ->Args({199, 50})
    ->Args({199, 150})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace client_frame_bench_detail
