// Area balls: the falloff of the burst, whom it sees, and the chain falloff.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "components/game/spells/spell_casts.h"
#include "spell_fixture.h"

using namespace vorthune;
using namespace vorthune::spell_test;

namespace {

TEST(AreaBallDamage, FullAtTheCentreFallingToTheEdgeShareButNeverBelowOne) {
  resetSpellState();
  struct Case {
    int64_t damage;
    double distancePixels;
    double radiusTiles;
    int64_t expected;
  };
  const double diagonal3 = 3 * 16 * std::sqrt(2.0);
  for (const Case c : {Case{100, 0, 3, 100}, Case{100, 48, 3, 30}, Case{100, 24, 3, 65}, Case{100, diagonal3, 3, 30},
                       Case{1, 48, 3, 1}, Case{3, 48, 3, 1}, Case{100, 500, 0, 100}}) {
    EXPECT_EQ(Spells::areaBallHitDamage(c.damage, c.distancePixels, c.radiusTiles), c.expected)
        << c.damage << " at " << c.distancePixels;
  }
  EXPECT_DOUBLE_EQ(Spells::gfbFalloff(0, 9), 1);
  EXPECT_DOUBLE_EQ(Spells::gfbFalloff(3, 3), 1 - 0.7);
}

TEST(ChainFalloff, DropsPerHopToItsFloor) {
  resetSpellState();
  const double expected[] = {1, 0.82, 0.64, 0.46, 0.35, 0.35, 0.35};
  for (int64_t hop = 0; hop < 7; ++hop) EXPECT_NEAR(Spells::chainFalloff(hop), expected[hop], 1e-12) << hop;
}

// A wall column at x = 9 from row 0 to row 9.
struct WalledFloor : SpellFixture {
  void editFloor(LayerMap& l) override {
    for (int64_t y = 0; y < 10; ++y) l["obstacles"].set(9, y, 1);
  }
};

TEST_F(WalledFloor, BurstHitsWhatItSeesInItsSquareAndNeverThroughAWall) {
  hero->classId = "vampire";  // the great blood bath bleeds what it hits
  auto primary = monster(10, 5);  // behind the wall from the burst point
  auto inSquare = monster(6, 8);  // 2 tiles left, 3 down: inside radius 3
  auto outside = monster(4, 5);   // 4 tiles left
  auto seen = monster(8, 5);
  const SpellDef& bath = Spells::_spell(9043);
  const engine::e2d::Vector2 burst(16 * 8 + 8, 16 * 5 + 8);
  std::vector<Creature*> hit;
  Spells::_applyAreaBallImpact(*hero, burst, 40, "blood", primary.get(), bath, 48,
                               [&](Creature& c) { hit.push_back(&c); });
  EXPECT_EQ(std::count(hit.begin(), hit.end(), primary.get()), 0);
  EXPECT_EQ(std::count(hit.begin(), hit.end(), outside.get()), 0);
  EXPECT_EQ(std::count(hit.begin(), hit.end(), inSquare.get()), 1);
  EXPECT_EQ(std::count(hit.begin(), hit.end(), seen.get()), 1);
  EXPECT_EQ(std::count(hit.begin(), hit.end(), static_cast<Creature*>(hero.get())), 0);
  EXPECT_GT(seen->bleedingSeconds(), 0);
  EXPECT_EQ(primary->bleedingSeconds(), 0);
  // A visible primary comes first.
  hit.clear();
  Spells::_applyAreaBallImpact(*hero, burst, 40, "blood", seen.get(), bath, 48,
                               [&](Creature& c) { hit.push_back(&c); });
  ASSERT_FALSE(hit.empty());
  EXPECT_EQ(hit.front(), seen.get());
  EXPECT_EQ(std::count(hit.begin(), hit.end(), seen.get()), 1);
}

TEST_F(SpellFixture, AreaBallArmsWithoutATargetUnlessItCannotBeCast) {
  hero->classId = "fireMage";
  ASSERT_TRUE(Spells::cast(9003, *hero));
  EXPECT_EQ(Spells::launchSpellId(), 9003);
  Spells::_resetLaunchMode();
  Spells::applyAuthoritativeCooldown(9003, 2, hero->ui);
  EXPECT_FALSE(Spells::cast(9003, *hero));
  EXPECT_FALSE(Spells::launchSpellId());
  // Off cooldown and aimed at a point in range: paid, relayed with its radius.
  Spells::resetAllCooldowns(hero->ui);
  ASSERT_TRUE(Spells::cast(9003, *hero));
  ASSERT_TRUE(Spells::tryGroundCast(*hero, {16.0 * 8, 16.0 * 8}));
  EXPECT_EQ(hero->heroMana, 1000 - 40);
  ASSERT_EQ(hero->relayed.size(), 1u);
  EXPECT_EQ(hero->relayed[0].kind, "gfb");
  EXPECT_DOUBLE_EQ(hero->relayed[0].radius, 48);
}

// The wave reaches the creatures it is told to, at their distances.
struct WaveRays : SpellFxPort {
  std::vector<WaveHit> hits;
  std::vector<WaveHit> buildWaveRays(RadialWaveLook, engine::e2d::Vector2) override { return hits; }
  void launchProjectile(ProjectileLook, std::string_view, engine::e2d::Vector2, engine::e2d::Vector2 to, Creature*,
                        Arrival onArrive) override {
    onArrive(to);
  }
  void playImpact(std::string_view, bool, engine::e2d::Vector2) override {}
  void illuminate(engine::e2d::Vector2, uint32_t argb, double, double) override { lights.push_back(argb); }
  void healingEffect(Creature&) override {}
  // Every follow-up strike at once.
  void followUpStrikes(Creature&, double, int count, std::function<void()> strike) override {
    for (int i = 0; i < count; ++i) strike();
  }
  // A scorch's burst: its colour and its radius (a fireball's is wider).
  void burst(engine::e2d::Vector2, uint32_t color, uint32_t, double, double radius, int, bool) override {
    scorches += color == 0xFFFF5500u && radius == 16;
  }
  void deathWaveImpact(Creature& c, double) override { shards.push_back(&c); }
  int64_t scorches = 0;
  std::vector<uint32_t> lights;
  std::vector<const Creature*> shards;
};

TEST_F(SpellFixture, InfernoTouchingTwoNeighboursMakesExactlyTwoFireballs) {
  hero->classId = "fireMage";
  hero->heroLevel = 60;
  auto a = monster(8, 5), b = monster(9, 6), far = monster(16, 5);
  WaveRays rays;
  rays.hits = {{a.get(), 48}, {b.get(), 64}, {a.get(), 50}};  // a is crossed by two rays
  hero->fxPort = &rays;
  ASSERT_TRUE(Spells::cast(9030, *hero));
  int64_t fireballs = 0;
  for (const auto& fx : hero->relayed) fireballs += fx.kind == "gfb";
  EXPECT_EQ(fireballs, 2);
  EXPECT_EQ(hero->relayed.front().kind, "inferno_wave");
  EXPECT_DOUBLE_EQ(hero->relayed.front().radius, 64);
  EXPECT_EQ(hero->heroMana, 1000 - 3);
  hero->fxPort = nullptr;
}

// Every ray that crosses a creature strikes it, but the strikes that
// follow show once on it: three scorches (a burst and a light each) on each
// creature an inferno reaches, one burst of shards from a death wave.
TEST_F(SpellFixture, AWaveCrossingACreatureTwiceShowsItsFollowUpsOnce) {
  hero->classId = "fireMage";
  auto a = monster(8, 5), b = monster(9, 6);
  WaveRays rays;
  rays.hits = {{a.get(), 48}, {b.get(), 64}, {a.get(), 48}};
  hero->fxPort = &rays;
  ASSERT_TRUE(Spells::_castInfernoAt(*hero, Spells::_spell(9030), Spells::creatureCenter(*hero)));
  EXPECT_EQ(rays.scorches, 2 * 3);
  EXPECT_EQ(std::count(rays.lights.begin(), rays.lights.end(), 0x78FF5A14u), 2 * 3);
  ASSERT_TRUE(Spells::_castDeathWaveAt(*hero, Spells::_spell(9026), Spells::creatureCenter(*hero)));
  EXPECT_EQ(rays.shards, (std::vector<const Creature*>{a.get(), b.get()}));
  hero->fxPort = nullptr;
}

TEST(WaveDamage, FallsOffOverSevenTilesToTheEdgeShare) {
  resetSpellState();
  EXPECT_EQ(Spells::waveHitDamage(100, 0), 100);
  EXPECT_EQ(Spells::waveHitDamage(100, 16 * 7), 30);
  EXPECT_EQ(Spells::waveHitDamage(100, 16 * 20), 30);
  EXPECT_EQ(Spells::waveHitDamage(2, 16 * 20), 1);
  EXPECT_EQ(Spells::infernoAfterhitDamage(30), 5);
  EXPECT_EQ(Spells::infernoAfterhitDamage(2), 1);
  EXPECT_EQ(Spells::infernoAfterhitDamage(0), 0);
  EXPECT_EQ(Spells::infernoScorchDamage(5), 3);
}

}  // namespace
