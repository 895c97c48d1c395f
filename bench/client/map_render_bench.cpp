// One frame of the client map at 1280 x 720 and zoom 3: the city (floor 100)
// with animated water, shimmer, the reflections of 20 bodies, obstacle
// strips, the overlay and item tiles; then the same with a floor below
// showing through 30 holes. Reports the p50 and p95 frame time in the
// thread's CPU time (on a shared machine a wall clock counts the other
// processes' time slices into the tail; the wall p95 is reported beside it),
// and what a steady frame records and allocates (both should be nothing per
// tile: the zoom-2 row shows about twice the tiles of the zoom-3 row, and its
// allocations per frame must not grow with them).
#include <benchmark/benchmark.h>

#include "../common/once_run.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "../../tests/client/map/map_render_scene.cpp"

// Every allocation of the process so far (allocation_counter.cpp).
int64_t benchAllocationCount();

namespace map_render_bench_detail {

using engine::gfx::Rect;
using namespace vorthune;
namespace fs = std::filesystem;
constexpr double kZoom = 3;
const Rect kCityView = Rect::fromLTWH(51 * 16, 84 * 16, 1280 / kZoom, 720 / kZoom);
Rect cityViewAt(double zoom) { return Rect::fromLTWH(51 * 16, 84 * 16, 1280 / zoom, 720 / zoom); }

struct Loaded {
  engine::VirtualExecutor ex;
  std::optional<fs::path> root = map_scene::bundleRoot();
  std::shared_ptr<TileSet> tiles;
  Loaded() {
    if (root) tiles = map_scene::loadBundle(ex, *root);
  }
};

Loaded& loaded() {
  static Loaded* l = new Loaded();
  return *l;
}

double threadMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double percentile(std::vector<double>& v, size_t per100) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, v.size() * per100 / 100)];
}

int64_t recordings(map_scene::Scene& s) {
  int64_t n = 0;
  if (auto* r = s.runtime.baseChunkCache.get()) n += r->recordings();
  if (auto* r = s.runtime.overlayChunkCache.get()) n += r->recordings();
  if (auto* r = s.runtime.obstacleRowCache.get()) n += r->recordings();
  for (size_t i = 0; i < s.map.lowerFloorMaps().size(); ++i) {
    if (auto* c = s.map.lowerFloorCache(i)) n += c->recordings();
    if (auto* c = s.map.roofCache(i)) n += c->recordings();
  }
  return n;
}

void runFrames(benchmark::State& state, bool withFloorBelow, double zoom = kZoom) {
  Loaded& l = loaded();
  if (!l.tiles) {
    state.SkipWithError("the build's bundle has no art");
    return;
  }
  auto city = map_scene::loadMap(*l.root, "assets/maps/city_square.json");
  const TileBounds view{51, 84, 51 + 27, 84 + 15};
  // Item tiles in view: stairs and stashes are drawn by the map itself.
  auto floor = map_scene::edited(*city, [&](LayerMap& layers) {
    LayerMatrix* items = findLayer(layers, layer_names::items);
    for (int64_t i = 0; i < 6; ++i) items->cell(view.minX + 8 + i * 2, view.minY + 3 + i) = i % 2 ? 6109 : 2001;
    if (!withFloorBelow) return;
    // 30 holes: one tile each, spread over the grass of the view.
    int64_t made = 0;
    LayerMatrix* ground = findLayer(layers, layer_names::ground);
    LayerMatrix* water = findLayer(layers, layer_names::water);
    LayerMatrix* obstacles = findLayer(layers, layer_names::obstacles);
    for (int64_t y = view.minY + 1; y < view.maxY - 1 && made < 30; y += 2)
      for (int64_t x = view.minX + 10; x < view.maxX - 1 && made < 30; x += 3) {
        if (water->cell(x, y) || obstacles->cell(x, y)) continue;
        ground->cell(x, y) = 0;
        ++made;
      }
  });
  map_scene::Scene scene(l.tiles, *floor, 100);
  scene.placeActors(20, scene.map.visibleTileBounds(kCityView));
  scene.map.surfaceDaylight = 1;
  if (withFloorBelow) {
    scene.mapScene.style = [](int64_t, int64_t depth) {
      return LowerFloorVisualStyle{0xFF000000, std::clamp(0.11 * double(depth), 0.0, 0.9)};
    };
    scene.setLowerFloors({map_scene::loadMap(*l.root, "assets/maps/cellar.json")}, {-1});
  }
  LightSources sfx;
  scene.overlay->setSfx(&sfx);
  const Rect cameraView = cityViewAt(zoom);
  scene.mapScene.camera = {{cameraView, zoom}};
  scene.overlay->rebuildLights();
  engine::gfx::Image target = engine::gfx::Image::create(1280, 720);
  const double dt = 1.0 / 60;
  // Warm up: every water frame and every picture recorded once.
  for (int i = 0; i < 200; ++i) {
    scene.map.update(dt);
    scene.render(target, cameraView, zoom);
    l.ex.runUntilIdle();  // baked depth images land between frames, as in the game
  }
  const int64_t recordedBefore = recordings(scene);
  std::vector<double> ms, wallMs;
  ms.reserve(4096);
  wallMs.reserve(4096);
  int64_t allocations = 0, frames = 0;
  for (auto _ : state) {
    scene.map.update(dt);
    const int64_t a0 = benchAllocationCount();
    const auto w0 = std::chrono::steady_clock::now();
    const double c0 = threadMs();
    scene.render(target, cameraView, zoom);
    const double c1 = threadMs();
    const auto w1 = std::chrono::steady_clock::now();
    allocations += benchAllocationCount() - a0;
    ++frames;
    if (ms.size() < ms.capacity()) {
      ms.push_back(c1 - c0);
      wallMs.push_back(std::chrono::duration<double, std::milli>(w1 - w0).count());
    }
  }
  if (!ms.empty()) {
    state.counters["p50_ms"] = percentile(ms, 50);
    state.counters["p95_ms"] = percentile(ms, 95);
    state.counters["p95_wall_ms"] = percentile(wallMs, 95);
  }
  state.counters["recordings_per_frame"] = double(recordings(scene) - recordedBefore) / double(std::max<int64_t>(1, frames));
  state.counters["allocs_per_frame"] = double(allocations) / double(std::max<int64_t>(1, frames));
  const TileBounds seen = scene.map.visibleTileBounds(cameraView);
  state.counters["tiles_in_view"] = double((seen.maxX - seen.minX + 1) * (seen.maxY - seen.minY + 1));
  if (withFloorBelow && scene.map.currentFrame())
    state.counters["holes"] = double(scene.map.currentFrame()->holesAt(1).size());
}

void BM_MapRender(benchmark::State& state) { runFrames(state, false); }
void BM_MapRenderFloorBelow(benchmark::State& state) { runFrames(state, true); }
// The same frame at zoom 2: more tiles, the same allocations.
void BM_MapRenderZoom2(benchmark::State& state) { runFrames(state, false, 2); }

BENCHMARK(BM_MapRender)->Unit(benchmark::kMillisecond)->MinTime(bench_once::minTime(2.0));
BENCHMARK(BM_MapRenderFloorBelow)->Unit(benchmark::kMillisecond)->MinTime(bench_once::minTime(2.0));
BENCHMARK(BM_MapRenderZoom2)->Unit(benchmark::kMillisecond)->MinTime(bench_once::minTime(2.0));

}  // namespace map_render_bench_detail
