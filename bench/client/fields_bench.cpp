// The lasting spell fields of a busy fight, updated and drawn each frame at
// zoom 3 over a 1280x720 frame: a wild growth of radius 12 (625 thorn
// tiles), a vine trap and a scorching earth of radius 3 with their damage
// ticks, a fire pillar raised again whenever it ends, and two magic walls.
// The idle case has no field alive: the manager's frame with nothing to add.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench_creature_world.h"
#include "assets/tile_set.h"
#include "components/game/creatures/creature_manager.h"
#include "components/game/creatures/monster.h"
#include "components/game/map/client_floor_runtime.h"
#include "components/game/map/game_map.h"
#include "components/game/map/world_manager.h"
#include "components/game/sfx/fields/magic_wall_field.h"
#include "components/game/sfx/fields/scorching_earth_field.h"
#include "components/game/sfx/fields/vine_trap_field.h"
#include "components/game/sfx/fields/wild_growth_field.h"
#include "components/game/sfx/light_effect.h"
#include "platform/engine2d/game.h"
#include "platform/gfx/canvas.h"
#include "platform/runtime/executor.h"

// Builds a small floor with a hero and six rats, adds spell fields through the creature manager
// and times whole frames. A frame is a pump, which runs the executor, ticks the game and settles
// lifecycle events, followed by a draw of the manager's tree. The busy case spawns its lasting
// fields once and renews the short-lived ones before each pump; the idle case runs the same scene
// without them and reports allocations.
int64_t benchAllocationCount();

namespace {

using namespace vorthune;
using engine::e2d::Vector2;

// Creature and combat side in one object, which is why setCharacter can be given the same pointer
// for both of its arguments.
class FieldsHero : public Creature, public CharacterCombat {
 public:
  FieldsHero(CreatureManager* m, WorldManager* w) : Creature("Hero", 100, m, 45, w, 32, 2, 2, Creature::Options{}) {}
  CreatureKind kind() const override { return CreatureKind::character; }
};

// The constructor works from the ground up: the map is bound to its floor before the world is made
// on it, and world and manager exist before the creatures that take raw pointers to them.
struct FieldsScene {
  FieldsScene() {
    LayerMap l;
    for (const char* n : {"ground", "obstacles", "items", "overlay"}) l.emplace(n, LayerMatrix(48, 48));
    for (auto& c : l["ground"].cells()) c = 3900;
    map = std::make_unique<GameMap>(std::make_shared<TileSet>(SpriteSheet{}));
    runtime.materializeFromCached(CachedFloorMap(48, 48, l), nullptr, map->tileSet(),
                                  std::make_shared<const TileCollision>());
    map->bindRuntime(runtime);
    world = std::make_unique<WorldManager>(*map, &sfx, nullptr);
    creatures = std::make_shared<CreatureManager>(benchCreatureWorld(), nullptr, &sfx);
    hero = std::make_shared<FieldsHero>(creatures.get(), world.get());
    creatures->setCharacter(hero.get(), hero.get());
    creatures->addCreature(hero);
    for (int64_t i = 0; i < 6; ++i) {
      Monster::Stats s;
      s.displayName = "Cave Rat";
      // A pool this large keeps the rats standing through the damage of a long run, so the load
      // does not thin out.
      s.maxHitPoints = 1000000;
      auto m = std::make_shared<Monster>(s, creatures.get(), 7, world.get(), 30 + i % 3, 30 + i / 3);
      m->simFloorId(1);
      creatures->addCreature(m);
      rats.push_back(m);
    }
    game->world().add(creatures);
    game->attach({1280, 720});
    pump(0.016);
  }
  ~FieldsScene() { game->detach(); }
  // The executor runs before the tick for work already waiting and again after it for work the
  // tick queued; lifecycle events come last, so components added or removed on the way are settled
  // before the draw.
  void pump(double dt) {
    ex.runUntilIdle();
    game->tick(dt);
    ex.runUntilIdle();
    game->processLifecycleEvents();
  }
  SpellFieldPorts ports() { return {creatures.get(), world->getObstaclesLayer()}; }
  void spawnAll() {
    creatures->addFx(std::make_shared<WildGrowthField>(ports(), Vector2(20 * 16 + 8, 20 * 16 + 8), 1, 12, 1e9, true));
    creatures->addFx(std::make_shared<MagicWallField>(ports(), Vector2(36 * 16, 20 * 16), 1, 1e9, true));
    creatures->addFx(std::make_shared<MagicWallField>(ports(), Vector2(37 * 16, 20 * 16), 1, 1e9, true));
    ScorchingEarthField::spawnFromAcceptedCast(true, "bench", nullptr, 1, creatures.get(), 3, 1e9, 9055, 38, 26);
    // Zero time passes: this settles the new fields into the tree without ageing them.
    pump(0);
  }
  // Call once before each pump. A second call without a pump between would find the new vine trap
  // not yet mounted and add another.
  void keepAlive() {
    if (!vines || !vines->isMounted()) {
      vines = std::make_shared<VineTrapField>(ports(), Vector2(31 * 16, 31 * 16), true, 1, 3, 1, hero.get());
      creatures->addFx(vines);
    }
    if (!pillarAlive()) FirePillarEffect::spawnFromAcceptedCast(true, 1, creatures.get(), 1, 9069, 34, 34);
  }
  // No handle to the pillar is kept, so it is looked up by type among the manager's children. One
  // already being removed counts as gone, which lets its successor rise without a gap.
  bool pillarAlive() const {
    for (const auto& c : creatures->children())
      if (dynamic_cast<FirePillarEffect*>(c.get()) && !c->isRemoving()) return true;
    return false;
  }

  // Destruction runs from the last member to the first: the game goes before the creatures, and
  // these before the world, map, light sources and floor runtime they were built on.
  engine::VirtualExecutor ex;
  ClientFloorRuntime runtime{{1, "m"}};
  LightSources sfx;
  std::unique_ptr<GameMap> map;
  std::unique_ptr<WorldManager> world;
  std::shared_ptr<CreatureManager> creatures;
  std::shared_ptr<FieldsHero> hero;
  std::vector<std::shared_ptr<Monster>> rats;
  std::shared_ptr<VineTrapField> vines;
  std::shared_ptr<engine::e2d::Game> game = std::make_shared<engine::e2d::Game>();
};

void drawScene(FieldsScene& scene, engine::gfx::Canvas& canvas) {
  canvas.save();
  // Scaling first means the translation below is in world pixels: x = 328 moves to 1280 / 6, about
  // 213.3, and the zoom puts it at 640, the middle of the frame.
  canvas.scale(3);
  // The growth's centre in the middle of the frame.
  canvas.translate(-(20 * 16 + 8) + 1280.0 / 6, -(20 * 16 + 8) + 720.0 / 6);
  scene.creatures->renderTree(canvas);
  canvas.restore();
}

void BM_FieldsFrame(benchmark::State& state) {
  FieldsScene scene;
  scene.spawnAll();
  auto image = engine::gfx::Image::create(1280, 720);
  engine::gfx::Canvas canvas(image);
  constexpr double dt = 1.0 / 60;
  double clock = 0, tick = 0;
  // Warm the baked thorn frames: every step of every tile once.
  for (int i = 0; i < 90; ++i) {
    scene.keepAlive();
    scene.pump(dt);
    drawScene(scene, canvas);
  }
  int64_t frames = 0;
  for (auto _ : state) {
    // Inside the timed body, so the scan for a live pillar and any renewal count towards the
    // frame.
    scene.keepAlive();
    clock += dt;
    // At 1/60 s a frame this comes round about every thirtieth frame, so the cost of a burst is
    // spread over the mean.
    if (clock - tick >= 0.5) {
      tick = clock;
      // The point is the centre of tile (38, 26), where spawnAll laid the scorching earth.
      ScorchingEarthField::maybeSpawnTickBurst(12, 1, scene.creatures.get(), 9055, Vector2(38 * 16 + 8, 26 * 16 + 8));
    }
    scene.pump(dt);
    drawScene(scene, canvas);
    ++frames;
  }
  state.counters["frames"] = double(frames);
}
BENCHMARK(BM_FieldsFrame)->Unit(benchmark::kMillisecond);

void BM_FieldsFrameIdle(benchmark::State& state) {
  FieldsScene scene;
  auto image = engine::gfx::Image::create(1280, 720);
  engine::gfx::Canvas canvas(image);
  constexpr double dt = 1.0 / 60;
  // One more frame before the baseline, so work left over from building the scene is not counted
  // as idle allocations.
  scene.pump(dt);
  const int64_t before = benchAllocationCount();
  int64_t frames = 0;
  for (auto _ : state) {
    scene.pump(dt);
    drawScene(scene, canvas);
    ++frames;
  }
  // The floor of 1 keeps the division defined should no frame have run.
  state.counters["allocs_per_frame"] = double(benchAllocationCount() - before) / double(std::max<int64_t>(frames, 1));
}
BENCHMARK(BM_FieldsFrameIdle)->Unit(benchmark::kMillisecond);

}  // namespace
