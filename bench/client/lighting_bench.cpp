// The light of a frame: the grid flood of 40 radius-6 lights over a zoom-2
// window (target: under 1 ms), 24 disc bakes (a frame's whole budget;
// under 1 ms), the cave fog's density at 6,200 vertices (under 0.5 ms), and
// lit frames at 1280 x 720 and zoom 3 (target: p95 under 12 ms at level 3):
// a night floor with 20 torches and a fight's spell lights, a glen under its
// light orbs, a cave with beams, motes and fog, rain on a scorching land, a
// forest at noon. p50 and p95 of the thread's CPU time.
#include <benchmark/benchmark.h>

#include "../../tests/client/lighting/sfx_view_of.h"
#include "../common/once_run.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "components/game/lighting/enhanced_lighting_layer.h"
#include "components/game/lighting/light_grid.h"
#include "components/game/sfx/cave/cave_fog.h"
#include "components/game/sfx/cave/cave_light.h"
#include "components/game/sfx/daylight/daylight_layers.h"
#include "components/game/sfx/light_disc_cache.h"
#include "components/game/sfx/sfx.h"
#include "components/game/sfx/transient_light.h"
#include "../../tests/client/ambient/ambient_scene_recorder.h"
#include "frame_timing.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/image.h"
#include "core/cached_floor_map.h"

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

// Frames a run: the same for every run, since the frames grow heavier as
// rain fades in and glow pools fill (runs of other lengths do not compare).
constexpr int kLitFrames = 600;

// A lit frame at 1280 x 720, map zoom 3: the compositor, the enhanced
// layer and whatever the scene adds (cave beams and fog, daylight), each
// frame updated and drawn; p50 and p95 of the thread's CPU time.
struct LitScene {
  static constexpr double kZoom = 3;
  Rect view = Rect::fromLTWH(0, 0, 1280 / kZoom, 720 / kZoom);
  LayerMatrix obstacles{80, 60}, ground{80, 60}, items{80, 60}, overlay{80, 60};
  SfxViewOf sfxView{view};
  Sfx sfx{&sfxView};
  std::vector<std::shared_ptr<engine::e2d::PositionComponent>> anchors;
  std::unique_ptr<EnhancedLightingLayer> layer;
  std::vector<engine::e2d::Component*> extras;
  bool raining = false;

  LitScene() {
    for (int64_t x = 0; x < 80; x += 9)
      for (int64_t y = 0; y < 60; ++y) obstacles.set(x, y, y % 6 == 0 ? 0 : 55);
    for (int64_t i = 0; i < 30; ++i) ground.set((i * 11) % 80, (i * 7) % 60, 3580 + (i % 2));
  }
  void lights(int n) {
    for (int i = 0; i < n; ++i) {
      anchors.push_back(std::make_shared<engine::e2d::PositionComponent>(
          engine::e2d::Vector2{double((i * 37) % 400), double((i * 53) % 230)}));
      sfx.registerLightSource(std::make_shared<LightEffect>(anchors.back(), 3, 0xC8FFB060, i % 2 == 0));
    }
  }
  void mount(const MoodFloorQuery& floor) {
    // The bench's floor as the lighting reads it: its view, walls, ground
    // and rain.
    struct BenchLitWorld final : EnhancedLightingWorld {
      const LitScene* scene;
      explicit BenchLitWorld(const LitScene* s) : scene(s) {}
      engine::gfx::Rect view() const override { return scene->view; }
      const LayerMatrix* obstacles() const override { return &scene->obstacles; }
      std::vector<const LayerMatrix*> tileLayers() const override { return {&scene->ground}; }
      bool rainShownHere() const override { return scene->raining; }
    };
    layer = std::make_unique<EnhancedLightingLayer>(sfx, std::make_shared<BenchLitWorld>(this));
    layer->onMount();
    layer->setFloorMood(floor);
  }
  // An opaque ground of tile-sized squares under the light, as the map
  // lies under it in the game.
  static engine::gfx::Image groundImage() {
    engine::gfx::Image img = engine::gfx::Image::create(1280, 720);
    engine::gfx::Canvas c(img);
    for (int y = 0; y < 720; y += 48)
      for (int x = 0; x < 1280; x += 48)
        c.drawRect(Rect::fromLTWH(x, y, 48, 48),
                   engine::gfx::Paint::fill(engine::gfx::Color(((x + y) / 48) % 2 ? 0xFF5A7A48 : 0xFF6E8C58)));
    return img;
  }
  void run(benchmark::State& state, const char* shotName) {
    engine::gfx::Image target = engine::gfx::Image::create(1280, 720);
    const engine::gfx::Image base = groundImage();
    std::vector<double> samples;
    for (auto _ : state) {
      const double t0 = bench_frame_timing::threadMs();
      sfx.update(1.0 / 60);
      layer->update(1.0 / 60);
      for (auto* e : extras) e->update(1.0 / 60);
      engine::gfx::Canvas canvas(target);
      canvas.drawImage(base, {0, 0}, engine::gfx::Paint{});
      canvas.scale(kZoom);
      sfx.renderForView(canvas, view);
      layer->render(canvas);
      for (auto* e : extras) e->render(canvas);
      samples.push_back(bench_frame_timing::threadMs() - t0);
    }
    // VORTHUNE_BENCH_SHOTS=<folder>: the last frame of each scene as a PNG.
    if (const char* dir = std::getenv("VORTHUNE_BENCH_SHOTS"))
      target.writePng(std::string(dir) + "/lit_frame_" + shotName + ".png");
    layer->onRemove();
    bench_frame_timing::reportPercentiles(state, samples);
  }
};

// Spell lights as the casts leave them: eight short lights at once, each
// lit again where it was as soon as it has faded (impacts, a wave, a
// pillar's glare), through the compositor like any other light.
struct SpellLights : engine::e2d::Component {
  Sfx& sfx;
  std::vector<std::shared_ptr<TransientLight>> lights;
  std::vector<double> ages;
  int64_t made = 0;
  explicit SpellLights(Sfx& s) : sfx(s) {
    for (int i = 0; i < 8; ++i) lights.push_back(light(i)), ages.push_back(0);
  }
  static double secondsOf(int i) { return 0.3 + 0.15 * (i % 5); }
  std::shared_ptr<TransientLight> light(int i) {
    static constexpr uint32_t kColors[] = {0x82786048, 0x6E8CD2FF, 0x78FF5A14, 0x8CFFDC3C, 0x82B45AC8, 0x82FF641E};
    const engine::e2d::Vector2 at{double(40 + (i * 61) % 340), double(30 + (i * 43) % 180)};
    auto l =
        std::make_shared<TransientLight>(kColors[(made++) % 6], &sfx, at, secondsOf(i), 1.6 + 0.4 * (i % 4), false);
    l->onMount();
    return l;
  }
  void update(double dt) override {
    for (size_t i = 0; i < lights.size(); ++i) {
      lights[i]->update(dt);
      if ((ages[i] += dt) < secondsOf(int(i))) continue;
      lights[i]->onRemove();
      lights[i] = light(int(i));
      ages[i] = 0;
    }
  }
  ~SpellLights() override {
    for (auto& l : lights) l->onRemove();
  }
};

void BM_LitFrame_SurfaceNight(benchmark::State& state) {
  LitScene scene;
  scene.sfx.setFloorLighting(1.0);
  scene.lights(20);
  scene.mount({std::string("cave"), std::nullopt, -3, false, true, false});
  SpellLights spells(scene.sfx);
  scene.extras = {&spells};
  scene.run(state, "surface_night");
}
BENCHMARK(BM_LitFrame_SurfaceNight)->Name("BM_LitFrame/surface_night")->Iterations(bench_once::iterations(kLitFrames))->Unit(benchmark::kMillisecond);

// A glen by night under its four drifting light orbs, which light the grid
// and shed wisps, with 12 lights and the spell lights of a fight.
void BM_LitFrame_OrbGlen(benchmark::State& state) {
  LitScene scene;
  scene.sfx.setFloorLighting(1.0);
  scene.lights(12);
  scene.mount({std::string("moonshadow_glen"), std::nullopt, 5, false, false, false});
  SpellLights spells(scene.sfx);
  scene.extras = {&spells};
  scene.run(state, "orb_glen");
}
BENCHMARK(BM_LitFrame_OrbGlen)
    ->Name("BM_LitFrame/orb_glen")
    ->Iterations(bench_once::iterations(kLitFrames))
    ->Unit(benchmark::kMillisecond);

// A cave: 30 lights, crack beams with their motes (140 at level 3) and fog.
void BM_LitFrame_Cave(benchmark::State& state) {
  LitScene scene;
  for (auto& c : scene.ground.cells())
    if (c == 0) c = 1;
  scene.sfx.setFloorLighting(1.0);
  scene.lights(30);
  scene.mount({std::string("cave"), std::nullopt, -3, false, true, false});
  // Noon above the cracks; the hero's light thins the fog.
  auto ambient = std::make_shared<AmbientSceneRecorder>();
  ambient->groundRows = &scene.ground;
  CaveLightLayer cave(*scene.layer, scene.sfx, ambient);
  auto hero = std::make_shared<engine::e2d::PositionComponent>(engine::e2d::Vector2{200, 120});
  ambient->heroLight = std::make_shared<LightEffect>(hero, 4);
  ambient->hero = {hero->position.x, hero->position.y};
  CaveFogLayer fog(*scene.layer, ambient);
  scene.layer->update(1.0 / 60);
  cave.setFloor(true, -3, scene.layer->mood());
  scene.extras = {&cave, &fog};
  scene.run(state, "cave");
  cave.onRemove();
}
BENCHMARK(BM_LitFrame_Cave)->Name("BM_LitFrame/cave")->Iterations(bench_once::iterations(kLitFrames))->Unit(benchmark::kMillisecond);

// Rain on a scorching land by day: the scorch climate pulse, the rain's
// veils, streaks and splash rings.
void BM_LitFrame_RainScorch(benchmark::State& state) {
  LitScene scene;
  scene.raining = true;
  scene.lights(10);
  scene.mount({std::nullopt, std::nullopt, 200, false, false, false});
  scene.run(state, "rain_scorch");
}
BENCHMARK(BM_LitFrame_RainScorch)->Name("BM_LitFrame/rain_scorch")->Iterations(bench_once::iterations(kLitFrames))->Unit(benchmark::kMillisecond);

// A forest at noon: shafts under a canopy edge, dapples below it and grass
// waves over the whole view.
void BM_LitFrame_ForestNoon(benchmark::State& state) {
  LitScene scene;
  for (auto& c : scene.ground.cells()) c = 3910;
  for (int64_t y = 4; y < 60; y += 9)
    for (int64_t x = 0; x < 80; ++x) scene.overlay.set(x, y, 4200);
  scene.mount({std::nullopt, std::nullopt, 5, false, false, false});
  auto ambient = std::make_shared<AmbientSceneRecorder>();
  ambient->shownView = scene.view;
  ambient->clock = 12.5;
  ambient->itemRows = &scene.items;
  ambient->groundRows = &scene.ground;
  ambient->overlayRows = &scene.overlay;
  DaylightGroundLayer floor(ambient);
  DaylightLayer sky(ambient);
  floor.setFloor(true, DaylightTone::normal());
  sky.setFloor(true, DaylightTone::normal());
  scene.extras = {&floor, &sky};
  scene.run(state, "forest_noon");
}
BENCHMARK(BM_LitFrame_ForestNoon)->Name("BM_LitFrame/forest_noon")->Iterations(bench_once::iterations(kLitFrames))->Unit(benchmark::kMillisecond);

// The fog's density at 6,200 vertices (a zoom-2 light window).
// Arg 0 takes the processor's best path, 1 the scalar one.
void BM_CaveFogField(benchmark::State& state) {
  const auto path = state.range(0) ? CaveFogField::Path::scalar : CaveFogField::Path::best;
  std::vector<double> xs, ys, out(6200);
  for (int j = 0; j < 62; ++j)
    for (int i = 0; i < 100; ++i) xs.push_back(i), ys.push_back(j);
  double t = 0;
  for (auto _ : state) {
    CaveFogField::densities(xs.data(), ys.data(), out.size(), t, out.data(), path);
    t += 1.0 / 60;
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CaveFogField)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace lighting_bench_detail
