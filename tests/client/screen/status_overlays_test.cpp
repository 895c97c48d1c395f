/*
 * Checks the crowd control vignettes in three stages: the fade and flare timing on the bare state,
 * the kind picked from a character's effects, and the pixels the overlay lays over a plain image.
 * A last case covers the deny-death colours and the glow that fades on the hero. Time moves only
 * by the explicit update and frame calls, so each expected level follows from rate times seconds.
 */
#include <gtest/gtest.h>

#include "client/player/hero_rig.h"
#include "components/game/player/status_overlays.h"
#include "components/game/world/game_camera.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/image.h"

namespace vorthune {
namespace {

using Vignette = CrowdControlVignetteKind;

// Whole steps only: 0.2 s makes 24 updates of 1/120 s, while 0.21 s rounds up to 26. The 1e-9
// keeps rounding in the summed t from adding a step.
void run(CrowdControlVignetteState& s, std::optional<Vignette> kind, double seconds, double dt = 1 / 120.0) {
  for (double t = 0; t < seconds - 1e-9; t += dt) s.update(kind, dt);
}

TEST(CrowdControlVignette, AStunThenAFreezeCrossFadeWithOneFlare) {
  CrowdControlVignetteState s;
  run(s, Vignette::stun, 0.2);
  EXPECT_EQ(s.intensityOf(Vignette::stun), 1);
  // The flare loses 2.5 a second from the first update on, so half of it is left here.
  EXPECT_NEAR(s.pulseOf(Vignette::stun), 1 - 2.5 * 0.2, 1e-9);
  run(s, Vignette::freeze, 0.125);
  EXPECT_NEAR(s.intensityOf(Vignette::freeze), 1, 1e-9);            // full in 0.125 s
  EXPECT_NEAR(s.pulseOf(Vignette::freeze), 1 - 2.5 * 0.125, 1e-9);  // flared, then fading
  EXPECT_NEAR(s.intensityOf(Vignette::stun), 1 - 3 * 0.125, 1e-9);  // both draw during the overlap
  run(s, Vignette::freeze, 0.21);
  // 15 + 26 steps are about 0.342 s: past the third of a second a fade takes at 3 a second, but
  // short of the flare's 0.4 s.
  EXPECT_EQ(s.intensityOf(Vignette::stun), 0);  // gone 0.33 s after it ended
  EXPECT_GT(s.pulseOf(Vignette::freeze), 0);
  run(s, Vignette::freeze, 0.07);
  EXPECT_EQ(s.pulseOf(Vignette::freeze), 0);  // a flare lasts 0.4 s

  // A stun refreshed without a break does not flare again; one that ends
  // and starts again does.
  CrowdControlVignetteState r;
  run(r, Vignette::stun, 0.5);
  EXPECT_EQ(r.pulseOf(Vignette::stun), 0);
  run(r, Vignette::stun, 0.5);
  EXPECT_EQ(r.pulseOf(Vignette::stun), 0);
  r.update(std::nullopt, 1 / 120.0);
  // One update without a kind counts as a break, although the stun's intensity has only dropped to
  // 0.975 by then.
  r.update(Vignette::stun, 1 / 120.0);
  EXPECT_GT(r.pulseOf(Vignette::stun), 0.9);
  run(r, std::nullopt, 0.34);
  EXPECT_FALSE(r.isVisible());
}

TEST(CrowdControlVignette, TheCharacterShowsFreezeOverStunOverSnareAndNothingWhenDead) {
  hero_test::HeroRig rig;
  Character& c = *rig.hero;
  EXPECT_EQ(crowdControlKindOf(c), std::nullopt);
  c.applySnare(3);
  EXPECT_EQ(crowdControlKindOf(c), Vignette::snare);
  // No frame runs between these calls, so the kind changes through the effect just applied and not
  // because an earlier one ran out.
  c.applyStun(2);
  EXPECT_EQ(crowdControlKindOf(c), Vignette::stun);
  c.applyFreeze(2);
  EXPECT_TRUE(c.stunSeconds() > 0);
  EXPECT_EQ(crowdControlKindOf(c), Vignette::freeze);  // only ice blue, though the stun runs
  c.hitPoints = 0;
  EXPECT_EQ(crowdControlKindOf(c), std::nullopt);
}

TEST(CrowdControlVignette, AFrozenHeroTintsTheRimIceBlue) {
  hero_test::HeroRig rig;
  rig.hero->applyFreeze(5);
  GameCamera camera;
  camera.viewport.size = {64, 16};  // a wide view: its ends lie past the rim stop
  camera.viewfinder.position = {32, 8};
  CrowdControlVignetteOverlay overlay(&camera, rig.hero);
  // Half a second: the fade-in is complete and the 0.4 s flare is over, so the pixels show the
  // steady tint.
  for (int i = 0; i < 30; ++i) overlay.update(1 / 60.0);
  EXPECT_EQ(overlay.state().intensityOf(Vignette::freeze), 1);
  EXPECT_EQ(overlay.state().intensityOf(Vignette::stun), 0);
  engine::gfx::Image img = engine::gfx::Image::create(64, 16);
  {
    engine::gfx::Canvas canvas(img);
    // An even grey, so a difference between the channels at the rim can only come from the
    // overlay.
    canvas.drawColor(engine::gfx::Color(0xFF202020));
    overlay.render(canvas);
  }
  const engine::gfx::Color rim = img.pixel(0, 8), middle = img.pixel(32, 8);
  EXPECT_GT(rim.blue(), 0x20 + 0x60);
  EXPECT_GT(rim.blue(), rim.red());
  EXPECT_GT(rim.green(), rim.red());
  EXPECT_EQ(middle, engine::gfx::Color(0xFF202020));  // the clear centre
}

TEST(DenyDeathClimate, ColoursSettleFromTheFlareToTheSteadyClimate) {
  const DenyDeathColours steady = DenyDeathColours::of(0, true);
  EXPECT_EQ(steady.inner, 0x288060A8u);
  EXPECT_EQ(steady.middle, 0x55B050B0u);
  EXPECT_EQ(steady.rim, 0x88E070C8u);
  EXPECT_EQ(DenyDeathColours::of(0, false).rim, 0x55E070C8u);
  const DenyDeathColours flare = DenyDeathColours::of(1, true);
  EXPECT_EQ(flare.inner, 0x558060C8u);
  EXPECT_EQ(flare.middle, 0x88D060C8u);
  EXPECT_EQ(flare.rim, glow_palette::lerpArgb(0x88E070C8, 0xAAFF90D8, 0.75));

  hero_test::HeroRig rig;
  rig.hero->applyDenyDeathActive();
  EXPECT_EQ(rig.hero->denyDeathGlow, 1);
  rig.frames(1.2);
  // 1 / 0.85 is about 1.18 s, so 1.2 s use the glow up. The effect itself stays active until it is
  // cleared.
  EXPECT_LT(rig.hero->denyDeathGlow, 0.0001);  // 0.85 a second
  EXPECT_TRUE(rig.hero->denyDeathActive);
  rig.hero->clearDenyDeath();
  EXPECT_FALSE(rig.hero->denyDeathActive);
  EXPECT_EQ(rig.hero->denyDeathGlow, 0);
}

}  // namespace
}  // namespace vorthune
