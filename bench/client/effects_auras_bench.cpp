// Buff and travel effects: a frame of frost auras, potion bursts, stance
// auras, drains, teleport pads with labels and coin gains, advanced and
// drawn headless at 1280 x 720 and zoom 3; and the rebirth's busiest frame
// of pixel rectangles.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench_creature_world.h"
#include "assets/tile_set.h"
#include "components/game/creatures/creature_manager.h"
#include "components/game/creatures/monster.h"
#include "components/game/animation/buff_effects.h"
#include "components/game/animation/channel_effects.h"
#include "components/game/animation/frost_effects.h"
#include "components/game/animation/gain_popups.h"
#include "components/game/animation/rebirth_effect.h"
#include "components/game/animation/stance_visuals.h"
#include "components/game/animation/status_marks.h"
#include "components/game/animation/teleport_pads.h"
#include "components/game/map/client_floor_runtime.h"
#include "components/game/map/game_map.h"
#include "components/game/map/world_manager.h"
#include "components/game/sfx/light_effect.h"
#include "platform/engine2d/game.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/image.h"
#include "platform/runtime/executor.h"
#include "sim/client_runtime.h"

int64_t benchAllocationCount();

namespace {

using namespace vorthune;
using engine::e2d::Vector2;

struct AurasScene {
  AurasScene() {
    LayerMap l;
    for (const char* n : {"ground", "obstacles", "items", "overlay"}) l.emplace(n, LayerMatrix(120, 80));
    map = std::make_unique<GameMap>(std::make_shared<TileSet>(SpriteSheet{}));
    runtime.materializeFromCached(CachedFloorMap(120, 80, l), nullptr, map->tileSet(),
                                  std::make_shared<const TileCollision>());
    map->bindRuntime(runtime);
    world = std::make_unique<WorldManager>(*map, &sfx, nullptr);
    // Solo play's runtime: always the authority, every intent kept here.
    world->clientRuntime = std::make_shared<ClientRuntime>([] { return true; }, [](const SimIntentPtr&) {}, nullptr,
                                                           nullptr, [] { return true; });
    creatures = std::make_shared<CreatureManager>(benchCreatureWorld(true));
    creatures->combatFxLayer = layer.get();
    for (int64_t i = 0; i < 30; ++i) {
      Monster::Stats s;
      s.displayName = "Cave Rat";
      s.maxHitPoints = 80;
      auto m = std::make_shared<Monster>(s, creatures.get(), 7, world.get(), 2 + (i * 3) % 26, 2 + i / 8 * 3);
      m->simFloorId(1);
      creatures->addCreature(m);
      monsters.push_back(m);
    }
    game->world().add(creatures);
    game->world().add(layer);
    game->attach({1280, 720});
    settle();
    // 20 frozen monsters wear their auras (the freeze adds them).
    for (size_t i = 0; i < 20; ++i) monsters[i]->applyFreeze(1e6);
    for (size_t i = 0; i < 5; ++i)
      OrbitAuraEffect::ensure([this](const std::shared_ptr<FxComponent>& fx) { layer->add(fx); }, [] { return true; },
                              monsters[20 + i], OrbitAuraStyle(i));
    for (size_t i = 0; i < 2; ++i)
      layer->add(std::make_shared<LifeDrainEffect>(monsters[25 + i], monsters[27 + i], i == 1, 1e6));
    for (int i = 0; i < 3; ++i) {
      layer->add(std::make_shared<TeleportPad>(10 + 6 * i, 12));
      layer->add(std::make_shared<TeleportPadLabel>(10 + 6 * i, 12, "0/4", std::string("Rat Warrens"),
                                                    [] { return std::optional<std::string>("1/4"); }));
    }
    settle();
  }
  ~AurasScene() { game->detach(); }
  void settle() {
    for (int i = 0; i < 3; ++i) {
      ex.runUntilIdle();
      game->tick(1.0 / 60);
      ex.runUntilIdle();
      game->processLifecycleEvents();
    }
  }
  engine::VirtualExecutor ex;
  ClientFloorRuntime runtime{{1, "m"}};
  LightSources sfx;
  std::unique_ptr<GameMap> map;
  std::unique_ptr<WorldManager> world;
  std::shared_ptr<CreatureManager> creatures;
  std::shared_ptr<CombatFxLayer> layer = std::make_shared<CombatFxLayer>();
  std::shared_ptr<engine::e2d::Game> game = std::make_shared<engine::e2d::Game>();
  std::vector<std::shared_ptr<Monster>> monsters;
};

void BM_EffectsAuras(benchmark::State& state) {
  AurasScene scene;
  auto image = engine::gfx::Image::create(1280, 720);
  engine::gfx::Canvas canvas(image);
  std::vector<GoldGainAnimation> gold;
  std::vector<ExperienceGainAnimation> xp;
  gold.reserve(16);
  int64_t frame = 0;
  // 10 potion bursts alive at a time, one renewed every few frames.
  std::vector<std::shared_ptr<PotionEffect>> potions(10);
  auto renew = [&](size_t i) {
    if (potions[i] && potions[i]->parent()) potions[i]->removeFromParent();
    potions[i] = PotionEffect::health(scene.monsters[i]);
    scene.layer->add(potions[i]);
  };
  for (size_t i = 0; i < potions.size(); ++i) renew(i);
  scene.settle();
  // One frame drawn before the count: the parts each effect keeps as an
  // image (frost discs, pad labels) and the gain labels are made on their
  // first draw, once; what is counted is the frames after.
  while (gold.size() < 10) gold.emplace_back(25 + int64_t(gold.size()), Vector2(300, 200), CurrencyMetal::gold);
  canvas.save();
  canvas.scale(3);
  scene.layer->renderTree(canvas);
  GainNumberPainter::paint(canvas, {0, 0}, gold, xp);
  canvas.restore();
  // Allocations made while effects are made again, which the count leaves out.
  int64_t renewed = 0;
  const int64_t before = benchAllocationCount();
  for (auto _ : state) {
    // Effects that end are made again outside the timed frame: what is
    // measured (and counted) is the frame of those alive.
    state.PauseTiming();
    const int64_t pausedAllocs = benchAllocationCount();
    for (size_t i = 0; i < potions.size(); ++i)
      if (!potions[i]->parent() || potions[i]->age() > 0.7) renew(i);
    while (gold.size() < 10) gold.emplace_back(25 + int64_t(gold.size()), Vector2(300, 200), CurrencyMetal::gold);
    renewed += benchAllocationCount() - pausedAllocs;
    state.ResumeTiming();
    scene.ex.runUntilIdle();
    scene.game->tick(1.0 / 60);
    scene.game->processLifecycleEvents();
    GainNumberPainter::tick(gold, xp);
    canvas.save();
    canvas.scale(3);
    scene.layer->renderTree(canvas);
    GainNumberPainter::paint(canvas, {0, 0}, gold, xp);
    canvas.restore();
    ++frame;
  }
  state.counters["allocs_per_frame"] = double(benchAllocationCount() - before - renewed) / double(frame);
  state.counters["effects"] = double(scene.layer->children().size());
}
BENCHMARK(BM_EffectsAuras)->Unit(benchmark::kMillisecond);

// The busiest frame as a render at 60 frames a second meets it: built and
// drawn at its first render, drawn from its image at the others.
void BM_RebirthBusiestFrame(benchmark::State& state) {
  RebirthHolyEffect e(30, 30, true);
  // The pillar grown, the ground flash at its height and rays and rings up.
  e.update(0.42);
  e.buildFrame();
  const size_t rects = e.batch().size();
  auto image = engine::gfx::Image::create(1280, 720);
  engine::gfx::Canvas canvas(image);
  const bool build = state.range(0) != 0;
  for (auto _ : state) {
    canvas.save();
    canvas.scale(3);
    canvas.translate(-400, -320);
    // In the effect's own frame, as the game draws it: on the screen.
    canvas.translate(e.position.x, e.position.y);
    if (build) e.buildFrame();
    e.render(canvas);
    canvas.restore();
  }
  state.counters["rects"] = double(rects);
}
// 1: every render builds the frame anew (its first render); 0: drawn again.
BENCHMARK(BM_RebirthBusiestFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
