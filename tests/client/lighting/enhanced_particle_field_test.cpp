// The mood particle pool: a full pool drops, caps discard their debt,
// culling spares rain falling in from above, and brightness by kind.
#include <gtest/gtest.h>

#include "components/game/lighting/enhanced_particle_field.h"

namespace vorthune {
namespace {

using engine::gfx::Rect;

BiomeLightMood moodOf(MoodParticle kind, double density, std::optional<int64_t> cap = std::nullopt) {
  BiomeLightMood m;
  m.id = "test";
  m.particle = kind;
  m.particleArgb = 0xFFF4FAFF;
  m.particleDensity = density;
  m.particleCap = cap;
  return m;
}

TEST(EnhancedParticleField, AFullPoolDropsNewParticles) {
  EnhancedParticleField f(4);
  f.burst(10, 0xFFFFFFFF, 0, 0, 50);
  EXPECT_EQ(f.count(), 4u);
  const double x0 = f.x[0];
  f.spawn(0xFF000000, MoodParticle::dust, 1, 99, 99, 1, 0, 0);
  EXPECT_EQ(f.count(), 4u);
  EXPECT_EQ(f.x[0], x0);
}

TEST(EnhancedParticleField, ACappedMoodNeverPassesItsCapAndDropsTheSurplusDebt) {
  EnhancedParticleField f;
  const BiomeLightMood snowstorm = moodOf(MoodParticle::flake, 150, 260);
  const Rect view = Rect::fromLTWH(0, 0, 1000, 1000);
  f.emitAmbient(snowstorm, 0.9, 10000, view);  // 9,000 due in one long frame
  EXPECT_EQ(f.countOf(MoodParticle::flake), 260u);
  // The debt went with the refusal: nothing more while the cap still holds,
  // and after clearing the next frame starts from nothing.
  f.clear();
  f.emitAmbient(snowstorm, 0.001, 100, view);
  EXPECT_EQ(f.count(), 0u);  // 0.1 owed, not 8,740
}

TEST(EnhancedParticleField, CullingSparesRainFallingInFromAbove) {
  const Rect view = Rect::fromLTWH(0, 0, 200, 200);
  struct Case {
    MoodParticle kind;
    double y;
    bool survives;
  } cases[] = {{MoodParticle::rain, -100, true},  {MoodParticle::rain, -141, false},
               {MoodParticle::dust, -47, true},   {MoodParticle::dust, -49, false},
               {MoodParticle::spore, 247, true},  {MoodParticle::spore, 249, false}};
  for (const Case& c : cases) {
    EnhancedParticleField f;
    f.spawn(0xFFFFFFFF, c.kind, 5, 100, c.y, 1, 0, 0);
    f.update(0, view);
    EXPECT_EQ(f.count(), c.survives ? 1u : 0u) << int(c.kind) << " at y " << c.y;
  }
}

TEST(EnhancedParticleField, AParticleReachingItsLifeGoesEvenInsideTheView) {
  EnhancedParticleField f;
  const Rect view = Rect::fromLTWH(0, 0, 200, 200);
  f.spawn(0xFFFFFFFF, MoodParticle::glint, 0.5, 10, 10, 1, 0, 0);
  f.spawn(0xFFFFFFFF, MoodParticle::glint, 2, 20, 20, 1, 0, 0);
  f.update(0.5, view);
  ASSERT_EQ(f.count(), 1u);
  EXPECT_EQ(f.x[0], 20);  // the survivor moved into the freed slot
}

TEST(EnhancedParticleField, RainLandsAndFadesItsSplash) {
  EnhancedParticleField f;
  const Rect view = Rect::fromLTWH(0, 0, 500, 500);
  f.spawn(0xFFA8C0EC, MoodParticle::rain, 1, 100, 100, 1, 20, 300);
  f.update(0.5, view);
  EXPECT_NE(f.vy[0], 0);
  EXPECT_EQ(f.brightness(0), 1);
  f.update(0.4, view);  // past 0.8 of its life: landed, splashing in place
  EXPECT_EQ(f.vx[0], 0);
  EXPECT_EQ(f.vy[0], 0);
  EXPECT_NEAR(f.brightness(0), 0.5, 1e-9);
}

TEST(EnhancedParticleField, EmissionOverWaterIsHalfAndAllBubbles) {
  EnhancedParticleField f(4096);
  BiomeLightMood sea = moodOf(MoodParticle::bubble, 1);
  sea.particleArgb = 0xFFBFF4FF;
  const BiomeLightMood dust = moodOf(MoodParticle::dust, 1);
  const Rect view = Rect::fromLTWH(0, 0, 100, 100);
  f.emitAmbient(dust, 1, 2000, view, [](double, double) { return true; }, &sea);
  EXPECT_EQ(f.countOf(MoodParticle::dust), 0u);
  EXPECT_GT(f.count(), 850u);
  EXPECT_LT(f.count(), 1150u);
}

}  // namespace
}  // namespace vorthune
