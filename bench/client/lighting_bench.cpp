// The light of a frame: the grid flood of 40 radius-6 lights over a zoom-2
// window (target: under 1 ms), 24 disc bakes (a frame's whole budget;
// under 1 ms), and a lit night frame at 1280 x 720 and zoom 3 (the dark
// floor's shadow with 20 torches and the enhanced mesh cut into it),
// reported as p50 and p95 of the thread's CPU time.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "components/game/lighting/enhanced_lighting_layer.h"
#include "components/game/lighting/light_grid.h"
#include "components/game/sfx/light_disc_cache.h"
#include "components/game/sfx/sfx.h"
#include "frame_timing.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/image.h"
#include "sim/cached_floor_map.h"

namespace lighting_bench_detail {

using namespace vorthune;
using engine::gfx::Rect;

void BM_LightGridFlood(benchmark::State& state) {
  const LightWindow w = lightWindowFor(Rect::fromLTWH(0, 0, 1280 / 2.0, 720 / 2.0));
  LightGrid grid(w.height, w.width);
  for (int i = 0; i < grid.cellCount(); i += 7) grid.walls[size_t(i)] = 1;
  for (auto _ : state) {
    grid.clear();
    for (int i = 0; i < 40; ++i)
      grid.addLight(8 + (i * 13) % (w.width - 16) + 0.3, 8 + (i * 7) % (w.height - 16) + 0.6, 1, 6, 1, 0.8, 0.5);
    benchmark::DoNotOptimize(grid.red.data());
  }
}
BENCHMARK(BM_LightGridFlood)->Unit(benchmark::kMicrosecond);

void BM_LightDiscBake(benchmark::State& state) {
  auto& cache = LightDiscCache::instance();
  int64_t frame = 0;
  for (auto _ : state) {
    cache.clear();
    cache.setFrameStamp(++frame);
    for (int i = 0; i < 24; ++i) benchmark::DoNotOptimize(cache.clearDisc(i / 31.0, (i % 5) / 8.0));
  }
  cache.clear();
  cache.setFrameStamp(std::nullopt);
}
BENCHMARK(BM_LightDiscBake)->Unit(benchmark::kMicrosecond);

void BM_LitFrame_SurfaceNight(benchmark::State& state) {
  constexpr double kZoom = 3;
  const Rect view = Rect::fromLTWH(0, 0, 1280 / kZoom, 720 / kZoom);
  LayerMatrix obstacles(80, 60), ground(80, 60);
  for (int64_t x = 0; x < 80; x += 9)
    for (int64_t y = 0; y < 60; ++y) obstacles.set(x, y, y % 6 == 0 ? 0 : 55);
  for (int64_t i = 0; i < 30; ++i) ground.set((i * 11) % 80, (i * 7) % 60, 3580 + (i % 2));
  Sfx sfx([view] { return view; });
  sfx.setFloorLighting(1.0);
  std::vector<std::shared_ptr<engine::e2d::PositionComponent>> anchors;
  for (int i = 0; i < 20; ++i) {
    anchors.push_back(std::make_shared<engine::e2d::PositionComponent>(
        engine::e2d::Vector2{double((i * 37) % 400), double((i * 53) % 230)}));
    sfx.registerLightSource(std::make_shared<LightEffect>(anchors.back(), 3, 0xC8FFB060, i % 2 == 0));
  }
  EnhancedLightingPorts ports;
  ports.view = [view] { return view; };
  ports.obstacles = [&] { return &obstacles; };
  ports.tileLayers = [&] { return std::vector<const LayerMatrix*>{&ground}; };
  EnhancedLightingLayer layer(sfx, std::move(ports));
  layer.onMount();
  layer.setFloorMood({std::string("cave"), std::nullopt, -3, false, true, false});
  engine::gfx::Image target = engine::gfx::Image::create(1280, 720);
  std::vector<double> samples;
  for (auto _ : state) {
    const double t0 = bench_frame_timing::threadMs();
    sfx.update(1.0 / 60);
    layer.update(1.0 / 60);
    engine::gfx::Canvas canvas(target);
    canvas.scale(kZoom);
    sfx.renderForView(canvas, view);
    layer.render(canvas);
    samples.push_back(bench_frame_timing::threadMs() - t0);
  }
  layer.onRemove();
  if (!samples.empty()) {
    state.counters["p50_ms"] = bench_frame_timing::percentile(samples, 50);
    state.counters["p95_ms"] = bench_frame_timing::percentile(samples, 95);
  }
}
BENCHMARK(BM_LitFrame_SurfaceNight)->Unit(benchmark::kMillisecond);

}  // namespace lighting_bench_detail
