// What the world decides of the hero's vitals comes back to it in solo
// play: a death the world denied ends the stance on the hero and starts
// the immunity its buff chip counts down.
#include "solo_run.h"

#include "components/ui/ingame/game_controls_mount.h"

namespace solo_hero_vitals_test {
using namespace solo_world_test;

constexpr int kFramesPerSecond = 60;
constexpr int64_t kTrainingDoll = 1267;

TEST(SoloHeroVitals, ADeathTheWorldDeniesEndsTheStanceAndStartsTheImmunity) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  auto controls = std::make_unique<GameControlsMount>(r.solo(), noKeysHeld);
  Monster* rat = nullptr;
  for (int i = 0; i < 120 && !rat; ++i) {
    r.frames(1);
    for (Monster* m : r.liveMonsters())
      if (m->netEntityId && m->creatureId != kTrainingDoll) rat = m;
  }
  ASSERT_TRUE(rat) << "the start floor is populated";
  Character& hero = r.hero();
  // The stance is on on both sides, as an accepted cast leaves it, and the
  // hero is one bite from death.
  HeadlessActor* actor = r.solo().bridge()->world().state().actorState("local");
  ASSERT_TRUE(actor);
  actor->denyDeathActive = true;
  hero.applyDenyDeathActive();
  hero.hitPoints = 1;
  r.solo().placeCharacterAt(rat->gridPosition.x() - 1, rat->gridPosition.y());
  hero.setTarget(rat);
  int frames = 0;
  // Its upkeep paid all the while: mana runs out only in the world's hands.
  while (hero.denyDeathActive && frames++ < 30 * kFramesPerSecond) {
    hero.hitPoints = 1;
    hero.mana = hero.maxMana;
    r.frames(1);
  }
  ASSERT_FALSE(hero.denyDeathActive) << "the rat's bite was denied and the stance spent";
  EXPECT_FALSE(hero.dying());
  EXPECT_GE(hero.hitPoints, 1);
  EXPECT_GT(hero.denyDeathImmunitySeconds, 0) << "the immunity the chip shows";
  EXPECT_LE(hero.denyDeathImmunitySeconds, 2);
  EXPECT_FALSE(actor->denyDeathActive);
}

}  // namespace solo_hero_vitals_test
