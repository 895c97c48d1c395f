// A story activity opens in play: the hero fells the plague bat that roams
// the cellars, the world marks the activity open at its giver and tells the
// player so, and the activity's dungeon class is there to be built.
#include <algorithm>

#include "solo_run.h"
#include "imports/dungeon_class_import.h"
#include "components/game/map/world_manager.h"
#include "sim/client_runtime.h"
#include "sim/protocol/intent_combat.h"
#include "sim/story_activities.h"
#include "sim/world/headless_dungeon_state.h"

namespace solo_story_activity_test {
using namespace solo_world_test;

constexpr int64_t kCellar = -1;
constexpr int64_t kPlagueBat = 1800;

TEST(SoloStoryActivity, TheFirstPlagueBatFelledInTheCellarsOpensItsCave) {
  WorldSaveStart save;
  save.floorId = kCellar;
  save.tile = {66, 146};
  save.name = "Ada";
  SoloRun r(save);
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  ASSERT_TRUE(r.until([&] { return settledOn(r, kCellar); }, 600));

  HeadlessDungeonState& sim = r.solo().bridge()->world().state();
  // Looks the bat up afresh on each call. The floor listing is read through const pointers, so the
  // match is fetched again by entity id to get a snapshot that can be changed; null means no
  // living bat is there yet.
  const auto bat = [&]() -> HeadlessMonsterSnapshot* {
    for (const HeadlessMonsterSnapshot* m : sim.monsters.onFloor(kCellar))
      if (m->spriteId == kPlagueBat && m->alive) return sim.monsters.find(m->entityId);
    return nullptr;
  };
  ASSERT_TRUE(r.until([&] { return bat() != nullptr; }, 600)) << "the plague bat roams the cellars";
  const int64_t batId = bat()->entityId;
  const HeadlessActor* hero = sim.actorState("local");
  ASSERT_TRUE(hero);
  // The flag must start unset, or the check after the fight would prove nothing.
  EXPECT_FALSE(hero->storyFlags.isTrue("plague_bat_cave"));

  // At most 60 rounds of 23 frames each. The bat's place is read anew every round, so the hero
  // follows it if it moves.
  for (int i = 0; i < 60; ++i) {
    HeadlessMonsterSnapshot* m = sim.monsters.find(batId);
    if (!m || !m->alive) break;
    // One hit point left, but the death itself still comes from the submitted attack.
    m->hp = 1;
    // World pixels to tiles, 16 to a tile: a worldX of 1064 gives tile 66.
    const TileXY at{int64_t(m->worldX) / 16, int64_t(m->worldY) / 16};
    // The first walkable neighbour wins, tried left, right, up, down; with none, the hero attacks
    // from where he stands.
    for (TileXY n : {TileXY{at.x - 1, at.y}, TileXY{at.x + 1, at.y}, TileXY{at.x, at.y - 1}, TileXY{at.x, at.y + 1}})
      if (r.solo().worldManager()->getObstaclesLayer()->isWalkable(n.x, n.y)) {
        r.solo().placeCharacterAt(n.x, n.y);
        break;
      }
    r.frames(3);
    r.solo().runtime()->submitIntent(makeIntent(AttackEntityIntent{.actorId = "local", .entityId = batId}));
    r.frames(20);
  }
  const HeadlessMonsterSnapshot* dead = sim.monsters.find(batId);
  // A bat removed from the state counts as felled, as does one still listed but not alive.
  ASSERT_TRUE(!dead || !dead->alive) << "the plague bat fell";
  r.frames(10);

  hero = sim.actorState("local");
  ASSERT_TRUE(hero);
  EXPECT_TRUE(hero->storyFlags.isTrue("plague_bat_cave")) << "the activity is open at Zezavu";
  const ZezavuStoryActivity* activity = ZezavuStoryActivities::byTriggerClassName("plague_bat");
  ASSERT_TRUE(activity);
  const auto& banners = r.solo().banners();
  EXPECT_NE(std::find(banners.begin(), banners.end(), activity->notice), banners.end()) << "the player is told";
  const DungeonClassDef* cave = DungeonClasses::byId(activity->dungeonClassId);
  ASSERT_TRUE(cave) << "the cave can be built";
  // The expected count is read from the class's own level list, not written here as a number.
  EXPECT_EQ(ZezavuStoryActivities::floorsToBuild(activity->dungeonClassId, 10), int64_t(cave->levels.size()));
}

}  // namespace solo_story_activity_test
