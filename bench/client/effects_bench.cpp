// Fight effects: damage numbers and hit splashes over many monsters, and
// bursts, missiles and a radial wave, advanced and drawn headless at
// 1280 x 720 and zoom 3.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "components/game/creatures/monster.h"
#include "components/game/animation/damage_numbers.h"
#include "components/game/animation/death_wave.h"
#include "components/game/animation/hit_splash.h"
#include "components/game/animation/spell_burst.h"
#include "components/game/animation/spell_projectiles.h"
#include "components/game/map/map_layer.h"
#include "core/rng.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/image.h"

// Measures what fight effects cost by stepping the effect objects directly, without a game loop or
// component tree: a benchmark updates its objects, drops or replaces the finished ones and draws
// the rest through a canvas scaled by 3. Random choices come from generators with fixed seeds, so
// runs stay comparable. The label and splash caches are shared through their instance(), so the
// damage benchmark fills them first and then reports differences from a baseline; the allocation
// counter declared here is read the same way. Two cases draw nothing: one bakes labels, the other
// builds wave rays over a walled grid.
int64_t benchAllocationCount();

namespace {

using namespace vorthune;
using engine::e2d::Vector2;

// One target of the grid. Both lists are rendered under a translation to the same point, so their
// animations need no position of their own from here.
struct FxMonster {
  Vector2 at;
  DamageAnimations numbers;
  std::vector<HitSplashAnimation> splashes;
};

void BM_DamageNumbers(benchmark::State& state) {
  constexpr double dt = 1.0 / 60;
  std::vector<FxMonster> monsters(60);
  Rng rng(5);
  for (size_t i = 0; i < monsters.size(); ++i) {
    // Twelve columns by five rows: monster 59 gets column 11 and row 4, so (394, 190), which the
    // zoom turns into (1182, 570), still inside the image.
    monsters[i].at = {double(i % 12) * 34 + 20, double(i / 12) * 40 + 30};
    // Room is reserved up front so that, within 64 numbers and 16 splashes a monster, a new hit
    // does not regrow a list and show up in allocs_per_frame.
    monsters[i].numbers.reserve(64);
    monsters[i].splashes.reserve(16);
  }
  auto image = engine::gfx::Image::create(1280, 720);
  engine::gfx::Canvas canvas(image);
  double hitClock = 0;
  auto frame = [&] {
    // A frame adds 200 / 60, about 3.33 hits. The loop below spends the whole ones and leaves the
    // fraction in hitClock, so a frame spawns three or four.
    hitClock += dt * 200;  // 200 hits a second
    while (hitClock >= 1) {
      hitClock -= 1;
      FxMonster& m = monsters[size_t(rng.nextInt(60))];
      const int64_t amount = 10 + rng.nextInt(40);  // 40 distinct labels
      // The stack index is worked out from the numbers already on this monster, before the new one
      // joins them.
      m.numbers.emplace_back(amount, damageStackIndex(m.numbers));
      m.splashes.emplace_back();
    }
    canvas.save();
    canvas.scale(3);
    for (auto& m : monsters) {
      tickDamageAnimations(m.numbers, dt);
      for (auto& s : m.splashes) s.update(dt);
      // Finished splashes go after the update and before the draw, so one that ends in this frame
      // is not rendered.
      std::erase_if(m.splashes, [](const HitSplashAnimation& s) { return s.done; });
      canvas.save();
      canvas.translate(m.at.x, m.at.y);
      for (const auto& s : m.splashes) s.render(canvas);
      renderDamageAnimations(canvas, m.numbers);
      canvas.restore();
    }
    canvas.restore();
  };
  for (int i = 0; i < 600; ++i) frame();  // 10 s: a steady population and a warm label cache
  // Counted once, between warm-up and timing: the two alive counters describe the population the
  // timing starts from, not a mean over the run.
  int64_t alive = 0, splashes = 0;
  for (const auto& m : monsters) {
    alive += int64_t(m.numbers.size());
    splashes += int64_t(m.splashes.size());
  }
  // Baselines are taken after the warm-up, so the counters hold the timed frames alone; a bake
  // count above zero means the caches still had to bake while timed.
  const int64_t bakesBefore = DamageLabelCache::instance().bakes();
  const int64_t splashBakesBefore = HitSplashFrameCache::instance().bakes();
  const int64_t allocsBefore = benchAllocationCount();
  int64_t frames = 0;
  for (auto _ : state) {
    frame();
    ++frames;
  }
  state.counters["numbers_alive"] = double(alive);
  state.counters["splashes_alive"] = double(splashes);
  state.counters["allocs_per_frame"] = double(benchAllocationCount() - allocsBefore) / double(frames);
  state.counters["bakes"] = double(DamageLabelCache::instance().bakes() - bakesBefore);
  state.counters["splash_bakes"] = double(HitSplashFrameCache::instance().bakes() - splashBakesBefore);
}
BENCHMARK(BM_DamageNumbers)->Unit(benchmark::kMillisecond);

// Calls the bake itself instead of asking DamageLabelCache::instance(). The text runs from 1000 to
// 9999 and then repeats, and one label in eight is a critical: i = 8 bakes 1008 as a critical, i =
// 9 bakes 1009 as a plain one.
void BM_DamageLabelBake(benchmark::State& state) {
  int64_t i = 0;
  for (auto _ : state) {
    const bool crit = (i & 7) == 0;
    auto label = DamageLabelCache::_bake(std::to_string(1000 + (i % 9000)), 0xFFD32F45, crit, 6.3, 3);
    ++i;
    benchmark::DoNotOptimize(label.image.width());
  }
}
BENCHMARK(BM_DamageLabelBake)->Unit(benchmark::kMillisecond);

// Keeps 50 bursts, 10 missiles and one wave going. What ends is replaced inside the timed frame,
// so the cost of making new effects is part of the result.
void BM_BurstsAndWaves(benchmark::State& state) {
  constexpr double dt = 1.0 / 60;
  // The sparks draw from the unseeded source: seeded, a run's frames are
  // the same from one run to the next.
  Rng::unseeded().reseed(11);
  std::vector<std::shared_ptr<SpellBurstEffect>> bursts;
  std::vector<std::shared_ptr<MagicMissileProjectile>> missiles;
  Rng rng(9);
  // Durations spread from 0.28 to 0.58 s, about 17 to 35 frames, so the bursts do not all end and
  // get replaced together.
  auto burst = [&](size_t i) {
    return std::make_shared<SpellBurstEffect>(0xFF2A6BFF, 0xFFB8F7FF, Vector2(double(i % 10) * 40 + 20, double(i / 10) * 40 + 20),
                                              0.28 + 0.3 * rng.nextDouble(), 12 + 16 * rng.nextDouble());
  };
  // Missiles start at x = 10 on rows 20 px apart and head for x = 400; the loop replaces one once
  // it is past 390, short of that end.
  auto missile = [&](size_t i) {
    return std::make_shared<MagicMissileProjectile>(0xFFFF6A20, Vector2(10, double(i) * 20 + 10), nullptr, [] {}, 280,
                                                    nullptr, Vector2(400, double(i) * 20 + 10));
  };
  for (size_t i = 0; i < 50; ++i) bursts.push_back(burst(i));
  for (size_t i = 0; i < 10; ++i) missiles.push_back(missile(i));
  // Rays stand 15 degrees apart and their reach steps by 8: 120 for i = 0, 152 for i = 4 and 120
  // again for i = 5.
  auto makeWave = [] {
    std::vector<DeathWaveRay> rays(24);
    for (int i = 0; i < 24; ++i) {
      rays[size_t(i)].angle = i / 24.0 * 2 * M_PI;
      rays[size_t(i)].reach = 120 + 8 * (i % 5);
      rays[size_t(i)].bandWidth = 36;
    }
    return std::make_shared<DeathWaveEffect>(RadialWaveConfig::death(), nullptr, rays, Vector2(200, 120));
  };
  auto wave = makeWave();
  auto image = engine::gfx::Image::create(1280, 720);
  engine::gfx::Canvas canvas(image);
  // With no component tree to place the effect, this moves the origin to its top left corner:
  // position 100, size 40 and anchor 0.5 give 80.
  auto draw = [&](engine::e2d::PositionComponent& c) {
    canvas.save();
    canvas.translate(c.position.x - c.size.x * c.anchor.x, c.position.y - c.size.y * c.anchor.y);
    c.render(canvas);
    canvas.restore();
  };
  for (auto _ : state) {
    canvas.save();
    canvas.scale(3);
    for (size_t i = 0; i < bursts.size(); ++i) {
      bursts[i]->update(dt);
      // Replaced before the draw, so a frame always draws fifty bursts and a new one first shows
      // before any update.
      if (bursts[i]->age() >= bursts[i]->duration()) bursts[i] = burst(i);
      draw(*bursts[i]);
    }
    for (size_t i = 0; i < missiles.size(); ++i) {
      missiles[i]->update(dt);
      if (missiles[i]->position.x > 390) missiles[i] = missile(i);
      draw(*missiles[i]);
    }
    wave->update(dt);
    if (wave->_effectComplete()) wave = makeWave();
    draw(*wave);
    canvas.restore();
  }
}
BENCHMARK(BM_BurstsAndWaves)->Unit(benchmark::kMillisecond);

// A death wave over open ground, its rays running 1600 px out, seen at
// zoom 3 from its centre: most of its life the front is past the view.
// An iteration is its whole life, about 820 frames.
void BM_WideRadialWave(benchmark::State& state) {
  constexpr double dt = 1.0 / 60;
  // Laid out once and handed to a new wave in each iteration: the timing covers making the wave,
  // but not filling this list.
  std::vector<DeathWaveRay> rays(24);
  for (int i = 0; i < 24; ++i) {
    rays[size_t(i)].angle = i / 24.0 * 2 * M_PI;
    rays[size_t(i)].reach = DeathWavePropagation::kOpenReach;
    rays[size_t(i)].bandWidth = RadialWaveConfig::death().bandWidth;
  }
  auto image = engine::gfx::Image::create(1280, 720);
  engine::gfx::Canvas canvas(image);
  int64_t frames = 0;
  for (auto _ : state) {
    // The view's centre in unzoomed pixels; scaled by 3 it lands on (640, 360).
    DeathWaveEffect wave(RadialWaveConfig::death(), nullptr, rays, Vector2(640 / 3.0, 360 / 3.0));
    while (!wave._effectComplete()) {
      wave.update(dt);
      canvas.save();
      canvas.scale(3);
      canvas.translate(wave.position.x - wave.size.x / 2, wave.position.y - wave.size.y / 2);
      wave.render(canvas);
      canvas.restore();
      ++frames;
    }
  }
  // Divided by the iterations, this is the number of frames in one wave's life, not the total of
  // the run.
  state.counters["frames"] = benchmark::Counter(double(frames), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WideRadialWave)->Unit(benchmark::kMillisecond);

void BM_BuildRays(benchmark::State& state) {
  auto rows = std::make_shared<LayerMatrix>(200, 200);
  Rng rng(3);
  // Picks may repeat, so 2500 is an upper bound: at most one cell in sixteen of the 40,000 becomes
  // a wall.
  for (int i = 0; i < 2500; ++i) rows->cell(rng.nextInt(200), rng.nextInt(200)) = 4000;  // scattered walls
  MapLayer layer(rows);
  std::vector<std::shared_ptr<Monster>> monsters;
  // Borrowed pointers: the monsters list owns the objects and has to outlive their use. Its growth
  // moves the shared pointers, not the monsters, so these stay valid.
  std::vector<Creature*> candidates;
  Monster::Stats stats;
  stats.displayName = "Rat";
  stats.maxHitPoints = 50;
  for (int i = 0; i < 200; ++i) {
    // Both coordinates run from 50 to 149, around the wave's origin at the centre of tile (100,
    // 100), pixel 1608 on each axis.
    monsters.push_back(std::make_shared<Monster>(stats, nullptr, 7, nullptr, 50 + rng.nextInt(100), 50 + rng.nextInt(100)));
    candidates.push_back(monsters.back().get());
  }
  for (auto _ : state) {
    auto rays = DeathWavePropagation::buildRays(nullptr, {100 * 16 + 8, 100 * 16 + 8}, candidates, &layer, false, 24);
    benchmark::DoNotOptimize(rays.data());
  }
}
BENCHMARK(BM_BuildRays)->Unit(benchmark::kMicrosecond);

}  // namespace
