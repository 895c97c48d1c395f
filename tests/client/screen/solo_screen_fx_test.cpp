// The solo world's screen feedback as the world wires it: the post-process
// on the camera, the floor's grade, the status tints in the HUD pass, hits
// felt through the bridge and the boss chests of the state.
#include "client/world/solo_run.h"

#include "components/game/sfx/boss_chest_mark.h"
#include "components/game/sfx/screen/impact_feedback.h"
#include "components/ui/boss_chest/boss_chest_state.h"
#include "sim/protocol/event_combat.h"

using solo_world_test::SoloRun;

TEST(SoloScreenFx, TheWorldInstallsItsPostProcessGradeTintsAndFeedback) {
  WorldSaveStart save;
  save.floorId = 101;
  SoloRun r(save);
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  ASSERT_TRUE(r.solo().bootstrapped());
  ScreenFx* fx = r.solo().screenFx();
  ASSERT_NE(fx, nullptr);
  EXPECT_EQ(r.game().camera().postProcess(), fx);
  EXPECT_EQ(ScreenFx::live().get(), fx);
  // The first floor's grade is set at once, not eased in from the default.
  EXPECT_EQ(fx->currentGrade(), fx->targetGrade());

  // The tints follow the creature HUD, in their order, all in the HUD pass.
  std::vector<int> priorities;
  for (const auto& c : r.session->world->children())
    if (c->priority() >= kScreenHudPriority) priorities.push_back(c->priority());
  EXPECT_EQ(priorities, (std::vector<int>{106, 107, 108, 109}));

  // The world reads the process-wide settings: these get a store of their
  // own, kept in memory, and are put back to its defaults at the end.
  resetGameUiSettings([] { return engine::Future<engine::Preferences*>::value(nullptr); });
  r.ex.runUntilIdle();
  GameUiSettings& settings = gameUiSettings();
  struct Defaults {
    GameUiSettings& s;
    bool lightning = s.enhancedLightning, impact = s.lightingEffectChoice(LightingEffect::impact),
         grade = s.lightingEffectChoice(LightingEffect::colorGrade);
    ~Defaults() {
      s.setEnhancedLightning(lightning);
      s.setLightingEffect(LightingEffect::impact, impact);
      s.setLightingEffect(LightingEffect::colorGrade, grade);
    }
  } defaults{settings};
  settings.setEnhancedLightning(true);
  settings.setLightingEffect(LightingEffect::impact, true);
  settings.setLightingEffect(LightingEffect::colorGrade, true);
  r.frames(2);
  const engine::gfx::Image graded = r.shot("screen_floor101_graded");
  EXPECT_NE(fx->lastRoute(), ScreenFx::FrameRoute::plain);
  // A frozen hero's view is rimmed in ice blue.
  r.hero().applyFreeze(5);
  r.frames(20);
  const engine::gfx::Image frozen = r.shot("screen_frozen_vignette");
  // Just inside the left edge of what the camera shows.
  const engine::gfx::Rect view = r.game().camera().visibleWorldRect();
  const Vector2 edge = r.game().camera().worldToScreen({view.left + 1, (view.top + view.bottom) / 2});
  const engine::gfx::Color before = graded.pixel(int(edge.x) + 2, int(edge.y));
  const engine::gfx::Color after = frozen.pixel(int(edge.x) + 2, int(edge.y));
  EXPECT_GT(after.blue() - after.red(), before.blue() - before.red() + 20);
  r.hero().clearStun();
  r.frames(40);
  const int64_t maxHp = r.hero().maxHitPoints;
  ActorDamagedEvent hit;
  hit.actorId = "local";
  hit.damageDealt = maxHp / 2;
  hit.hp = maxHp - maxHp / 2;
  hit.maxHp = maxHp;
  r.solo().bridge()->applyEvents({makeEvent(hit)});
  EXPECT_NEAR(fx->shakeAmount(), 0.75, 1e-9);
  EXPECT_GT(fx->freezeLeft(), 0);
  r.frames(1);
  r.shot("screen_hit_freeze");  // the frozen picture is drawn and held
  EXPECT_TRUE(fx->frameHeld());
  EXPECT_TRUE(fx->heldFrame());

  settings.setLightingEffect(LightingEffect::impact, false);
  const double shake = fx->shakeAmount();
  r.solo().bridge()->applyEvents({makeEvent(hit)});
  EXPECT_EQ(fx->shakeAmount(), shake) << "the impact option off";
}

TEST(SoloScreenFx, StandingOnABossChestAsksTheSimulationToOpenIt) {
  WorldSaveStart save;
  save.floorId = 101;
  SoloRun r(save);
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  ASSERT_TRUE(r.solo().bootstrapped());
  const size_t from = r.intents.size();
  const GridPosition at = r.hero().gridPosition;
  BossChestEvent chest;
  chest.actorId = "local";
  chest.chestKey = "boss-1";
  chest.floorId = r.solo().floorId();
  chest.tileX = at.x();
  chest.tileY = at.y();
  chest.eligible = true;
  chest.itemCount = 2;
  chest.secondsRemaining = 60;
  r.solo().bridge()->applyEvents({makeEvent(chest)});
  ASSERT_EQ(bossChestState().onFloor(r.solo().floorId()).size(), 1u);
  r.frames(2);
  const auto asked = r.sent<OpenBossChestIntent>(from);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].chestKey, "boss-1");
}
