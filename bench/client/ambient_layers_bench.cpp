// The living world's layers at 1280 x 720, map zoom 3, quality 3: a
// floor-101 dusk (darkness 0.3) with every habitat in view, its critters,
// wisps with trails and a full pool of foot effects, updated and drawn
// (target: 1.5 ms); Hallowmere's shore at night in rain: flames, lanterns,
// lamps, graves, bogs, sea fog and the ward ring's sparks (3 ms), and its sync after a tile-window
// change (2 ms); a census rebuild after a tile-window change (0.5 ms);
// the layers with the options off or nothing in view (0.05 ms, no draw).
// p50 and p95 of the thread's CPU time.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "audio/sfx_sounds.h"
#include "components/game/ambient/ambient_critters_layer.h"
#include "components/game/ambient/foot_fx_layer.h"
#include "components/game/ambient/hallowmere_fog_layer.h"
#include "components/game/ambient/hallowmere_layer.h"
#include "components/game/ambient/night_wisps.h"
#include "components/game/ambient/ward_glyph_layer.h"
#include "../../tests/client/ambient/ambient_scene_recorder.h"
#include "frame_timing.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/image.h"
#include "core/cached_floor_map.h"

namespace ambient_layers_bench_detail {

using namespace vorthune;
using engine::gfx::Offset;
using engine::gfx::Rect;

int64_t gidOf(std::string_view surface) {
  for (int64_t g = 1; g < 20000; ++g) {
    const auto s = FootstepSurface::forGround(g);
    if (g != 3200 && g != 3906 && s && *s == surface) return g;
  }
  return 1;
}

// 120 x 80 tiles of grass, with sand, snow, a marsh with mud banks, a pond,
// lava and flowers, all inside the view at the map's middle.
struct Dusk {
  LayerMatrix ground{120, 80}, items{120, 80}, water{120, 80}, obstacles{120, 80};
  LightSources lights;
  // What the critters and the wisps read alike: this dusk's view, ground and
  // water, a far player at a fixed night.
  std::shared_ptr<AmbientSceneRecorder> scene = std::make_shared<AmbientSceneRecorder>();
  Rect& view = scene->shownView;
  std::vector<FootBody>& bodies = scene->bodies;
  std::unique_ptr<AmbientCrittersLayer> critters;
  std::unique_ptr<NightWispsLayer> wisps;
  std::unique_ptr<FootFxLayer> feet;
  engine::gfx::Image image = engine::gfx::Image::create(1280, 720);
  std::unique_ptr<engine::gfx::Canvas> canvas;
  int frame = 0;

  Dusk() {
    const int64_t grass = gidOf("grass"), sand = gidOf("sand"), snow = gidOf("snow");
    for (int64_t y = 0; y < 80; ++y)
      for (int64_t x = 0; x < 120; ++x) {
        int64_t g = grass;
        if (x < 55) g = sand;
        else if (x >= 66 && y < 40) g = snow;
        ground.set(x, y, g);
      }
    for (int64_t y = 41; y < 46; ++y)
      for (int64_t x = 56; x < 62; ++x) water.set(x, y, 5980);  // a marsh
    for (int64_t y = 34; y < 37; ++y)
      for (int64_t x = 56; x < 60; ++x) water.set(x, y, 5800);  // a pond
    for (int64_t x = 62; x < 66; ++x) ground.set(x, 44, 3907);
    for (int64_t x = 56; x < 66; x += 2) items.set(x, 38, 4150);
    view = Rect::fromLTWH(60 * 16 - 213, 40 * 16 - 120, 1280 / 3.0, 720 / 3.0);
    scene->groundRows = &ground;
    scene->waterRows = &water;
    scene->itemRows = &items;
    scene->obstacleRows = &obstacles;
    scene->hero = Offset{-9999, -9999};
    scene->night = 0.3;
    critters = std::make_unique<AmbientCrittersLayer>(scene, &lights, 1);
    critters->setFloor(true, 101, true, false);
    wisps = std::make_unique<NightWispsLayer>(scene, &lights, 2);
    wisps->setFloor("mainland", false);
    feet = std::make_unique<FootFxLayer>(scene, 3);
    bodies.resize(60);
    canvas = std::make_unique<engine::gfx::Canvas>(image);
    canvas->scale(3);
    canvas->translate(-view.left, -view.top);
  }
  void update(double dt) {
    ++frame;
    // Sixty walkers each cross a tile every few frames: the pool stays full.
    for (size_t i = 0; i < bodies.size(); ++i)
      bodies[i] = {&bodies[i], view.left + double((i * 37 + size_t(frame) * 5) % 400),
                   view.top + double((i * 53) % 220), 16, 16};
    critters->update(dt);
    wisps->update(dt);
    feet->update(dt);
  }
  void render() {
    critters->render(*canvas);
    feet->render(*canvas);
    critters->sky()->render(*canvas);
    wisps->render(*canvas);
  }
};

// The sanitized test build runs each benchmark once to see it work, not to
// measure: a short warm-up is enough there.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kWarmUpDivisor = 30;
#else
constexpr int kWarmUpDivisor = 1;
#endif

void BM_AmbientLayers_Dusk(benchmark::State& state) {
  Dusk d;
  for (int i = 0; i < 60 * 120 / kWarmUpDivisor; ++i) d.update(1.0 / 60);  // two minutes in: every kind about
  const std::vector<double> samples = bench_frame_timing::timeFrames(state, [&d] {
    d.update(1.0 / 60);
    d.render();
  });
  state.counters["critters"] = double(d.critters->swarm().critters.size());
  state.counters["puffs"] = double(d.critters->swarm().particles.count());
  state.counters["wisps"] = double(d.wisps->swarm().wisps.size());
  state.counters["trail"] = double(d.wisps->swarm().particles.count());
  state.counters["feet"] = double(d.feet->live());
  bench_frame_timing::reportPercentiles(state, samples);
}
BENCHMARK(BM_AmbientLayers_Dusk)->Unit(benchmark::kMicrosecond);

void BM_AmbientLayers_CensusRebuild(benchmark::State& state) {
  Dusk d;
  const TileWindow w = TileWindow::around(d.view, 3);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        CritterCensus::take(101, &d.ground, &d.items, &d.water, w, {}, true, false).of(critterKinds()[0]).size());
  }
}
BENCHMARK(BM_AmbientLayers_CensusRebuild)->Unit(benchmark::kMicrosecond);

void BM_AmbientLayers_Off(benchmark::State& state) {
  Dusk d;
  for (int i = 0; i < 600; ++i) d.update(1.0 / 60);
  d.scene->wildlife = d.scene->footsteps = false;
  d.bodies.clear();
  for (int i = 0; i < 120; ++i) d.update(1.0 / 60);  // what was in flight is gone
  const std::vector<double> samples = bench_frame_timing::timeFrames(state, [&d] {
    d.update(1.0 / 60);
    d.render();
  });
  bench_frame_timing::reportPercentiles(state, samples);
}
BENCHMARK(BM_AmbientLayers_Off)->Unit(benchmark::kMicrosecond);

// Hallowmere's shore at night in rain: graves and fog on the land, bogs,
// open sea to the east, 20 soul flames, 12 jack-o'-lanterns, 8 lamps and
// watchers, all in view, laid so that the view also holds the north-east
// corner of the Lanternfall ward ring: its runes, their glow and mask, and a
// full pool of 96 sparks with their lights (topped up every frame; the view
// alone would hold fewer).
struct Shore {
  // The fixture's 120 x 80 tiles start here, so its middle (60, 40) lies at
  // the ring's corner (170, 90).
  static constexpr int64_t kOx = 110, kOy = 50;
  LayerMatrix ground{232, 132}, items{232, 132}, overlay{232, 132}, water{232, 132};
  // The ring's own view of the floor: nothing covers its glyphs.
  LayerMatrix wardWater{232, 132}, wardObstacles{232, 132};
  LightSources lights;
  // A full night in rain, a hero far off.
  std::shared_ptr<AmbientSceneRecorder> scene = std::make_shared<AmbientSceneRecorder>();
  Rect& view = scene->shownView;
  std::unique_ptr<HallowmereFogLayer> fog;
  std::unique_ptr<HallowmereLayer> haunts;
  std::unique_ptr<WardGlyphLayer> ward;
  engine::gfx::Image image = engine::gfx::Image::create(1280, 720);
  std::unique_ptr<engine::gfx::Canvas> canvas;

  Shore() {
    for (int64_t y = 0; y < 80; ++y)
      for (int64_t x = 0; x < 120; ++x) {
        ground.set(kOx + x, kOy + y, x < 58 ? 14000 + (x * 7 + y) % 55 : 13001);
        if (x >= 66) water.set(kOx + x, kOy + y, 5800);
        else if (x >= 60 && y > 40) water.set(kOx + x, kOy + y, 13185 + (x + y) % 55);
      }
    for (int i = 0; i < 20; ++i) items.set(kOx + 50 + (i % 10), kOy + 34 + i / 10 * 6, 13062);
    for (int i = 0; i < 12; ++i) overlay.set(kOx + 48 + i, kOy + 38, 13030);
    for (int i = 0; i < 8; ++i) overlay.set(kOx + 50 + 2 * i, kOy + 42, 13035);
    for (int i = 0; i < 6; ++i) items.set(kOx + 52 + i, kOy + 45, 13042);
    view = Rect::fromLTWH((60 + kOx) * 16 - 213, (40 + kOy) * 16 - 120, 1280 / 3.0, 720 / 3.0);
    scene->groundRows = &ground;
    scene->itemRows = &items;
    scene->overlayRows = &overlay;
    scene->waterRows = &water;
    scene->hero = Offset{-9999, -9999};
    scene->night = 1;
    scene->rain = true;
    fog = std::make_unique<HallowmereFogLayer>(scene);
    fog->setFloor(true, false);
    haunts = std::make_unique<HallowmereLayer>(scene, &lights, 4);
    haunts->setFloor(true, false);
    auto wardScene = std::make_shared<AmbientSceneRecorder>(*scene);
    wardScene->waterRows = &wardWater;
    wardScene->obstacleRows = &wardObstacles;
    ward = std::make_unique<WardGlyphLayer>(wardScene, &lights, 5);
    ward->setFloor(400);
    canvas = std::make_unique<engine::gfx::Canvas>(image);
    canvas->scale(3);
    canvas->translate(-view.left, -view.top);
  }
  void frame(double dt) {
    fog->update(dt);
    haunts->update(dt);
    ward->update(dt);
    WardSparks& sparks = ward->sparks();
    const auto& cells = ward->viewCells();
    for (size_t k = 0; sparks.count() < WardSparks::kCapacity && !cells.empty(); ++k) {
      const WardCell& c = cells[k % cells.size()];
      sparks.spawn(c.ring, *ward->rings()[size_t(c.ring)], c.x, c.y);
    }
    ward->render(*canvas);
    fog->render(*canvas);
    ward->paintMask(*canvas, view);
    haunts->render(*canvas);
    ward->glow()->render(*canvas);
  }
};

void BM_AmbientLayers_HallowmereNight(benchmark::State& state) {
  Shore s;
  for (int i = 0; i < 60 * 30 / kWarmUpDivisor; ++i) s.frame(1.0 / 60);
  const std::vector<double> samples = bench_frame_timing::timeFrames(state, [&s] { s.frame(1.0 / 60); });
  state.counters["particles"] = double(s.haunts->particles().count());
  state.counters["lights"] = double(s.lights.lights().size());
  state.counters["fog"] = double(s.fog->patches().size());
  state.counters["ward_cells"] = double(s.ward->viewCells().size());
  state.counters["ward_sparks"] = double(s.ward->sparks().count());
  bench_frame_timing::reportPercentiles(state, samples);
}
BENCHMARK(BM_AmbientLayers_HallowmereNight)->Unit(benchmark::kMicrosecond);

// The scans, the fog field, the patches and the flame lights of one new tile
// window, for both haunted layers.
void BM_AmbientLayers_HauntedSync(benchmark::State& state) {
  Shore s;
  int step = 0;
  std::vector<double> samples;
  for (auto _ : state) {
    s.view = s.view.shift({(++step % 2) ? 16.0 : -16.0, 0});
    const double t0 = bench_frame_timing::threadMs();
    s.fog->update(1.0 / 60);
    s.haunts->update(1.0 / 60);
    samples.push_back(bench_frame_timing::threadMs() - t0);
  }
  bench_frame_timing::reportPercentiles(state, samples);
}
BENCHMARK(BM_AmbientLayers_HauntedSync)->Unit(benchmark::kMicrosecond);

}  // namespace ambient_layers_bench_detail
