// The client's actors per frame: the creature manager's update of a few
// hundred monsters on motion samples, the spatial index query of a view,
// and a whole frame of actors with their plates, bars and numbers.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "bench_creature_world.h"
#include "../../tests/client/creatures/creature_hud_world_fake.h"
#include "assets/tile_set.h"
#include "components/game/creatures/creature_hud.h"
#include "components/game/creatures/creature_manager.h"
#include "components/game/creatures/monster.h"
#include "components/game/creatures/npc_presentation_proxy.h"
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

// Four 16 x 16 walk frames, one body colour each.
std::shared_ptr<const engine::gfx::Image> benchActorSheet() {
  auto img = std::make_shared<engine::gfx::Image>(engine::gfx::Image::create(64, 16));
  engine::gfx::Canvas c(*img);
  for (int i = 0; i < 4; ++i)
    c.drawRect(engine::gfx::Rect::fromLTWH(i * 16 + 3, 2 + i % 2, 10, 13),
               engine::gfx::Paint::fill(engine::gfx::Color(0xFF806040u + uint32_t(i) * 0x101010u)));
  return img;
}

struct ActorsScene {
  explicit ActorsScene(int64_t monsters, int64_t npcs = 0, int64_t tinted = 0) {
    const auto sheet = benchActorSheet();
    LayerMap l;
    for (const char* n : {"ground", "obstacles", "items", "overlay"}) l.emplace(n, LayerMatrix(200, 200));
    map = std::make_unique<GameMap>(std::make_shared<TileSet>(SpriteSheet{}));
    runtime.materializeFromCached(CachedFloorMap(200, 200, l), nullptr, map->tileSet(),
                                  std::make_shared<const TileCollision>());
    map->bindRuntime(runtime);
    world = std::make_unique<WorldManager>(*map, &sfx, nullptr);
    // Solo play's runtime: always the authority, every intent kept here.
    world->clientRuntime = std::make_shared<ClientRuntime>([] { return true; }, [](const SimIntentPtr&) {}, nullptr,
                                                           nullptr, [] { return true; });
    creatures = std::make_shared<CreatureManager>(benchCreatureWorld(true));
    for (int64_t i = 0; i < monsters; ++i) {
      Monster::Stats s;
      s.displayName = i % 2 ? "Cave Rat" : "Bog Wisp";
      s.maxHitPoints = 80;
      auto m = std::make_shared<Monster>(s, creatures.get(), 7, world.get(), 2 + (i * 7) % 26, 2 + (i * 3) % 15);
      m->sprite = ActorSprite{sheet, 16, 16, 4, true};
      m->simFloorId(1);
      m->hitPoints = 20 + i % 60;
      if (i < tinted) m->applyStun(1e6);
      creatures->addCreature(m);
      all.push_back(m);
    }
    // NPCs that each have a speech bubble of their own.
    static const char* const kNpcIds[] = {"ulf", "zezavu", "salvage_goblin", "arena_master", "sennefer"};
    for (int64_t i = 0; i < npcs; ++i) {
      auto n = std::make_shared<NpcPresentationProxy>(1, 1, "Ulf", kNpcIds[i % 5], creatures.get(), 3, 0x80C0FFu,
                                                      world.get(), 3 + 2 * i, 1);
      n->sprite = ActorSprite{sheet, 16, 16, 4, true};
      creatures->addCreature(n);
    }
    game->world().add(creatures);
    game->attach({1280, 720});
    for (int i = 0; i < 3; ++i) {
      ex.runUntilIdle();
      game->tick(0.016);
    }
  }
  ~ActorsScene() { game->detach(); }
  // One step of every monster along x and back.
  void feedSamples(int64_t seq) {
    for (auto& m : all) {
      AuthoritativeMotionSample s;
      s.sequence = seq;
      s.fromX = m->position.x;
      s.fromY = m->position.y;
      s.toX = m->position.x + (seq % 2 ? 16 : -16);
      s.toY = m->position.y;
      s.speed = 40;
      m->applyAuthoritativeMotionSample(s);
    }
  }
  engine::VirtualExecutor ex;
  ClientFloorRuntime runtime{{1, "m"}};
  LightSources sfx;
  std::unique_ptr<GameMap> map;
  std::unique_ptr<WorldManager> world;
  std::shared_ptr<CreatureManager> creatures;
  std::shared_ptr<engine::e2d::Game> game = std::make_shared<engine::e2d::Game>();
  std::vector<std::shared_ptr<Monster>> all;
};

void BM_CreatureManagerUpdate(benchmark::State& state) {
  ActorsScene scene(state.range(0));
  int64_t seq = 1, frames = 0;
  const int64_t before = benchAllocationCount();
  for (auto _ : state) {
    if (frames % 24 == 0) {
      state.PauseTiming();
      scene.feedSamples(seq++);
      state.ResumeTiming();
    }
    for (auto& m : scene.all) m->update(1.0 / 60);
    scene.creatures->update(1.0 / 60);
    ++frames;
  }
  state.counters["allocs_per_frame"] = double(benchAllocationCount() - before) / double(frames);
}
BENCHMARK(BM_CreatureManagerUpdate)->Arg(300)->Unit(benchmark::kMicrosecond);

void BM_ActorSpatialIndexQuery(benchmark::State& state) {
  ActorsScene scene(state.range(0));
  std::vector<Creature*> out;
  const auto view = engine::gfx::Rect::fromLTWH(64, 32, 427, 240);
  for (auto _ : state) {
    scene.creatures->spatialIndex().queryInto(view, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["found"] = double(out.size());
}
BENCHMARK(BM_ActorSpatialIndexQuery)->Arg(300)->Arg(3000);

void BM_ActorsAndHud(benchmark::State& state) {
  ActorsScene scene(195, 5, 10);
  CreatureHudWorldFake hud;
  hud.view = engine::gfx::Rect::fromLTWH(0, 0, 1280.0 / 3, 720.0 / 3);
  MonsterHudUnderlay under(*scene.creatures, hud);
  SpeechBubbles bubbles;
  CreatureHudOverlay over(*scene.creatures, &bubbles, hud);
  // Numbers last 2 s: fresh ones every 100 frames keep 30 on screen. Making
  // a number is a hit's cost, not a frame's, so it is neither timed nor
  // counted.
  int64_t numberAllocations = 0;
  auto freshNumbers = [&] {
    const int64_t at = benchAllocationCount();
    for (int64_t i = 0; i < 30; ++i) {
      auto& list = scene.all[size_t(i)]->damageNumbers;
      list.clear();
      list.emplace_back(10 + i, 0);
    }
    numberAllocations += benchAllocationCount() - at;
  };
  for (const char* key : {"town_peddler", "zezavu", "salvage_machine", "arena_master", "sennefer"})
    bubbles.speak(key, "Fresh fish, fresh bread!", 1e9);
  engine::gfx::Image frame = engine::gfx::Image::create(1280, 720);
  int64_t frames = 0, seq = 1;
  // Frame times for the 95th percentile (reserved up front: no allocation
  // inside the loop).
  std::vector<double> frameMs;
  frameMs.reserve(1 << 16);
  auto oneFrame = [&] {
    if (frames % 24 == 0) scene.feedSamples(seq++);
    for (auto& m : scene.all) m->update(1.0 / 60);
    over.update(1.0 / 60);
    engine::gfx::Canvas canvas(frame);
    canvas.scale(3);
    for (auto& c : scene.creatures->members()) c->renderStage(canvas);
    under.render(canvas);
    over.render(canvas);
    ++frames;
  };
  // Two warm steps lay out the plates, make the tinted copies and give
  // every monster its motion buffer; what is counted after is steady state.
  freshNumbers();
  for (int i = 0; i < 48; ++i) oneFrame();
  frames = 0;
  numberAllocations = 0;
  // What the frame's own canvas takes; the rest would be the actors'.
  int64_t canvasAllocations = benchAllocationCount();
  { engine::gfx::Canvas canvas(frame); }
  canvasAllocations = benchAllocationCount() - canvasAllocations;
  const int64_t bakesBefore = TintedSheetCache::bakes();
  const int64_t before = benchAllocationCount();
  for (auto _ : state) {
    if (frames % 100 == 0) {
      state.PauseTiming();
      freshNumbers();
      state.ResumeTiming();
    }
    const auto t0 = std::chrono::steady_clock::now();
    oneFrame();
    if (frameMs.size() < frameMs.capacity())
      frameMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  const double perFrame = double(benchAllocationCount() - before - numberAllocations) / double(frames);
  state.counters["allocs_per_frame"] = perFrame;
  state.counters["actor_allocs_per_frame"] = perFrame - double(canvasAllocations);
  // Made once per sheet and filter in the warm frame; none while drawing.
  state.counters["tinted_copies_made"] = double(TintedSheetCache::bakes() - bakesBefore);
  if (!frameMs.empty()) {
    std::sort(frameMs.begin(), frameMs.end());
    state.counters["p95_ms"] = frameMs[std::min(frameMs.size() - 1, size_t(double(frameMs.size()) * 0.95))];
  }
}
BENCHMARK(BM_ActorsAndHud)->Unit(benchmark::kMillisecond);

// Thirty bubbles over speakers across a 1280 x 720 view at the camera's
// scale, a third of them long enough to be cut at four lines and a few of
// those opened: each frame lays every bubble out, registers its hit box and
// paints it. Layouts come from the (text, expanded) cache after the warm
// frame; the budget is 0.5 ms a frame.
void BM_SpeechBubbles(benchmark::State& state) {
  ActorsScene scene(0);
  SpeechBubbles bubbles;
  double now = 0;
  bubbles.clock = [&now] { return now; };
  CreatureHudWorldFake hud;
  CreatureHudOverlay over(*scene.creatures, &bubbles, hud);
  std::vector<std::pair<std::string, engine::e2d::Vector2>> speakers;
  for (int i = 0; i < 30; ++i) {
    const std::string key = "speaker-" + std::to_string(i);
    std::string text = "Selling fresh fish at the harbour, ask for " + std::to_string(i);
    if (i % 3 == 0)
      for (int w = 0; w < 12; ++w) text += " and more words to read";
    bubbles.speak(key, text, 1e9);
    speakers.push_back({key, {double(16 + (i % 10) * 40), double(40 + (i / 10) * 70)}});
  }
  bubbles.beginBubbleHitFrame();
  for (const auto& [key, at] : speakers) bubbles.registerBubbleHit(key, at, bubbles.layoutBubble(*bubbles.aliveBubble(key)));
  for (int i = 0; i < 30; i += 9) bubbles.handleBubbleTap(speakers[size_t(i)].first);  // opens the cut ones
  engine::gfx::Image frame = engine::gfx::Image::create(1280, 720);
  auto oneFrame = [&] {
    engine::gfx::Canvas canvas(frame);
    canvas.scale(3);
    bubbles.beginBubbleHitFrame();
    for (const auto& [key, at] : speakers) {
      canvas.save();
      canvas.translate(at.x, at.y);
      over._renderSpeechBubble(canvas, key, bubbles.aliveBubble(key), at);
      canvas.restore();
    }
  };
  oneFrame();
  for (auto _ : state) oneFrame();
  state.counters["bubbles"] = double(bubbles.hits().size());
}
BENCHMARK(BM_SpeechBubbles)->Unit(benchmark::kMicrosecond);

}  // namespace
