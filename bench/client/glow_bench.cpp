// Glowing fights on the enhanced lighting layer at 1280 x 720, camera
// factor 3: a fight's glows (2 blasts kept burning, 2 flying trails, 2
// status marks, 2 auras of 7 orbs, an impact burst, a challenge and a leap
// kept going, a 1.5-tile fire field, 300 pooled particles) updated,
// collected and flushed at quality 2 and 3, next
// to the same lit frame with no glow, whose cost the glows add to (target:
// the glows' share <= 4 ms at quality 2, <= 6 ms at 3); an idle host's glow
// step (<= 0.02 ms, no allocation); and glow sprites by cell and radius,
// plus and multiply. p50 and p95 of the thread's CPU time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <memory>
#include <vector>

#include "../../tests/client/lighting/sfx_view_of.h"
#include "../common/allocation_counter.h"
#include "components/game/lighting/enhanced_lighting_layer.h"
#include "components/game/sfx/archer/arrow_rain_glow.h"
#include "components/game/sfx/enhanced/glow/cone_glow.h"
#include "components/game/sfx/enhanced/glow/blast_glow.h"
#include "components/game/sfx/enhanced/glow/bolt_glow.h"
#include "components/game/sfx/enhanced/glow/radial_wave_glow.h"
#include "components/game/sfx/enhanced/glow/rune_field_glow.h"
#include "components/game/sfx/enhanced/glow/field_glow.h"
#include "components/game/sfx/enhanced/glow/impact_burst_glow.h"
#include "components/game/sfx/enhanced/glow/orbit_aura_glow.h"
#include "components/game/sfx/enhanced/glow/skill_burst_glow.h"
#include "components/game/sfx/enhanced/glow/status_mark_glow.h"
#include "components/game/sfx/enhanced/glow/glow_batch.h"
#include "components/game/sfx/enhanced/glow/glow_particles.h"
#include "components/game/sfx/enhanced/glow/trail_glow.h"
#include "components/game/sfx/sfx.h"
#include "frame_timing.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/image.h"

namespace glow_bench_detail {

using namespace vorthune;
using engine::gfx::Rect;

// Owns one lighting layer and all it reads from. Callers pick a workload with stage(), or leave it
// out for the unlit baseline, then per frame advance clock, call keepBurning() and call frame().
// FightView and the trail closures hold the fight's own address, so a fight must stay where it was
// built.
struct GlowFight {
  static constexpr double kZoom = 3;
  // 1280 / 3 by 720 / 3 gives a view of about 426.7 by 240 world units; the positions in stage()
  // are in these units. sfxView is built from view, and sfx points at sfxView, so the three must
  // stay declared in this order.
  Rect view = Rect::fromLTWH(0, 0, 1280 / kZoom, 720 / kZoom);
  SfxViewOf sfxView{view};
  Sfx sfx{&sfxView};
  std::unique_ptr<EnhancedLightingLayer> layer;
  std::vector<std::shared_ptr<BlastGlowFx>> blasts;
  std::shared_ptr<SkillBurstGlowFx> challenge;
  std::shared_ptr<LeapGlowFx> leap;
  std::shared_ptr<ImpactBurstGlowFx> impact;
  // Seconds of fight time. The benchmark loops advance it, not frame(), and the trail position
  // callbacks read it; the layer gets its own 1/60 s step in frame().
  double clock = 0;

  explicit GlowFight(int level) {
    struct FightView final : EnhancedLightingWorld {
      const GlowFight* fight;
      explicit FightView(const GlowFight* f) : fight(f) {}
      engine::gfx::Rect view() const override { return fight->view; }
    };
    layer = std::make_unique<EnhancedLightingLayer>(sfx, std::make_shared<FightView>(this));
    layer->onMount();
    layer->setFloorMood({std::string("forest"), std::nullopt, 0, false, false, false});
    layer->update(1.0 / 60);
    // The level is written straight into the watchdog. BM_GlowIdleHost never calls frame(), so
    // this is the only place where its level is set.
    layer->watchdog.level = level;
  }
  // The body runs before the members are destroyed, so the layer is taken down while sfx and view
  // still exist.
  ~GlowFight() { layer->onRemove(); }

  // Fills the layer with the standard fight. Only the blasts, challenge, leap and impact are also
  // kept as members, because keepBurning() has to ask them whether they are done; the rest are
  // handed to the layer and not tracked here.
  void stage() {
    blasts = {std::make_shared<BlastGlowFx>(120, 90, DamageElement::fire, 20, BlastGlowShape::burst, std::nullopt, 1),
              std::make_shared<BlastGlowFx>(300, 150, DamageElement::death, 16, BlastGlowShape::portal, std::nullopt, 2)};
    for (auto& b : blasts) layer->addGlowFx(b);
    for (int i = 0; i < 2; ++i) {
      layer->addGlowFx(std::make_shared<TrailGlowFx>(
          [this, i]() -> std::optional<engine::e2d::Vector2> {
            // Both trails circle one ellipse at 2 radians a second, a lap in about 3.14 s or 188
            // frames. The 3 radian offset puts them almost opposite each other: at clock 0 they
            // are at (300, 120) and about (121, 127).
            const double a = 2 * clock + i * 3;
            return engine::e2d::Vector2{210 + 90 * std::cos(a), 120 + 50 * std::sin(a)};
          },
          i ? DamageElement::ice : DamageElement::fire, 4.5));
    }
    // The inner closure copies x and y, so it stays valid after stage() has returned.
    const auto at = [](double x, double y) { return [x, y] { return std::optional(engine::e2d::Vector2{x, y}); }; };
    const auto always = [] { return true; };
    layer->addGlowFx(std::make_shared<StatusMarkGlowFx>(always, at(80, 160), StatusMarkStyle::slowWeight, 4));
    layer->addGlowFx(std::make_shared<StatusMarkGlowFx>(always, at(340, 70), StatusMarkStyle::stunStars, 5));
    layer->addGlowFx(std::make_shared<OrbitAuraGlowFx>(always, at(200, 120), OrbitAuraStyle::rageVyres, 7,
                                                       std::function<double()>{}, 6));
    layer->addGlowFx(std::make_shared<OrbitAuraGlowFx>(always, at(260, 190), OrbitAuraStyle::frostShell, 7,
                                                       std::function<double()>{}, 7));
    layer->addGlowFx(std::make_shared<FieldGlowFx>([] { return engine::e2d::Vector2{150, 200}; }, [] { return 1.0; },
                                                   GlowPalette::fire(), FieldStyle::fire, 1.5, 1, 8));
    impact = std::make_shared<ImpactBurstGlowFx>(ImpactBurstStyle::deathBrand, 320, 160, 9);
    layer->addGlowFx(impact);
    challenge = std::make_shared<SkillBurstGlowFx>(240, 60, SkillBurstKind::challenge, 40, 1.0);
    layer->addGlowFx(challenge);
    leap = std::make_shared<LeapGlowFx>(60, 60, 140, 110, false, 2.0);
    layer->addGlowFx(leap);
    // Keep the pool near 300 live particles.
    GlowParticleField& pool = layer->glowParticles();
    // The count ends the loop and i only scatters the sparks, so the pool has to be able to hold
    // 300. Both strides share no factor with their range, so x walks all of 40 to 379 and y all of
    // 30 to 209 before repeating; i = 10 gives (70, 200).
    for (int i = 0; pool.count() < 300; ++i)
      pool.spark(60, GlowPalette::fire(), 30, 40 + (i * 37) % 340, 30 + (i * 53) % 180, 50, 1.2);
  }
  // One lit frame at a quality level onto a fresh 1280 x 720 canvas.
  void frame(engine::gfx::Image& target, int level) {
    // Set again ahead of each update, so the frame starts at the requested quality whatever the
    // previous update left in the watchdog.
    layer->watchdog.level = level;
    layer->update(1.0 / 60);
    engine::gfx::Canvas canvas(target);
    // The src mode replaces the pixels instead of blending, so light from the previous frame does
    // not build up in the reused target.
    canvas.drawColor(engine::gfx::Color(0xFF406030), engine::gfx::BlendMode::src);
    canvas.scale(kZoom);
    layer->render(canvas);
  }
  // Replaces each tracked effect that has ended, so a long run keeps its load. It dereferences
  // challenge, leap and impact without a check, so stage() must have run first.
  void keepBurning() {
    if (challenge->done()) {
      challenge = std::make_shared<SkillBurstGlowFx>(240, 60, SkillBurstKind::challenge, 40, 1.0);
      layer->addGlowFx(challenge);
    }
    if (leap->done()) {
      leap = std::make_shared<LeapGlowFx>(60, 60, 140, 110, false, 2.0);
      layer->addGlowFx(leap);
    }
    if (impact->done()) {
      impact = std::make_shared<ImpactBurstGlowFx>(ImpactBurstStyle::deathBrand, 320, 160, 9);
      layer->addGlowFx(impact);
    }
    // b has to be a reference for the replacement to land in the vector. The comparison with
    // blasts[0] runs before the assignment, so the first slot restarts at x = 120 and the other at
    // x = 300, both as fire bursts.
    for (auto& b : blasts) {
      if (!b->done()) continue;
      b = std::make_shared<BlastGlowFx>(b.get() == blasts[0].get() ? 120 : 300, 120, DamageElement::fire, 20,
                                        BlastGlowShape::burst, std::nullopt, 3);
      layer->addGlowFx(b);
    }
  }
};

void runFight(benchmark::State& state, bool glows) {
  GlowFight fight(int(state.range(0)));
  if (glows) fight.stage();
  engine::gfx::Image target = engine::gfx::Image::create(1280, 720);
  std::vector<double> samples;
  for (auto _ : state) {
    // The sample covers restarts of ended effects and the whole lit frame, not the glows alone;
    // the unlit run provides the part to subtract.
    const double t0 = bench_frame_timing::threadMs();
    fight.clock += 1.0 / 60;
    // Skipped in the unlit run, where stage() never filled the pointers that keepBurning() reads.
    if (glows) fight.keepBurning();
    fight.frame(target, int(state.range(0)));
    // The time is read before push_back runs, so growth of the vector stays out of the sample.
    samples.push_back(bench_frame_timing::threadMs() - t0);
  }
  // VORTHUNE_BENCH_SHOTS=<folder>: the last frame as a PNG.
  if (const char* dir = std::getenv("VORTHUNE_BENCH_SHOTS"))
    target.writePng(std::string(dir) + "/glow_fight_" + (glows ? "lit_q" : "unlit_q") +
                    std::to_string(state.range(0)) + ".png");
  if (!samples.empty()) {
    bench_frame_timing::reportPercentiles(state, samples);
    state.counters["effects"] = double(fight.layer->glowFx().size());
    state.counters["particles"] = double(fight.layer->glowParticles().count());
  }
}

void BM_GlowFight(benchmark::State& state) { runFight(state, true); }
BENCHMARK(BM_GlowFight)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
// The same lit frame without a glow: BM_GlowFight less this is the glows' cost.
void BM_GlowFightUnlit(benchmark::State& state) { runFight(state, false); }
// Takes the same levels as BM_GlowFight, so the subtraction can be made level by level.
BENCHMARK(BM_GlowFightUnlit)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// The glow half of an idle host's frame (no effect, no particle): its
// update and its passes.
void BM_GlowIdleHost(benchmark::State& state) {
  GlowFight fight(3);
  engine::gfx::Image target = engine::gfx::Image::create(1280, 720);
  engine::gfx::Canvas canvas(target);
  // Fetched ahead of the loop, so any work done here is neither timed nor counted.
  const engine::gfx::Image* atlas = GlowAtlas::ensure();
  int64_t allocations = 0;
  for (auto _ : state) {
    const int64_t before = benchAllocationCount();
    fight.layer->updateGlowFx(1.0 / 60);
    fight.layer->renderGlowFx(canvas, *atlas, 3);
    allocations += benchAllocationCount() - before;
  }
  // The total over all iterations, not a mean per frame, so even one allocation in a long run
  // shows.
  state.counters["allocations"] = double(allocations);
}
BENCHMARK(BM_GlowIdleHost)->Unit(benchmark::kMicrosecond);

// 200 sprites of one cell and radius flushed at 1280 x 720, zoom 3.
void BM_GlowSprites(benchmark::State& state) {
  // Indexed by the first benchmark argument, so its length must match the 0 to 2 range registered
  // below.
  const Rect cells[] = {GlowAtlas::kSoft, GlowAtlas::kCore, GlowAtlas::kRing};
  const Rect cell = cells[state.range(0)];
  // The argument is in device pixels and the canvas is scaled by 3, so 12 becomes 4 world units
  // here and 12 pixels on screen.
  const double radius = double(state.range(1)) / 3;  // device radius
  const bool multiply = state.range(2) != 0;
  const engine::gfx::Image* atlas = GlowAtlas::ensure();
  GlowBatch batch;
  // Filled once before timing starts, so the loop measures flushing and not collecting. The
  // centres fall within 20 to 409 by 20 to 219, inside the view.
  for (int i = 0; i < 200; ++i)
    batch.push(20 + (i * 37) % 390, 20 + (i * 53) % 200, radius, engine::gfx::Color(0xFFFFC060).withOpacity(0.4),
               cell);
  engine::gfx::Image target = engine::gfx::Image::create(1280, 720);
  engine::gfx::Paint paint;
  paint.blendMode = multiply ? engine::gfx::BlendMode::multiply : engine::gfx::BlendMode::plus;
  for (auto _ : state) {
    // A new canvas each time keeps the scale at 3; on a reused one the calls would compound to 9,
    // then 27.
    engine::gfx::Canvas canvas(target);
    canvas.scale(3);
    // The rectangle reaches 128 units past the view on each side. The largest radius is 120 / 3 =
    // 40 units, so all 200 sprites lie wholly inside it at each size.
    batch.flush(canvas, *atlas, paint, Rect::fromLTWH(-128, -128, 1280 / 3.0 + 256, 720 / 3.0 + 256));
  }
  // The rate is inverted into seconds per sprite: a flush of 400 us gives 0.000002, which the
  // console prints with a u suffix.
  state.counters["us_per_sprite"] = benchmark::Counter(200, benchmark::Counter::kIsIterationInvariantRate |
                                                                benchmark::Counter::kInvert);
}
BENCHMARK(BM_GlowSprites)
    ->ArgsProduct({{0, 1, 2}, {4, 12, 40, 120}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// A busy fight: 4 auras, a rain of 22 arrows at its peak, a hailstorm, a
// 4-hop bolt, a 24-ray wave, 10 trails, two fields, a drake's breath cone
// (begun again as each ends) and the pool 80 % full
// (target: <= 8 ms at quality 2, <= 12 ms at 3, one core).
struct GlowBusy : GlowFight {
  std::shared_ptr<ArrowRainGlowFx> rain;
  std::shared_ptr<ConeGlowFx> cone;
  std::vector<WaveRayView> rays;
  std::vector<std::vector<engine::e2d::Vector2>> hops;
  explicit GlowBusy(int level) : GlowFight(level) {
    // Spreads 24 rays evenly over a full turn, 15 degrees apart.
    for (int i = 0; i < 24; ++i) rays.push_back({6.283185307179586 * i / 24, 70, 30, 1});
    engine::e2d::Vector2 from{60, 60};
    for (int h = 0; h < 4; ++h) {
      std::vector<engine::e2d::Vector2> hop;
      // Hops alternately go 40 down and 30 up, each 70 to the right: (60, 60), (130, 100), (200,
      // 70), (270, 110), (340, 80).
      const engine::e2d::Vector2 to{from.x + 70, from.y + (h % 2 ? -30 : 40)};
      // Eleven points per hop, pushed 3 units left or right in turn. Points 0 and 10 are both even
      // and shift left, so one hop ends exactly where the next begins: the first ends at (127,
      // 100) and the second starts there.
      for (int k = 0; k <= 10; ++k)
        hop.push_back({from.x + (to.x - from.x) * k / 10 + (k % 2 ? 3 : -3), from.y + (to.y - from.y) * k / 10});
      hops.push_back(hop);
      from = to;
    }
  }
  void startRain() {
    std::vector<std::pair<double, double>> struck;
    for (int i = 0; i < 8; ++i) struck.emplace_back(250 + 9 * i, 110 + (i % 3) * 8);
    auto plan = std::make_shared<const ArrowRainPlan>(ArrowRainPlan::build(3, struck, 270, 120, 160, 140, 112, 11));
    rain = std::make_shared<ArrowRainGlowFx>(plan);
    // Advanced before the layer receives it, so the layer's first update continues from 0.5 s.
    rain->update(layer->glowContext(), 0.5);  // near the peak: most arrows falling or struck
    layer->addGlowFx(rain);
  }
  void startCone() {
    cone = std::make_shared<ConeGlowFx>(engine::e2d::Vector2{300, 160}, GlowPalette::fire(), -1, -0.4, 0.5, 5 * 16,
                                        uint64_t(11));
    layer->addGlowFx(cone);
  }
  void stageBusy() {
    const auto at = [](double x, double y) { return [x, y] { return std::optional(engine::e2d::Vector2{x, y}); }; };
    const auto always = [] { return true; };
    const OrbitAuraStyle styles[] = {OrbitAuraStyle::rageVyres, OrbitAuraStyle::frostShell,
                                     OrbitAuraStyle::wardShell, OrbitAuraStyle::bloodShell};
    for (int i = 0; i < 4; ++i)
      layer->addGlowFx(std::make_shared<OrbitAuraGlowFx>(always, at(60 + 90 * i, 200), styles[i], 7,
                                                         std::function<double()>{}, 20 + i));
    startRain();
    startCone();
    layer->addGlowFx(std::make_shared<RuneFieldGlowFx>(36, RuneFieldStyle::hailstorm,
                                                       std::numeric_limits<double>::infinity(), 64, 330, 60, 1, 30));
    layer->addGlowFx(std::make_shared<BoltGlowFx>(always, GlowPalette::lightning(),
                                                  [this](int64_t i) {
                                                    // Reports all 11 points of the hop on each call, so
                                                    // the bolt's load does not vary with time. The index
                                                    // must be within the four hops.
                                                    return BoltProgress{int64_t(hops[size_t(i)].size()), 1};
                                                  },
                                                  hops));
    // The explicit return type makes the callback hand out a reference; without it the lambda
    // would copy the whole vector on each call.
    layer->addGlowFx(std::make_shared<RadialWaveGlowFx>(always, engine::e2d::Vector2{200, 120}, GlowPalette::death(),
                                                        [this]() -> const std::vector<WaveRayView>& { return rays; },
                                                        31));
    for (int i = 0; i < 10; ++i)
      layer->addGlowFx(std::make_shared<TrailGlowFx>(
          [this, i]() -> std::optional<engine::e2d::Vector2> {
            // 0.63 is close to a tenth of a full turn, so the ten trails are spread almost evenly
            // round the ellipse.
            const double a = 2 * clock + i * 0.63;
            return engine::e2d::Vector2{210 + 150 * std::cos(a), 120 + 80 * std::sin(a)};
          },
          i % 2 ? DamageElement::ice : DamageElement::fire, 4.5));
    layer->addGlowFx(std::make_shared<FieldGlowFx>([] { return engine::e2d::Vector2{150, 200}; }, [] { return 1.0; },
                                                   GlowPalette::fire(), FieldStyle::fire, 3.5, 1, 8));
    topUpPool();
  }
  void topUpPool() {
    GlowParticleField& pool = layer->glowParticles();
    // Multiplying before dividing keeps the integer arithmetic useful: a capacity of 512 gives
    // 409. BM_GlowBusy calls this each frame, so only the sparks missing since the last call are
    // added, starting again from (40, 30).
    const size_t want = pool.capacity() * 8 / 10;
    for (int i = 0; pool.count() < want; ++i)
      pool.spark(0, GlowPalette::fire(), 20, 40 + (i * 37) % 340, 30 + (i * 53) % 180, 50, 1.2);
  }
};

void BM_GlowBusy(benchmark::State& state) {
  GlowBusy fight(int(state.range(0)));
  fight.stageBusy();
  engine::gfx::Image target = engine::gfx::Image::create(1280, 720);
  std::vector<double> samples;
  GlowBatch probe;
  for (auto _ : state) {
    // Restarting the rain or cone and refilling the pool count towards the sample, and come before
    // frame() so that it sees the full load.
    const double t0 = bench_frame_timing::threadMs();
    fight.clock += 1.0 / 60;
    // A new rain, begun near its peak, follows each one that ends: p95
    // holds the peak, p50 the rest of the cycle.
    if (fight.rain->done()) fight.startRain();
    if (fight.cone->done()) fight.startCone();
    fight.topUpPool();
    fight.frame(target, int(state.range(0)));
    samples.push_back(bench_frame_timing::threadMs() - t0);
  }
  if (const char* dir = std::getenv("VORTHUNE_BENCH_SHOTS"))
    target.writePng(std::string(dir) + "/glow_busy_q" + std::to_string(state.range(0)) + ".png");
  // The sprites of one frame's passes, for the record.
  size_t additive = 0, dark = 0;
  // Runs after the timed loop, so it does not affect the samples. The probe is cleared before each
  // collection so that size() is that pass's own count; these are sprites collected, before any
  // flush.
  for (const auto& fx : fight.layer->glowFx()) {
    probe.clear();
    fx->collectAdditive(probe, fight.layer->lightClock());
    additive += probe.size();
    probe.clear();
    fx->collectDark(probe, fight.layer->lightClock());
    dark += probe.size();
  }
  probe.clear();
  fight.layer->glowParticles().collectAdditive(probe);
  additive += probe.size();
  probe.clear();
  fight.layer->glowParticles().collectDark(probe);
  dark += probe.size();
  // With no iteration run there are no samples to take percentiles from, so the counters are left
  // out too.
  if (!samples.empty()) {
    bench_frame_timing::reportPercentiles(state, samples);
    state.counters["effects"] = double(fight.layer->glowFx().size());
    state.counters["additive_sprites"] = double(additive);
    state.counters["dark_sprites"] = double(dark);
  }
}
BENCHMARK(BM_GlowBusy)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace glow_bench_detail
