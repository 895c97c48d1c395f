// What the world decides of the hero's vitals comes back to it in solo
// play: a death the world denied ends the stance on the hero and starts
// the immunity its buff chip counts down; a death the world dealt names
// the monster that struck the blow.
#include "solo_run.h"

#include "components/ui/ingame/game_controls_mount.h"

namespace solo_hero_vitals_test {
using namespace solo_world_test;

constexpr int kFramesPerSecond = 60;
constexpr int64_t kTrainingDoll = 1267;

TEST(SoloHeroVitals, ADeathTheWorldDeniesEndsTheStanceAndStartsTheImmunity) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  auto controls = std::make_unique<GameControlsMount>(r.solo(), noKeysHeld());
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

// The world's lethal bite reaches the hero's death with the rat that bit
// as the killer, not the hero itself.
TEST(SoloHeroVitals, ARatsLethalBiteNamesTheRatAsTheKiller) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  auto controls = std::make_unique<GameControlsMount>(r.solo(), noKeysHeld());
  Monster* rat = nullptr;
  for (int i = 0; i < 120 && !rat; ++i) {
    r.frames(1);
    for (Monster* m : r.liveMonsters())
      if (m->netEntityId && m->creatureId != kTrainingDoll) rat = m;
  }
  ASSERT_TRUE(rat) << "the start floor is populated";
  const int64_t ratId = *rat->netEntityId;
  const std::string ratName = rat->displayName;
  Character& hero = r.hero();
  HeadlessActor* actor = r.solo().bridge()->world().state().actorState("local");
  ASSERT_TRUE(actor);
  r.solo().placeCharacterAt(rat->gridPosition.x() - 1, rat->gridPosition.y());
  hero.setTarget(rat);
  for (int frames = 0; !hero.dying() && frames < 30 * kFramesPerSecond; ++frames) {
    actor->hp = std::min<int64_t>(actor->hp, 1);
    r.frames(1);
  }
  ASSERT_TRUE(hero.dying()) << "the rat's bite killed the hero";
  const std::string fell = "[play] hero fell to " + ratName + " entity " + std::to_string(ratId);
  EXPECT_TRUE(std::any_of(r.log.begin(), r.log.end(), [&](const std::string& l) { return l.ends_with(fell); }))
      << "the death names the rat: " << fell;
}

}  // namespace solo_hero_vitals_test
