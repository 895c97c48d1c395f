// Spell bursts, the tint-to-element rule and the three spell projectiles.
#include <vector>

#include "client/creatures/creature_fixture.h"
#include "components/game/animation/spell_burst.h"
#include "components/game/animation/spell_projectiles.h"
#include "core/rng.h"
#include "effects_fixture.h"

using namespace vorthune;
using namespace vorthune::fx_test;
using engine::e2d::Vector2;

namespace bursts_projectiles_test {

TEST(SpellBurst, SizeAndSparkSpeedFollowTheRadiusWithTheirMinimums) {
  struct Case {
    double radius, side, base;
  };
  for (const Case c : {Case{10, 32, 40}, Case{28.8, 65.6, 46.08}, Case{0, 32, 40}}) {
    SpellBurstEffect b(0xFF2E7D32, 0xFFE8F5E9, {0, 0}, 0.5, c.radius);
    EXPECT_NEAR(b.size.x, c.side, 1e-9) << c.radius;
    EXPECT_NEAR(SpellBurstEffect::baseSpeedFor(c.radius), c.base, 1e-9);
    for (const auto& s : b.sparks()) {
      EXPECT_GE(s.speed, 0.55 * c.base - 1e-9);
      EXPECT_LT(s.speed, 1.25 * c.base);
      EXPECT_GE(s.size, 1.4);
      EXPECT_LT(s.size, 3.2);
    }
  }
  SpellBurstEffect wide(0xFF2E7D32, 0xFFE8F5E9, {0, 0}, 0.5, 48, false, 400);
  double biggest = 0;
  for (const auto& s : wide.sparks()) biggest = std::max(biggest, s.size);
  EXPECT_GT(biggest, 3.2);
  EXPECT_LT(biggest, 4.9);
  // Relayed nonsense never sizes a burst.
  SpellBurstEffect broken(0xFF2E7D32, 0xFFE8F5E9, {0, 0}, NAN, INFINITY, false, 1 << 30);
  EXPECT_DOUBLE_EQ(broken.size.x, 32);
  EXPECT_LE(broken.sparks().size(), 512u);
}

TEST(SpellBurst, SparksSlowToTwelvePercentPerSecondWhateverTheFrameStep) {
  for (double dt : {1.0 / 60, 1.0 / 7}) {
    SpellBurstEffect b(0xFF2E7D32, 0xFFE8F5E9, {0, 0}, 5, 20, false, 4);
    const double start = b.sparks()[0].speed;
    const int steps = int(std::lround(1 / dt));
    for (int i = 0; i < steps; ++i) b.update(dt);
    EXPECT_NEAR(b.sparks()[0].speed / start, 0.12, 1e-9) << dt;
  }
}

TEST(SpellBurst, TheImplodeFormShrinksIntoThePoint) {
  SpellBurstEffect in(0xFF26A69A, 0xFF7E57C2, {0, 0}, 1, 32, true, 6);
  SpellBurstEffect out(0xFF26A69A, 0xFF7E57C2, {0, 0}, 1, 32, false, 6);
  EXPECT_DOUBLE_EQ(in.ringRadiusAt(0), 32);
  EXPECT_DOUBLE_EQ(in.ringRadiusAt(1), 8);
  EXPECT_DOUBLE_EQ(out.ringRadiusAt(0), 8);
  EXPECT_DOUBLE_EQ(out.ringRadiusAt(1), 32);
  const auto s0 = in.sparks()[0];
  EXPECT_NEAR(std::hypot(s0.offsetX, s0.offsetY), s0.startDistance, 1e-9);
  EXPECT_GE(s0.startDistance, 0.7 * 32);
  in.update(0.5);
  const auto s = in.sparks()[0];
  EXPECT_NEAR(std::hypot(s.offsetX, s.offsetY), 0.75 * s.startDistance, 1e-9);
}

TEST(SpellBurst, TintsPickTheElementWhosePaletteSuitsThem) {
  struct Case {
    uint32_t tint;
    DamageElement e;
  };
  using E = DamageElement;
  for (const Case c : {Case{0xFF9E9E9E, E::physical}, Case{0xFF2E7D32, E::earth}, Case{0xFF1E5CFF, E::ice},
                       Case{0xFFFF5500, E::fire}, Case{0xFF8E44AD, E::death}, Case{0xFFFFD040, E::lightning},
                       Case{0xFF5D4037, E::blood}, Case{0xFFFF1744, E::fire}, Case{0xFF4A1030, E::death}})
    EXPECT_EQ(damageElementForTint(c.tint), c.e) << std::hex << c.tint;
}

TEST(SpellBurst, ItEndsAtItsDurationAndPaintsUntilThen) {
  FxStage s;
  s.glows.on = false;
  auto b = std::make_shared<SpellBurstEffect>(0xFFFF5500, 0xFFFFDD55, Vector2(50, 50), 0.35, 16);
  s.add(b);
  EXPECT_TRUE(fxAnyInk(fxDraw(*b, 64, 64)));
  s.pump(0.2);
  EXPECT_TRUE(b->isMounted());
  s.pump(0.2);
  EXPECT_FALSE(b->isMounted());
  // Implode bursts ask for the implode blast.
  s.glows.on = true;
  s.add(std::make_shared<SpellBurstEffect>(0xFF26A69A, 0xFF7E57C2, Vector2(50, 50), 0.5, 32, true));
  ASSERT_EQ(s.glows.blastShapes.size(), 1u);
  EXPECT_EQ(s.glows.blastShapes[0], BlastShape::implode);
}

// The alpha of two drawings of one thing: summed, and the largest difference.
struct InkCompared {
  int64_t sumA = 0, sumB = 0;
  int worst = 0;
};
InkCompared compareInk(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  InkCompared out;
  for (size_t i = 3; i < a.size() && i < b.size(); i += 4) {
    out.sumA += a[i];
    out.sumB += b[i];
    out.worst = std::max(out.worst, std::abs(int(a[i]) - int(b[i])));
  }
  return out;
}

TEST(SpellBurst, BakedSparkDotsCoverWhatFilledOnesWould) {
  // Under a plain zoom the sparks' dots are baked and placed on whole device
  // pixels; turned by a full circle (no longer a plain zoom) they are filled
  // where they fall. Misplaced or missized dots would differ by far more.
  // The wide burst's hundreds of sparks, at several ages, take more dots
  // than a colour's sheet holds: it starts over in the middle of a batch.
  struct Case {
    double radius;
    int sparks;
    std::vector<double> ages;
  };
  // The sparks roll from the process-wide draws, which earlier tests move
  // on: the same sparks every run, or the worst pixel is a roll of the dice.
  Rng::unseeded().reseed(17);
  for (const Case& k : {Case{20, 60, {0.05}}, Case{48, 512, {0.02, 0.1, 0.2, 0.3, 0.4, 0.5}}}) {
    SpellBurstEffect b(0xFF2A6BFF, 0xFFB8F7FF, {40, 40}, 0.6, k.radius, false, k.sparks);
    double age = 0;
    for (double at : k.ages) {
      b.update(at - age);
      age = at;
      auto draw = [&](double turn) {
        auto img = engine::gfx::Image::create(480, 480);
        engine::gfx::Canvas c(img);
        c.scale(3);
        c.translate(80, 80);
        c.rotate(turn);
        c.translate(-b.size.x / 2, -b.size.y / 2);
        b.render(c);
        return img.toRgba();
      };
      const InkCompared got = compareInk(draw(0), draw(2 * M_PI));
      EXPECT_GT(got.sumB, 0) << k.radius << " at " << at;
      EXPECT_NEAR(double(got.sumA), double(got.sumB), 0.01 * double(got.sumB)) << k.radius << " at " << at;
      EXPECT_LE(got.worst, 24) << k.radius << " at " << at;
    }
  }
}

TEST(SpellBurst, TheRingFilledLooksAsTheCircleStroked) {
  struct Case {
    double x, y, radius, width, zoom;
  };
  for (const Case k : {Case{40.3, 40.6, 20, 1.5, 3}, Case{41, 39.2, 7.4, 1.5, 3}, Case{40, 40, 31, 2.2, 2}, Case{40.1, 40, 1.2, 1.5, 3}}) {
    auto draw = [&](bool filled) {
      auto img = engine::gfx::Image::create(240, 240);
      engine::gfx::Canvas c(img);
      c.scale(k.zoom);
      const engine::gfx::Color color(0xA6B8F7FF);
      if (filled) {
        // As the burst lays its ring: a band about the circle.
        const engine::gfx::Canvas::RadialBand ring[] = {
            {std::max(0.0, k.radius - k.width / 2), k.radius + k.width / 2, color}};
        c.drawRadialBands({k.x, k.y}, ring);
      } else {
        c.drawCircle({k.x, k.y}, k.radius, engine::gfx::Paint::stroke(color, k.width));
      }
      return img.toRgba();
    };
    const InkCompared got = compareInk(draw(true), draw(false));
    EXPECT_GT(got.sumB, 0) << k.radius;
    // Each circle is flattened to a tenth of a pixel on its own, where the
    // stroke offsets the middle one's pieces: edges part by up to that.
    EXPECT_NEAR(double(got.sumA), double(got.sumB), 0.03 * double(got.sumB)) << k.radius;
    EXPECT_LE(got.worst, 24) << k.radius;
  }
}

// ---- projectiles --------------------------------------------------------------------------

struct FlightFixture : ::testing::Test {
  FxStage s;
  creature_test::CreatureFloor floor{20, 20, [](LayerMap& l) { l["obstacles"].cell(8, 5) = -5; }};
  int hits = 0;
  std::optional<Vector2> impact;
  void SetUp() override {
    s.glows.on = false;
    s.game->world().add(floor.creatures);
    s.pump(0);
  }
  std::shared_ptr<Monster> monster(int64_t x, int64_t y) {
    auto m = creature_test::makeMonster(*floor.creatures, floor.world.get(), x, y);
    floor.creatures->addCreature(m);
    s.pump(0);
    return m;
  }
};

TEST_F(FlightFixture, AMissileCallsBackOnTheUpdateThatBringsItWithinEightPixels) {
  auto m = std::make_shared<MagicMissileProjectile>(0xFFFF6A20, Vector2(100, 300), nullptr, [&] { ++hits; }, 280,
                                                    nullptr, Vector2(200, 300));
  s.add(m);
  for (int i = 0; i < 20; ++i) s.pump(1.0 / 60);
  EXPECT_EQ(hits, 0);
  EXPECT_NEAR(200 - m->position.x, 6.6667, 1e-3);
  s.pump(1.0 / 60);
  EXPECT_EQ(hits, 1);
  EXPECT_FALSE(m->isMounted());
}

TEST_F(FlightFixture, AStepNeverOvershootsTheDestination) {
  auto rock = std::make_shared<RockProjectile>(Vector2(100, 300), nullptr, [&] { ++hits; }, nullptr, Vector2(140, 300));
  s.add(rock);
  s.pump(0.25);
  EXPECT_EQ(rock->position, Vector2(140, 300));
  EXPECT_EQ(hits, 0);
  s.pump(0.25);
  EXPECT_EQ(hits, 1);
}

TEST_F(FlightFixture, AWallStopsMagicAndRockButAHeavyMissileExplodesThere) {
  const auto layer = floor.world->getObstaclesLayer();
  // The wall stands on tile (8, 5); every projectile flies along row 5.
  const Vector2 from(5 * 16 + 8, 5 * 16 + 8), to(12 * 16 + 8, 5 * 16 + 8);
  auto magic = std::make_shared<MagicMissileProjectile>(0xFFA8D060, from, layer, [&] { ++hits; }, 280, nullptr, to);
  auto rock = std::make_shared<RockProjectile>(from, layer, [&] { ++hits; }, nullptr, to);
  auto heavy = std::make_shared<HeavyMissileProjectile>(from, 0xFFFF6A20, 0xFFFFF6D8, layer,
                                                        [&](Vector2 at) { impact = at; }, nullptr, to);
  s.add(magic);
  s.add(rock);
  s.add(heavy);
  for (int i = 0; i < 60; ++i) s.pump(1.0 / 60);
  EXPECT_EQ(hits, 0);
  EXPECT_FALSE(magic->isMounted());
  EXPECT_FALSE(rock->isMounted());
  ASSERT_TRUE(impact);
  EXPECT_LT(impact->x, 8 * 16);  // where it stopped, before the wall
  // Without a layer they fly straight through.
  auto free = std::make_shared<MagicMissileProjectile>(0xFFA8D060, from, nullptr, [&] { ++hits; }, 280, nullptr, to);
  s.add(free);
  for (int i = 0; i < 60; ++i) s.pump(1.0 / 60);
  EXPECT_EQ(hits, 1);
}

TEST_F(FlightFixture, OnTargetDeathMagicVanishesAndHeavyHomesOn) {
  auto a = monster(14, 3), b = monster(14, 12);
  std::optional<Vector2> heavyHit;
  auto magic = std::make_shared<MagicMissileProjectile>(0xFFFF6A20, Vector2(20, 56), nullptr, [&] { ++hits; }, 280, a);
  auto heavy = std::make_shared<HeavyMissileProjectile>(Vector2(20, 200), 0xFFFF6A20, 0xFFFFF6D8, nullptr,
                                                        [&](Vector2 at) { heavyHit = at; }, b, std::nullopt);
  s.add(magic);
  s.add(heavy);
  s.pump(1.0 / 60);
  a->hitPoints = 0;  // dying: no longer a live target, though still mounted
  b->hitPoints = 0;
  magic->update(1.0 / 60);
  EXPECT_TRUE(magic->isRemoving());
  EXPECT_EQ(heavy->_dest(), b->position + b->size / 2);  // homes on while the body stays
  b->position.x += 16;
  EXPECT_EQ(heavy->_dest(), b->position + b->size / 2);
  // With a point to fly to, a dying target gives way to the point.
  HeavyMissileProjectile pointed(Vector2(0, 0), 0xFFFF6A20, 0xFFFFF6D8, nullptr, nullptr, b, Vector2(5, 5));
  EXPECT_EQ(pointed._dest(), Vector2(5, 5));
  s.pump(0);
  EXPECT_EQ(hits, 0);
  (void)heavyHit;
}

TEST_F(FlightFixture, WithTheLightingOnMissilesLeaveTheirLookToATrail) {
  s.glows.on = true;
  auto magic = std::make_shared<MagicMissileProjectile>(0xFFFF6A20, Vector2(20, 20), nullptr, [] {}, 280, nullptr,
                                                        Vector2(300, 20));
  auto rock = std::make_shared<RockProjectile>(Vector2(20, 40), nullptr, [] {}, nullptr, Vector2(300, 40));
  s.add(magic);
  s.add(rock);
  EXPECT_EQ(s.glows.glows.size(), 2u);
  EXPECT_FALSE(fxAnyInk(fxDraw(*magic, 16, 16)));
  EXPECT_TRUE(fxAnyInk(fxDraw(*rock, 16, 16)));  // the rock still draws its body
}

}  // namespace bursts_projectiles_test
