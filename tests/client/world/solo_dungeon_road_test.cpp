// A solo character in and out of the first dungeon across restarts, the
// Rat King's exit, the quest board's entrance and activity card, and the
// cellar chest's axe, on the real bundle.
#include <gtest/gtest.h>

#include "solo_run.h"
#include "solo_save_road_rig.h"
#include "components/game/creatures/wild_monster_spawner.h"
#include "components/game/player/player_death.h"
#include "components/ui/shell_services.h"

using namespace vorthune;
namespace fs = std::filesystem;
using solo_save_road_test::Disk;
using solo_save_road_test::Process;
using solo_world_test::noKeysHeld;

namespace vorthune::solo_save_road_test {

// The cellar's way into the first dungeon: its stair and the tile beside it.
constexpr int64_t kCellarFloor = -1;
constexpr TileXY kWarrensStair{158, 136};

// Walks down to the cellar and onto the warrens' stair; true when the hero
// stands on a floor of the new instance.
bool enterTheWarrens(Process& p) {
  p.played(p.game->world->travel().changeFloor(kCellarFloor, kWarrensStair.x - 1, kWarrensStair.y));
  p.frames(5);
  p.solo().placeCharacterAt(kWarrensStair.x, kWarrensStair.y);
  p.frames(2);
  p.played(p.solo().fixtures()->tryStairsAt(kWarrensStair.x, kWarrensStair.y));
  p.frames(5);
  return p.solo().floorId() <= -1000;
}

// The boss of the warrens' deepest floor.
constexpr int64_t kRatKing = 1010;

// The hero on an open tile beside the monster.
void placeBeside(Process& p, const HeadlessMonsterSnapshot& m) {
  const TileXY at{int64_t(m.worldX) / 16, int64_t(m.worldY) / 16};
  for (TileXY n : {TileXY{at.x - 1, at.y}, TileXY{at.x + 1, at.y}, TileXY{at.x, at.y - 1}, TileXY{at.x, at.y + 1}})
    if (p.solo().worldManager()->getObstaclesLayer()->isWalkable(n.x, n.y)) {
      p.solo().placeCharacterAt(n.x, n.y);
      return;
    }
}

// The axe in the cellar's chest.
constexpr int64_t kTestAxe = 342;

// A new hero on the cellar floor beside its chest, with the controls that
// open it (they go before the world they drive).
std::unique_ptr<GameControlsMount> besideTheCellarChest(Process& p) {
  p.play(createAragorn(p));
  auto controls = std::make_unique<GameControlsMount>(p.solo(), noKeysHeld());
  p.played(p.game->world->travel().changeFloor(kCellarFloor, 107, 97));
  p.frames(5);
  return controls;
}

// The board of Zezavu opened, and the hunt's card taken on it.
void pickActivity(Process& p, const ZezavuStoryActivity& hunt) {
  questOverlayStateManager().open("zezavu");
  p.frames(2);
  QuestBoardSession(questOverlayStateManager(), [] { questOverlayStateManager().closeBoard(); }).openActivity(hunt);
  p.frames(10);
}

// The program's clock on the fixed frame step for one test: it stands
// still until the frames are stepped.
struct FixedFrameClock {
  FixedFrameClock() { engine::FramePacing::start(60); }
  ~FixedFrameClock() { engine::FramePacing::start(0); }
};

}  // namespace vorthune::solo_save_road_test

TEST(SoloSaveRoad, LeavingInsideTheFirstDungeonComesBackOnTheSameFloorOfTheSameDungeon) {
  Disk disk;
  TileXY inside{};
  int64_t floor = 0, seed = 0;
  std::vector<int64_t> floorIds;
  {
    Process a(disk);
    if (!a.bundle) GTEST_SKIP() << "no drawn bundle";
    a.play(solo_save_road_test::createAragorn(a));
    ASSERT_TRUE(solo_save_road_test::enterTheWarrens(a)) << "the stair opens the warrens";
    auto inst = DungeonInstanceService::current();
    ASSERT_TRUE(inst);
    EXPECT_EQ(inst->classDef.id, "rat_warrens");
    EXPECT_EQ(a.solo().floorId(), inst->floorIds.front());
    // The simulation built the same floors from the same seed.
    auto sim = a.solo().bridge()->world().activeInstance();
    ASSERT_TRUE(sim);
    EXPECT_EQ(sim->floorIds, inst->floorIds);
    a.walkEast(20);
    a.frames(30);
    ASSERT_EQ(a.solo().floorId(), inst->floorIds.front()) << "the simulation kept the instance open";
    inside = a.tile();
    floor = a.solo().floorId();
    seed = inst->seed;
    floorIds = inst->floorIds;
    a.leave();
  }
  Process b(disk);
  auto saves = b.await(b.repo->listSaves());
  ASSERT_EQ(saves.size(), 1u);
  ASSERT_TRUE(saves[0].world.activeInstance) << "the save holds the instance";
  EXPECT_EQ(saves[0].world.floorId, floor);
  b.play(std::make_shared<CharacterSave>(saves[0]));
  ASSERT_TRUE(b.solo().bootstrapped());
  EXPECT_EQ(b.solo().floorId(), floor);
  EXPECT_EQ(b.tile(), inside);
  auto inst = DungeonInstanceService::current();
  ASSERT_TRUE(inst);
  EXPECT_EQ(inst->seed, seed);
  EXPECT_EQ(inst->floorIds, floorIds);
  auto sim = b.solo().bridge()->world().activeInstance();
  ASSERT_TRUE(sim);
  EXPECT_EQ(sim->floorIds, floorIds);
  // Play goes on inside: the simulation does not close the instance under
  // the hero, and the hero walks.
  b.frames(60);
  EXPECT_EQ(b.solo().floorId(), floor);
  EXPECT_TRUE(DungeonInstanceService::current());
  // The floor's layout comes from the run's seed, so the open side of the
  // landing differs from run to run: the hero walks whichever way is open.
  for (char key : {'a', 'd', 'w', 's'}) {
    b.walk(key, 20);
    if (b.tile() != inside) break;
  }
  EXPECT_NE(b.tile(), inside);
  b.shot("save_road_restart_in_dungeon");
}

TEST(SoloSaveRoad, TheRatKingsDeathOpensTheExitAndTheExitFinishesTheRun) {
  using solo_save_road_test::kRatKing;
  Disk disk;
  Process a(disk);
  if (!a.bundle) GTEST_SKIP() << "no drawn bundle";
  a.play(solo_save_road_test::createAragorn(a));
  ASSERT_TRUE(solo_save_road_test::enterTheWarrens(a));
  auto inst = DungeonInstanceService::current();
  ASSERT_TRUE(inst);
  const int64_t deepest = inst->deepestFloorId();
  const TileXY exitTile = inst->deepestBossEntry();
  a.played(a.game->world->travel().changeFloor(deepest, exitTile.x, exitTile.y));
  a.frames(10);
  ASSERT_EQ(a.solo().floorId(), deepest);
  const auto exitOnDeepest = [&] {
    const DungeonFloor* f = DungeonFloors::byId(deepest);
    return f && f->stairAt(exitTile.x, exitTile.y) && f->stairAt(exitTile.x, exitTile.y)->isTeleport();
  };
  EXPECT_FALSE(exitOnDeepest()) << "no way out while the boss lives";

  // The boss, nearly dead, and the hero beside it.
  HeadlessDungeonState& sim = a.solo().bridge()->world().state();
  HeadlessMonsterSnapshot* king = nullptr;
  for (const HeadlessMonsterSnapshot* m : sim.monsters.onFloor(deepest))
    if (m->spriteId == kRatKing && m->alive) king = sim.monsters.find(m->entityId);
  ASSERT_TRUE(king) << "the deepest floor holds the rat king";
  const int64_t kingId = king->entityId;
  king->hp = 1;
  solo_save_road_test::placeBeside(a, *king);
  a.frames(3);
  const int64_t expBefore = a.hero().experience;
  for (int i = 0; i < 40; ++i) {
    const HeadlessMonsterSnapshot* m = sim.monsters.find(kingId);
    if (!m || !m->alive) break;
    sim.monsters.find(kingId)->hp = 1;
    a.solo().runtime()->submitIntent(makeIntent(AttackEntityIntent{.actorId = "local", .entityId = kingId}));
    a.frames(20);
  }
  a.frames(10);
  const HeadlessMonsterSnapshot* dead = sim.monsters.find(kingId);
  ASSERT_TRUE(!dead || !dead->alive) << "the rat king fell";

  // One banner, the exit on the deepest floor, and the save knows.
  const auto& banners = a.solo().banners();
  EXPECT_EQ(std::count(banners.begin(), banners.end(), std::string("The exit portal has opened!")), 1);
  EXPECT_TRUE(DungeonInstanceService::current()->exitRevealed);
  EXPECT_TRUE(exitOnDeepest()) << "the exit leads back up";
  const DungeonStair exit = *DungeonFloors::byId(deepest)->stairAt(exitTile.x, exitTile.y);
  EXPECT_EQ(exit.toFloor, solo_save_road_test::kCellarFloor) << "back to the floor it was entered from";
  ASSERT_TRUE(a.solo().activeInstanceRecord());
  EXPECT_EQ(a.solo().activeInstanceRecord()->at("bossKilled"), true);
  a.shot("save_road_exit_open");

  // The king's drop lies on the floor the hero is about to leave.
  size_t dropped = 0;
  for (const auto& item : a.solo().bridge()->groundLootProjection().trackedItems())
    if (a.solo().bridge()->groundLootProjection().floorFor(*item) == deepest) ++dropped;
  EXPECT_GT(dropped, 0u);

  // Through the exit: the run completes, the simulation closes the
  // dungeon, and the hero stands beside the cellar's stair.
  a.solo().placeCharacterAt(exitTile.x, exitTile.y);
  a.frames(3);
  a.played(a.solo().fixtures()->tryStairsAt(exitTile.x, exitTile.y));
  a.frames(20);
  EXPECT_EQ(a.solo().floorId(), solo_save_road_test::kCellarFloor);
  EXPECT_NE(a.tile(), solo_save_road_test::kWarrensStair) << "stepped off the stair";
  EXPECT_LE(std::max(std::abs(a.tile().x - exit.toX), std::abs(a.tile().y - exit.toY)), 1);
  EXPECT_FALSE(DungeonInstanceService::current());
  EXPECT_FALSE(a.solo().bridge()->world().activeInstance());
  EXPECT_FALSE(a.session->save()->world.activeInstance) << "the save holds no dungeon";
  EXPECT_GE(a.hero().experience, expBefore + 120) << "the run's completion bonus";
  EXPECT_EQ(std::count(banners.begin(), banners.end(), std::string("Dungeon has been closed")), 1);
  // The closed run's floors keep no parked ground: the drop left behind went with them.
  for (int64_t f : inst->floorIds) EXPECT_EQ(a.solo().parkedLootCount(f), 0u) << "floor " << f;
  // Nor any spawn group to bring their monsters back.
  for (const auto& group : a.solo().spawner()->spawners())
    EXPECT_EQ(std::count(inst->floorIds.begin(), inst->floorIds.end(), group->floorId()), 0)
        << "a spawn group of closed floor " << group->floorId();
  EXPECT_FALSE(DungeonFloors::isRegisteredFloor(deepest));
  // The class now waits out its reopen time at the stair.
  EXPECT_GT(DungeonInstanceService::cooldownRemainingFor("rat_warrens"), 290);
  a.solo().placeCharacterAt(solo_save_road_test::kWarrensStair.x, solo_save_road_test::kWarrensStair.y);
  a.frames(2);
  a.played(
      a.solo().fixtures()->tryStairsAt(solo_save_road_test::kWarrensStair.x, solo_save_road_test::kWarrensStair.y));
  a.frames(3);
  EXPECT_EQ(a.solo().floorId(), solo_save_road_test::kCellarFloor);
  ASSERT_FALSE(banners.empty());
  EXPECT_TRUE(banners.back() == "Dungeon reopens in 5m 0s." || banners.back() == "Dungeon reopens in 4m 59s.")
      << banners.back();
  a.shot("save_road_exit_done");
}

TEST(SoloSaveRoad, TheQuestBoardsEntranceOpensAtTheRitualSiteForItsPrice) {
  Disk disk;
  Process a(disk);
  if (!a.bundle) GTEST_SKIP() << "no drawn bundle";
  a.play(solo_save_road_test::createAragorn(a));
  const int64_t city = DungeonFloors::cityFloorId();
  a.played(a.game->world->travel().changeFloor(city, kRitualSite.x + 1, kRitualSite.y + 1));
  a.frames(5);
  ASSERT_EQ(a.solo().floorId(), city);
  const auto answer = [&](const std::string& cls, int64_t gold, bool teleport) {
    return a.played(a.solo().openDungeonActivity(cls, gold, 3, teleport));
  };
  const auto banners = [&] { return a.solo().banners(); };

  // Refused, with nothing opened: the price, the level (with its banner),
  // a class nobody knows.
  a.hero().gold = 100;
  a.frames(3);
  EXPECT_EQ(answer("howling_pines", 500, false), "Level 4 required");
  EXPECT_EQ(banners().back(), "Level 4 required");
  EXPECT_EQ(answer("rat_warrens", 500, false), "You need 500 gold to open the entrance.");
  EXPECT_EQ(answer("sunken_vault", 0, false), "I cannot reach that place from here.");
  EXPECT_FALSE(DungeonInstanceService::current());

  // Paid and opened: the simulation charges the price, builds the same
  // floors and the hero goes in.
  a.hero().gold = 600;
  a.frames(3);
  EXPECT_EQ(answer("rat_warrens", 500, true),
            "The entrance has been opened beside me. Step onto the portal when you are ready, hunter.");
  a.frames(10);
  auto inst = DungeonInstanceService::current();
  ASSERT_TRUE(inst);
  EXPECT_EQ(inst->cityFloorId, city);
  EXPECT_EQ(inst->cityX, kRitualSite.x);
  EXPECT_EQ(inst->cityY, kRitualSite.y);
  EXPECT_EQ(banners().back(), "Rat Warrens entrance opened!");
  EXPECT_EQ(a.solo().floorId(), inst->floorIds.front());
  auto sim = a.solo().bridge()->world().activeInstance();
  ASSERT_TRUE(sim);
  EXPECT_EQ(sim->floorIds, inst->floorIds);
  EXPECT_EQ(a.hero().gold, 100) << "the simulation took the price once";
  ASSERT_TRUE(a.solo().activeInstanceRecord());
  ASSERT_TRUE(a.session->save()->world.activeInstance) << "the save keeps the dungeon";
  EXPECT_EQ(a.session->save()->world.activeInstance->at("seed"), inst->seed);
  EXPECT_EQ(a.session->save()->world.activeInstance->at("cityX"), kRitualSite.x);
  // Inside, the board opens nothing more.
  a.hero().gold = 600;
  a.frames(3);
  EXPECT_EQ(answer("rat_warrens", 500, false), "Return to the city square before requesting a new entrance.");
  EXPECT_EQ(DungeonInstanceService::current(), inst);
}

// The board's activity card opens its hunt through the world's own
// entrance road, and the world's answer is the banner: a hunt above the
// hero's level is refused with the level it needs, and opens once the hero
// has it.
TEST(SoloSaveRoad, TheBoardsActivityCardOpensItsHuntInTheWorld) {
  Disk disk;
  Process a(disk);
  if (!a.bundle) GTEST_SKIP() << "no drawn bundle";
  a.play(solo_save_road_test::createAragorn(a));
  const int64_t city = DungeonFloors::cityFloorId();
  a.played(a.game->world->travel().changeFloor(city, kRitualSite.x + 1, kRitualSite.y + 1));
  a.frames(5);
  ASSERT_TRUE(questOverlayStateManager().openActivity) << "the world installs the board's hunts";
  const auto pick = [&](const ZezavuStoryActivity& hunt) { solo_save_road_test::pickActivity(a, hunt); };
  const ZezavuStoryActivity& lair = *ZezavuStoryActivities::byDungeonClassId("revenge_of_the_mouse_king");
  ZezavuStoryActivity pines = lair;
  pines.dungeonClassId = "howling_pines";
  pick(pines);
  EXPECT_FALSE(questOverlayStateManager().isOpen()) << "the board closes first";
  EXPECT_EQ(gameBannerState().message(), "Level 4 required");
  EXPECT_FALSE(DungeonInstanceService::current());
  EXPECT_TRUE(std::any_of(a.log.begin(), a.log.end(),
                          [](const std::string& l) { return l == "[play] quest board activity howling_pines"; }));
  pick(lair);
  EXPECT_EQ(gameBannerState().message(), "Level 8 required");
  EXPECT_FALSE(DungeonInstanceService::current());
  // At the level it asks, the same card opens the lair.
  HeadlessActor* actor = a.solo().bridge()->world().state().actorState(a.solo().bridge()->actorIdForLocal());
  ASSERT_TRUE(actor);
  actor->experience = a.hero().experience = CharacterProgress::experienceForLevel(10);
  a.hero().level = 10;
  a.frames(3);
  // From the city's start, far from its giver, the card opens nothing: the
  // world would not take the hero in.
  const DungeonFloor* square = DungeonFloors::byId(city);
  ASSERT_TRUE(square);
  a.played(a.game->world->travel().changeFloor(city, square->startX, square->startY));
  a.frames(5);
  pick(lair);
  EXPECT_EQ(gameBannerState().message(), "Stand beside Zezavu to start this activity.");
  EXPECT_FALSE(DungeonInstanceService::current());
  a.played(a.game->world->travel().changeFloor(city, kRitualSite.x + 1, kRitualSite.y + 1));
  a.frames(5);
  pick(lair);
  auto inst = DungeonInstanceService::current();
  ASSERT_TRUE(inst) << gameBannerState().message().value_or("");
  EXPECT_EQ(inst->classDef.id, "revenge_of_the_mouse_king");
  // It is a story activity, not an entrance: the lair opens at its giver's
  // feet with its own floors, no portal stands at the ritual site, the hero
  // is taken in and the activity's title is the banner; its giver's
  // cooldown runs.
  const NpcCatalogEntry* giver = NpcCatalog::byId(lair.giverNpcId);
  ASSERT_TRUE(giver);
  EXPECT_EQ(inst->cityFloorId, giver->floorId);
  EXPECT_EQ((TileXY{inst->cityX, inst->cityY}), giver->spawnTile());
  const auto& shards = a.solo().bridge()->world().state().instanceShards;
  ASSERT_EQ(shards.size(), 1u);
  for (const auto& [id, shard] : shards) {
    EXPECT_EQ(shard.state().cityFloorId, giver->floorId) << "the world opened it beside the giver too";
    EXPECT_EQ((TileXY{shard.state().cityX, shard.state().cityY}), giver->spawnTile());
  }
  EXPECT_EQ(int64_t(inst->floorIds.size()), lair.levelCount());
  EXPECT_EQ(a.solo().floorId(), inst->floorIds.front());
  a.frames(60);
  ASSERT_FALSE(a.solo().banners().empty());
  EXPECT_EQ(a.solo().banners().back(), lair.title);
  for (const std::string& b : a.solo().banners()) EXPECT_EQ(b.find("entrance opened!"), std::string::npos) << b;
  for (const DungeonStair& s : DungeonFloors::byId(city)->stairs)
    EXPECT_FALSE(s.isTeleport() && s.toFloor < -999) << "a portal at " << s.x << "," << s.y;
  const codec::WireTime now = codec::WireTime::fromEpochMs(int64_t(engine::FramePacing::epochMillis()));
  EXPECT_GT(ZezavuActivityCooldown::remainingSecondsForClass(lair.dungeonClassId, now,
                                                             a.hero().records.activityStartedAtByGiver),
            1000);
}

// Under the fixed frame step the world stamps an activity's start on the
// program's own clock, the one the board and the hero's records count on:
// while the clock stands still the start is that very moment, and each
// second of frames stepped takes a second off the giver's wait, as both the
// hero's records and the world tell it.
TEST(SoloSaveRoad, AnActivityStartsOnTheProgramsClock) {
  Disk disk;
  Process a(disk);
  if (!a.bundle) GTEST_SKIP() << "no drawn bundle";
  a.play(solo_save_road_test::createAragorn(a));
  HeadlessActor* actor = a.solo().bridge()->world().state().actorState(a.solo().bridge()->actorIdForLocal());
  ASSERT_TRUE(actor);
  actor->experience = a.hero().experience = CharacterProgress::experienceForLevel(10);
  a.hero().level = 10;
  a.played(a.game->world->travel().changeFloor(DungeonFloors::cityFloorId(), kRitualSite.x + 1, kRitualSite.y + 1));
  a.frames(5);

  solo_save_road_test::FixedFrameClock clock;
  const codec::WireTime startedAt = codec::WireTime::fromEpochMs(engine::FramePacing::epochMillis());
  const ZezavuStoryActivity& lair = *ZezavuStoryActivities::byDungeonClassId("revenge_of_the_mouse_king");
  solo_save_road_test::pickActivity(a, lair);
  ASSERT_TRUE(DungeonInstanceService::current()) << gameBannerState().message().value_or("");
  const codec::WireTime* stamped = actor->activityStartedAtByGiver.find(lair.giverNpcId);
  ASSERT_TRUE(stamped) << "the world marks the giver's start";
  EXPECT_EQ(*stamped, startedAt) << "on the program's clock, not the machine's";
  const codec::WireTime* kept = a.hero().records.activityStartedAtByGiver.find(lair.giverNpcId);
  ASSERT_TRUE(kept);
  EXPECT_EQ(*kept, startedAt) << "the hero keeps the start the world stamped";

  const auto waits = [&](const auto& starts) {
    const codec::WireTime now = codec::WireTime::fromEpochMs(engine::FramePacing::epochMillis());
    return ZezavuActivityCooldown::remainingSecondsForGiver(lair.giverNpcId, now, starts);
  };
  const double full = waits(a.hero().records.activityStartedAtByGiver);
  ASSERT_GT(full, 10);
  for (int i = 0; i < 10 * 60; ++i) engine::FramePacing::advance();
  EXPECT_DOUBLE_EQ(waits(a.hero().records.activityStartedAtByGiver), full - 10);
  EXPECT_DOUBLE_EQ(waits(actor->activityStartedAtByGiver), full - 10);
}

TEST(SoloSaveRoad, ASavedInstanceThatCannotBeReopenedStartsTheHeroSafelyAtHome) {
  struct Case {
    const char* name;
    const char* record;
  };
  const Case cases[] = {
      {"unknown class", R"({"classId":"sunken_vault","seed":7,"floorIds":[-1000,-1001,-1002],"levelCount":3})"},
      {"floor ids of the wrong length", R"({"classId":"rat_warrens","seed":7,"floorIds":[-1000],"levelCount":3})"},
      {"seed of the wrong type", R"({"classId":"rat_warrens","seed":"seven","levelCount":3})"},
      {"no class", R"({"classId":"","seed":7,"levelCount":3})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Disk disk;
    Process a(disk);
    if (!a.bundle) GTEST_SKIP() << "no drawn bundle";
    auto save = solo_save_road_test::createAragorn(a);
    save->world.floorId = -1000;
    save->world.gridX = 20;
    save->world.gridY = 20;
    save->world.activeInstance = boost::json::parse(c.record).as_object();
    a.play(save);
    ASSERT_TRUE(a.solo().bootstrapped());
    // A lost instance's floor starts the hero in the city, on the home tile.
    EXPECT_EQ(a.solo().floorId(), DungeonFloors::cityFloorId());
    EXPECT_EQ(a.tile(), (TileXY{101, 107}));
    EXPECT_FALSE(DungeonInstanceService::current());
    EXPECT_FALSE(a.session->save()->world.activeInstance) << "the lost instance leaves the save";
    EXPECT_EQ(std::count_if(a.log.begin(), a.log.end(),
                            [](const std::string& l) { return l.find("saved dungeon instance not reopened") == 0; }),
              1);
  }
}

// A full bag takes nothing from the cellar's chest, and the player is told
// why; the axe stays in the chest.
TEST(SoloSaveRoad, AFullBagLeavesTheChestsAxeAndSaysSo) {
  using solo_save_road_test::kTestAxe;
  Disk disk;
  Process a(disk);
  if (!a.bundle) GTEST_SKIP() << "no drawn bundle";
  auto controls = solo_save_road_test::besideTheCellarChest(a);
  a.solo().placeCharacterAt(107, 97);
  a.frames(3);
  auto& bag = a.hero().inventory;
  while (bag.len() < bag.capacity) bag.addItem(ItemFactory::create(kTestAxe, false));
  ASSERT_TRUE(a.solo().openChestAt(108, 97));
  auto& transfer = containerTransferStateManager();
  ASSERT_EQ(transfer.currentInventory()->len(), 1);
  EXPECT_FALSE(transfer.exportItem(0));
  a.frames(2);
  EXPECT_EQ(transfer.currentInventory()->len(), 1) << "the axe stays in the chest";
  EXPECT_EQ(gameBannerState().message(), "Inventory is full");
  transfer.close();
  controls.reset();  // the controls go before the world they drive
  a.leave();
}

// The cellar's chest gives its axe once, through the simulation, and what
// was taken stays taken after a restart.
TEST(SoloSaveRoad, TheCellarChestHandsItsAxeOverOnceThroughTheSimulation) {
  using solo_save_road_test::kTestAxe;
  const GridPosition chestTile = GridPosition::fromXY(108, 97);
  Disk disk;
  std::string saveId;
  {
    Process a(disk);
    if (!a.bundle) GTEST_SKIP() << "no drawn bundle";
    auto controls = solo_save_road_test::besideTheCellarChest(a);
    auto chest = a.solo().worldManager()->getItem(chestTile);
    ASSERT_TRUE(chest && chest->isChest) << "the cellar has its chest";
    ASSERT_TRUE(chest->onTapped) << "the chest answers taps";
    EXPECT_FALSE(a.solo().worldManager()->getObstaclesLayer()->isWalkable(108, 97)) << "nobody walks onto it";

    a.solo().placeCharacterAt(100, 100);
    a.frames(3);
    EXPECT_FALSE(a.solo().openChestAt(108, 97)) << "out of reach";
    a.solo().placeCharacterAt(107, 97);
    a.frames(3);
    ASSERT_TRUE(a.solo().openChestAt(108, 97));
    auto& transfer = containerTransferStateManager();
    ASSERT_TRUE(transfer.isOpen());
    ASSERT_TRUE(transfer.giving());
    ASSERT_EQ(transfer.currentInventory()->len(), 1);
    EXPECT_EQ(transfer.currentInventory()->at(0)->classId, kTestAxe);
    const int64_t bagRows = a.hero().inventory.len();
    EXPECT_FALSE(transfer.importItem(0)) << "nothing goes into the chest";
    EXPECT_EQ(a.hero().inventory.len(), bagRows);

    // The take is the simulation's: its grant puts the axe in the bag.
    EXPECT_TRUE(transfer.exportItem(0));
    a.frames(3);
    EXPECT_EQ(a.bagCount(kTestAxe), 1);
    EXPECT_EQ(transfer.currentInventory()->len(), 0);
    auto actor = a.solo().bridge()->world().localActor();
    ASSERT_TRUE(actor);
    EXPECT_EQ(std::count_if(actor->bag.begin(), actor->bag.end(),
                            [&](const HeadlessInventoryEntry& e) { return e.itemClassId == kTestAxe; }),
              1);

    // Opened again, the chest is empty, and asking for the same item again
    // gives nothing.
    transfer.close();
    ASSERT_TRUE(a.solo().openChestAt(108, 97));
    EXPECT_EQ(containerTransferStateManager().currentInventory()->len(), 0);
    a.solo().runtime()->submitIntent(
        makeIntent(PickupLootIntent{.actorId = "local", .tileX = 108, .tileY = 97, .lootKey = "chest_-1_108_97_0"}));
    a.frames(3);
    EXPECT_EQ(a.bagCount(kTestAxe), 1);
    // The chest still stands.
    EXPECT_TRUE(a.solo().worldManager()->getItem(chestTile));
    transfer.close();
    saveId = a.session->save()->id;
    controls.reset();  // the controls go before the world they drive
    a.leave();
  }

  // The next run: the save names the take, the chest is still empty, and
  // the axe is in the bag once.
  Process b(disk);
  auto saves = b.await(b.repo->listSaves());
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(saves[0].id, saveId);
  EXPECT_EQ(saves[0].world.takenChestItems, (std::vector<std::string>{"chest_-1_108_97_0"}));
  b.play(std::make_shared<CharacterSave>(saves[0]));
  ASSERT_TRUE(b.solo().bootstrapped());
  EXPECT_EQ(b.bagCount(kTestAxe), 1);
  auto controlsB = std::make_unique<GameControlsMount>(b.solo(), noKeysHeld());
  // Up to the city and down again: the cellar is read afresh.
  b.played(b.game->world->travel().changeFloor(DungeonFloors::cityFloorId(), 100, 102));
  b.frames(5);
  b.played(b.game->world->travel().changeFloor(solo_save_road_test::kCellarFloor, 107, 97));
  b.frames(5);
  ASSERT_TRUE(b.solo().worldManager()->getItem(chestTile)) << "the chest stands in the new run";
  EXPECT_TRUE(b.solo().bridge()->world().mapChestPiles(solo_save_road_test::kCellarFloor, 108, 97).empty());
  b.solo().placeCharacterAt(107, 97);
  b.frames(3);
  ASSERT_TRUE(b.solo().openChestAt(108, 97));
  EXPECT_EQ(containerTransferStateManager().currentInventory()->len(), 0) << "nothing came back";
  b.solo().runtime()->submitIntent(
      makeIntent(PickupLootIntent{.actorId = "local", .tileX = 108, .tileY = 97, .lootKey = "chest_-1_108_97_0"}));
  b.frames(3);
  EXPECT_EQ(b.bagCount(kTestAxe), 1);
  containerTransferStateManager().close();
  controlsB.reset();
}

// The bar a save holds is the bar the controls show: an empty bar at the
// start of play takes the save's slots, and only a save without any gets
// the default spells.

// A hero felled by the Rat King and back in a new run of the warrens on the
// same floor ids meets the new run's king alone: the old run's monsters,
// still held by the client's creatures, once came back into the simulation
// on the new layout, the old king beside the new one with a second boss
// chest and its rewards.
TEST(SoloSaveRoad, ANewRunOfTheWarrensHoldsOnlyItsOwnRatKing) {
  Disk disk;
  Process a(disk);
  if (!a.bundle) GTEST_SKIP() << "no drawn bundle";
  a.play(solo_save_road_test::createAragorn(a));
  HeadlessDungeonState& sim = a.solo().bridge()->world().state();
  // The hero on the deepest floor, beside its boss; the live kings there,
  // in the simulation and among the client's creatures.
  const auto atTheBoss = [&](int64_t& deepest) {
    if (!solo_save_road_test::enterTheWarrens(a)) return false;
    const auto inst = DungeonInstanceService::current();
    if (!inst) return false;
    deepest = inst->deepestFloorId();
    const TileXY boss = inst->deepestBossEntry();
    a.played(a.game->world->travel().changeFloor(deepest, boss.x, boss.y));
    a.frames(30);
    return a.solo().floorId() == deepest;
  };
  const auto kings = [&](int64_t floor) {
    std::set<int64_t> ids;
    for (const HeadlessMonsterSnapshot* m : sim.monsters.onFloor(floor))
      if (m->spriteId == solo_save_road_test::kRatKing && m->alive) ids.insert(m->entityId);
    return ids;
  };
  const auto shownKings = [&](int64_t floor) {
    size_t n = 0;
    for (const Monster* m : a.solo().creatureManager()->monstersOnFloor(floor))
      if (m->creatureId == solo_save_road_test::kRatKing && !m->dead()) ++n;
    return n;
  };
  int64_t deepest = 0;
  ASSERT_TRUE(atTheBoss(deepest));
  const std::set<int64_t> first = kings(deepest);
  ASSERT_EQ(first.size(), 1u) << "the first run's boss";

  // The king, beside the hero, fells him; "Start over" takes him home.
  HeadlessMonsterSnapshot* king = sim.monsters.find(*first.begin());
  solo_save_road_test::placeBeside(a, *king);
  for (int i = 0; i < 1200 && !a.hero().dead(); ++i) {
    a.hero().hitPoints = std::min<int64_t>(a.hero().hitPoints, 1);
    a.frames(1);
  }
  ASSERT_TRUE(a.hero().dead()) << "the king fells the hero";
  a.frames(30);
  ASSERT_TRUE(deathOverlayRespawn());
  deathOverlayRespawn()();
  for (int i = 0; i < 300 && (a.solo().floorId() <= -1000 || a.game->world->floorChangeInFlight()); ++i) a.frames(1);
  a.frames(30);
  ASSERT_GT(a.solo().floorId(), -1000) << "sent home";
  EXPECT_FALSE(DungeonInstanceService::current()) << "the run closed with the hero's death";

  int64_t again = 0;
  ASSERT_TRUE(atTheBoss(again));
  ASSERT_EQ(again, deepest) << "the new run reuses the floor ids";
  const std::set<int64_t> second = kings(again);
  EXPECT_EQ(second.size(), 1u) << "one boss in the new run";
  for (int64_t id : first) EXPECT_FALSE(second.count(id)) << "the old run's king " << id << " is back";
  EXPECT_EQ(shownKings(again), 1u) << "the client shows one king";
}
