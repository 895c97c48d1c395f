// Radial waves: the rays settled at cast time, the front that fires their
// hits, and the impact burst of death magic.
#include "client/creatures/creature_fixture.h"
#include "components/game/animation/death_wave.h"
#include "components/game/animation/fx_kit.h"
#include "components/game/map/map_layer.h"
#include "core/rng.h"
#include "effects_fixture.h"

using namespace vorthune;
using namespace vorthune::fx_test;
using engine::e2d::Vector2;

namespace death_wave_test {

struct WaveFixture : ::testing::Test {
  creature_test::CreatureFloor floor;  // 20 × 20, open ground
  std::shared_ptr<Monster> caster;
  std::vector<std::shared_ptr<Monster>> keep;
  std::vector<Creature*> candidates;
  const Vector2 centre{10 * 16 + 8, 10 * 16 + 8};
  void SetUp() override {
    caster = add(10, 10);
  }
  std::shared_ptr<Monster> add(int64_t x, int64_t y) {
    auto m = creature_test::makeMonster(*floor.creatures, floor.world.get(), x, y);
    keep.push_back(m);
    candidates.push_back(m.get());
    return m;
  }
  void wall(int64_t x, int64_t y, int64_t v = -5) { floor.world->getObstaclesLayer()->writeAt(x, y, v); }
  std::vector<DeathWaveRay> rays(bool stop) {
    return DeathWavePropagation::buildRays(caster.get(), centre, candidates, floor.world->getObstaclesLayer().get(),
                                           stop, 24);
  }
};

TEST_F(WaveFixture, TheCastersTileNeitherHitsNorBlocksAndTheMapEdgeEndsARay) {
  add(10, 10);  // another creature on the caster's own tile
  wall(10, 10);
  const auto r = rays(false);
  ASSERT_EQ(r.size(), 24u);
  for (const auto& ray : r) EXPECT_TRUE(ray.hits.empty());
  EXPECT_NEAR(r[0].angle, 0, 1e-12);
  EXPECT_NEAR(r[6].angle, M_PI / 2, 1e-12);
  EXPECT_DOUBLE_EQ(r[0].reach, 20.5 * 16 - centre.x);  // the first tile outside, by its centre
  EXPECT_DOUBLE_EQ(r[0].bandWidth, 24);
  EXPECT_DOUBLE_EQ(DeathWavePropagation::longestReach({}), 0);
}

TEST(WavePropagation, OpenGroundReachesSixteenHundred) {
  auto big = std::make_shared<LayerMatrix>(250, 250);
  MapLayer open(big);
  const auto r = DeathWavePropagation::buildRays(nullptr, {125 * 16 + 8, 125 * 16 + 8}, {}, &open, false, 16);
  for (const auto& ray : r) EXPECT_DOUBLE_EQ(ray.reach, 1600);
  EXPECT_DOUBLE_EQ(DeathWavePropagation::longestReach(r), 1600);
}

TEST_F(WaveFixture, StopAtFirstHitEndsAtTheCreatureEvenWithAWallOnItsTile) {
  auto first = add(13, 10), behind = add(15, 10);
  wall(13, 10);
  const auto r = rays(true);
  ASSERT_EQ(r[0].hits.size(), 1u);
  EXPECT_EQ(r[0].hits[0].who, first.get());
  EXPECT_DOUBLE_EQ(r[0].reach, 48);
  EXPECT_DOUBLE_EQ(r[0].hits[0].distance, 48);
  (void)behind;
}

TEST_F(WaveFixture, OtherWavesRecordEveryCreatureUpToAndOnTheBlockingTile) {
  auto near = add(12, 10), onWall = add(14, 10), beyond = add(16, 10);
  wall(14, 10, 4321);  // a tile gid
  // The creature on the wall stands a little past the tile's centre.
  onWall->position.x += 3;
  const auto r = rays(false);
  ASSERT_EQ(r[0].hits.size(), 2u);
  EXPECT_EQ(r[0].hits[0].who, near.get());
  EXPECT_EQ(r[0].hits[1].who, onWall.get());
  EXPECT_DOUBLE_EQ(r[0].reach, 64);
  // Struck when the front reaches the wall, not never.
  EXPECT_DOUBLE_EQ(r[0].hits[1].distance, 64);
  (void)beyond;
}

TEST_F(WaveFixture, OneCreatureAnswersForATileAndTheDeadAndTheCasterNever) {
  auto firstOnTile = add(10, 13), lastOnTile = add(10, 13);
  auto dead = add(10, 7);
  dead->hitPoints = 0;
  auto gone = add(7, 10);
  gone->beginDeath(nullptr);
  const auto r = rays(false);
  ASSERT_EQ(r[6].hits.size(), 1u);  // south
  EXPECT_EQ(r[6].hits[0].who, lastOnTile.get());
  EXPECT_TRUE(r[18].hits.empty());  // north: hit points 0
  EXPECT_TRUE(r[12].hits.empty());  // west: dying
  (void)firstOnTile;
}

TEST_F(WaveFixture, ASideWallStopsADiagonalAtTheCorner) {
  wall(11, 10);
  const auto r = rays(false);
  EXPECT_DOUBLE_EQ(r[3].reach, 16);  // the x-side tile's centre, before the diagonal
  auto diag = add(11, 11);
  wall(11, 10, 0);
  const auto open = rays(false);
  ASSERT_FALSE(open[3].hits.empty());
  EXPECT_EQ(open[3].hits[0].who, diag.get());
}

TEST_F(WaveFixture, WavesOfAFloorIndexOnlyItsCreatures) {
  auto here = add(12, 10), there = add(13, 10);
  here->simFloorId(1);
  there->simFloorId(2);
  const std::vector<std::shared_ptr<Creature>> all{here, there};
  const auto onFloor = DeathWavePropagation::candidatesOnFloor(all, 1);
  ASSERT_EQ(onFloor.size(), 1u);
  EXPECT_EQ(onFloor[0], here.get());
  EXPECT_EQ(DeathWavePropagation::candidatesOnFloor(all, std::nullopt).size(), 2u);
}

// ---- the wave effect ----------------------------------------------------------------------

std::vector<DeathWaveRay> waveRaysWith(std::vector<std::pair<const Creature*, double>> hits, double reach) {
  std::vector<DeathWaveRay> rays(24);
  for (int i = 0; i < 24; ++i) {
    rays[size_t(i)].angle = i / 24.0 * 2 * M_PI;
    rays[size_t(i)].reach = reach;
    rays[size_t(i)].bandWidth = 36;
  }
  for (const auto& [who, d] : hits) {
    DeathWaveHit h;
    h.who = who;
    h.distance = d;
    rays[0].hits.push_back(h);
  }
  return rays;
}

TEST(DeathWaveEffect, ReachZeroFadesOutByAThirdOfASecondInItsSmallestBox) {
  FxStage s;
  s.glows.on = false;
  auto wave = std::make_shared<DeathWaveEffect>(RadialWaveConfig::death(), nullptr, waveRaysWith({}, 0), Vector2(80, 80));
  EXPECT_DOUBLE_EQ(wave->size.x, 288);
  s.add(wave);
  s.pump(0.175);
  EXPECT_NEAR(wave->_rayFade(wave->rays()[0]), 0.5, 1e-9);
  s.pump(0.17);
  EXPECT_TRUE(wave->isMounted());
  s.pump(0.01);
  EXPECT_FALSE(wave->isMounted());
}

TEST(DeathWaveEffect, HitsFireAsTheFrontPassesNearestFirstOncePerCreature) {
  FxStage s;
  int a = 0, b = 0;
  std::vector<double> fired;
  auto rays = waveRaysWith({{reinterpret_cast<const Creature*>(&a), 30}, {reinterpret_cast<const Creature*>(&b), 90},
                            {reinterpret_cast<const Creature*>(&b), 95}, {nullptr, 500}},
                           200);
  DeathWaveHit again;  // the first creature, recorded by a second ray as well
  again.who = reinterpret_cast<const Creature*>(&a);
  again.distance = 40;
  rays[1].hits.push_back(again);
  auto wave = std::make_shared<DeathWaveEffect>(RadialWaveConfig::ice(), [&](DeathWaveRay&, DeathWaveHit& h) {
    fired.push_back(h.distance);
  }, rays, Vector2(300, 300));
  EXPECT_DOUBLE_EQ(wave->size.x, 432);
  s.add(wave);  // with the lighting on: a glow draws, the hits still fire
  ASSERT_EQ(s.glows.glows.size(), 1u);
  EXPECT_FALSE(fxAnyInk(fxDraw(*wave, 64, 64)));
  s.pump(0.1);  // front 16
  EXPECT_TRUE(fired.empty());
  s.pump(1.0);  // front 176: past every recorded hit within reach, in one frame
  EXPECT_EQ(fired, (std::vector<double>{30, 90}));
  EXPECT_TRUE(wave->rays()[1].hits[0].fired);  // passed, but the creature was already struck
  ASSERT_TRUE(s.glows.waveViews);
  const auto& views = s.glows.waveViews();
  EXPECT_DOUBLE_EQ(views[0].front, 176);
  EXPECT_DOUBLE_EQ(views[0].tail, 176 - 36);
  for (int i = 0; i < 100; ++i) s.pump(0.1);
  EXPECT_EQ(fired.size(), 2u);  // the hit beyond reach never fires
  EXPECT_FALSE(wave->isMounted());
  EXPECT_EQ(s.glows.glows[0]->stops, 1);
}

TEST(DeathWaveEffect, ItPaintsItsBandsWithoutAGlow) {
  FxStage s;
  s.glows.on = false;
  auto wave = std::make_shared<DeathWaveEffect>(RadialWaveConfig::flash(), nullptr, waveRaysWith({}, 120),
                                                Vector2(150, 150));
  s.add(wave);
  s.pump(0.15);
  EXPECT_GT(fxInkCount(fxDraw(*wave, 288, 288)), 200);
  EXPECT_EQ(wave->_glowPalette(), GlowPalette::forElement(DamageElement::lightning));
}

TEST(DeathWaveImpact, TheSameSeedDrawsTheSameImpactAndTheSkullGoesEarly) {
  DeathWaveImpactEffect a(1234, {0, 0}), b(1234, {0, 0}), c(99, {0, 0});
  ASSERT_EQ(a.shards().size(), 13u);
  EXPECT_EQ(a.shards()[5].angle, b.shards()[5].angle);
  EXPECT_NE(a.shards()[5].angle, c.shards()[5].angle);
  for (const auto& sh : a.shards()) {
    EXPECT_GE(sh.radius, 0.55 * 16);
    EXPECT_LT(sh.delay, 0.12);
  }
  for (double t : {0.0, 0.2, 0.5}) {
    DeathWaveImpactEffect x(77, {0, 0}), y(77, {0, 0});
    for (int i = 0; i < 10; ++i) {
      x.update(t / 10);
      y.update(t / 10);
    }
    EXPECT_EQ(fxDraw(x, 52, 52).toRgba(), fxDraw(y, 52, 52).toRgba()) << t;
  }
  EXPECT_TRUE(DeathWaveImpactEffect::skullShown(0.217));
  EXPECT_FALSE(DeathWaveImpactEffect::skullShown(0.219));
  FxStage s;
  auto gated = std::make_shared<DeathWaveImpactEffect>(1, Vector2(40, 40));
  UnclippedFxGate::run(true, [&] { gated = std::make_shared<DeathWaveImpactEffect>(1, Vector2(40, 40)); });
  s.add(gated);
  EXPECT_TRUE(s.glows.glows.empty());  // made under the gate: never tries a glow
  EXPECT_TRUE(fxAnyInk(fxDraw(*gated, 52, 52)));
  s.pump(0.95);
  EXPECT_FALSE(gated->isMounted());
}

}  // namespace death_wave_test

namespace death_wave_test {

// The worst difference of any channel between two drawings of one size.
int worstChannelGap(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  int worst = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
  return worst;
}

// A line's coverage in each pixel, from a drawing 16 times finer averaged
// down: within a level of the exact area.
std::vector<uint8_t> fineLine(double x0, double y0, double x1, double y1, double width, double zoom, int side) {
  constexpr int k = 16;
  auto img = engine::gfx::Image::create(side * k, side * k);
  {
    engine::gfx::Canvas c(img);
    c.scale(zoom * k);
    engine::gfx::Path path;
    fxFillButtLine(c, path, {x0, y0}, {x1, y1}, width, engine::gfx::Paint::fill(engine::gfx::Color::white()));
  }
  const auto px = img.toRgba();
  std::vector<uint8_t> out(size_t(side) * side);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      int sum = 0;
      for (int v = 0; v < k; ++v)
        for (int u = 0; u < k; ++u) sum += px[(size_t(y * k + v) * side * k + size_t(x * k + u)) * 4 + 3];
      out[size_t(y) * side + x] = uint8_t((sum + k * k / 2) / (k * k));
    }
  return out;
}

TEST(WaveLines, AFilledButtLineIsTheStrokesRectangleCoveredExactly) {
  struct Case {
    double x0, y0, x1, y1, width, zoom;
  };
  // Front lines at the wave's widths, shallow and steep, on and off the
  // pixel grid. The stroke's sub-rows miss shallow edges by up to a
  // fifteenth of a pixel; the filled rectangle keeps within a level of the
  // exact cover and takes the same ink as the stroke.
  for (const Case k : {Case{4, 20, 30, 24.5, 2.2, 3}, Case{10.3, 10.7, 30, 30, 1.4, 3}, Case{12, 10, 30, 9.4, 1, 3},
                       Case{20, 2, 21.5, 30, 2.2, 2}, Case{15.2, 10.1, 38.9, 30.6, 1, 1.5}}) {
    auto alphaOf = [&](bool filled) {
      auto img = engine::gfx::Image::create(100, 100);
      engine::gfx::Canvas c(img);
      c.scale(k.zoom);
      const auto white = engine::gfx::Color::white();
      engine::gfx::Path path;
      if (filled) fxFillButtLine(c, path, {k.x0, k.y0}, {k.x1, k.y1}, k.width, engine::gfx::Paint::fill(white));
      else c.drawLine({k.x0, k.y0}, {k.x1, k.y1}, engine::gfx::Paint::stroke(white, k.width));
      const auto px = img.toRgba();
      std::vector<uint8_t> a(px.size() / 4);
      for (size_t i = 0; i < a.size(); ++i) a[i] = px[i * 4 + 3];
      return a;
    };
    const auto filled = alphaOf(true), stroked = alphaOf(false);
    int64_t inkFilled = 0, inkStroked = 0;
    for (size_t i = 0; i < filled.size(); ++i) {
      inkFilled += filled[i];
      inkStroked += stroked[i];
    }
    EXPECT_GT(inkStroked, 0) << k.x0;
    EXPECT_NEAR(double(inkFilled), double(inkStroked), 0.01 * double(inkStroked)) << k.x0;
    EXPECT_LE(worstChannelGap(filled, fineLine(k.x0, k.y0, k.x1, k.y1, k.width, k.zoom, 100)), 1) << k.x0;
  }
  // No length or no width: nothing, as the stroke.
  auto img = engine::gfx::Image::create(40, 40);
  engine::gfx::Canvas c(img);
  engine::gfx::Path path;
  fxFillButtLine(c, path, {5, 5}, {5, 5}, 2, engine::gfx::Paint::fill(engine::gfx::Color::white()));
  fxFillButtLine(c, path, {5, 5}, {30, 9}, 0, engine::gfx::Paint::fill(engine::gfx::Color::white()));
  EXPECT_EQ(fxInkCount(img), 0);
}

// Rays alike all round fill their bands as one ring; set apart by a hair
// they fill wedge by wedge. The two pictures differ only where wedges meet
// (their faint seams) and where a front line's end reaches into the next
// wedge, which the ring fills before the line rather than after.
TEST(WaveBands, AlikeRaysFillOneRingAsTheirWedgesWould) {
  for (const double age : {0.35, 0.6, 0.9}) {
    auto draw = [&](double hair) {
      Rng::unseeded().reseed(41);
      auto rays = waveRaysWith({}, 200);
      rays[7].bandWidth += hair;
      DeathWaveEffect wave(RadialWaveConfig::death(), nullptr, rays, {0, 0});
      for (double t = 0; t < age - 1e-9; t += 1.0 / 30) wave.update(1.0 / 30);
      auto img = fxGround(int(wave.size.x * 2), int(wave.size.y * 2));
      engine::gfx::Canvas c(img);
      c.scale(2);
      wave.render(c);
      return img.toRgba();
    };
    const auto ring = draw(0), wedges = draw(1e-7);
    int worst = 0;
    int64_t apart = 0;
    for (size_t i = 0; i < ring.size(); ++i) {
      const int d = std::abs(int(ring[i]) - int(wedges[i]));
      worst = std::max(worst, d);
      apart += d > 2;
    }
    EXPECT_LE(worst, 6) << age;
    EXPECT_LE(apart, 24 * 3) << age;  // a few channels at each joint at most
  }
}

}  // namespace death_wave_test

namespace death_wave_test {

// A long wave seen through a small window of the screen: drawn straight
// onto it, where what misses the window is not drawn, and recorded and
// played back, where all of it is: the same pixels either way, as its
// band passes over the window, beyond it, and fades with the window in
// its hole.
TEST(WaveView, WhatMissesTheViewIsLeftOutUnseen) {
  for (const bool walls : {false, true}) {
    auto rays = waveRaysWith({}, DeathWavePropagation::kOpenReach);
    if (walls)  // a few rays stopped near the centre: wedge by wedge from then on
      for (size_t i = 0; i < rays.size(); i += 5) rays[i].reach = 90;
    DeathWaveEffect wave(RadialWaveConfig::death(), nullptr, rays, {0, 0});
    // The window: 120 × 80 device pixels at zoom 3, its corners 31.6 to 79
    // px from the centre.
    const engine::gfx::Matrix at = engine::gfx::Matrix::scaling(3, 3) *
                                   engine::gfx::Matrix::translation(-wave.size.x / 2 - 30, -wave.size.y / 2 - 10);
    const auto ground = fxGround(120, 80).toRgba();
    int drawnFrames = 0;
    for (const double age : {0.15, 0.3, 0.5, 0.7, 1.0, 1.05, 2.0, 4.0, 12.0, 13.45}) {
      while (wave.age() < age) wave.update(1.0 / 60);
      const auto now = fxDrawnNow(120, 80, at, [&](engine::gfx::Canvas& c) { wave.render(c); }).toRgba();
      const auto all = fxDrawnInPlace(120, 80, at, [&](engine::gfx::Canvas& c) { wave.render(c); }).toRgba();
      EXPECT_EQ(worstChannelGap(now, all), 0) << walls << " at " << age;
      drawnFrames += now != ground;
    }
    EXPECT_GE(drawnFrames, 4) << walls;  // the band crossed the window
  }
}

}  // namespace death_wave_test
