// A new player's whole road through the real application root: the welcome
// page, a new character and its land, the boot into solo play, walking by
// keys and clicks, the bag, a fight with its loot, the city, the cellars and
// the first dungeon's second floor, the leave, and a second start over the
// same preferences file and keyring. Each "process" is a new UI root with its
// own stores; a window closed in play saves first.
// frames are 50 ms on the virtual clock. Pictures of every milestone go to
// build/screenshots/road_*.png.
#include "solo_play_road.h"


namespace solo_play_road_test {
namespace {

// Where the road left the hero, for the second start to find it there.
struct QuitState {
  TileXY tile{};
  int64_t floor = 0, hp = 0, experience = 0, gold = 0, bag = 0, countdown = -1;
  size_t floorMonsters = 0;
  std::string instance, floorName;
  std::vector<GeneratedFloorData> instanceFloors;
};

void enterNewCharacter(RoadProcess& a, RoadDisk& disk) {
  // ---- entry: the welcome page, a new character, its land
  ASSERT_TRUE(a.shown("welcome-solo-button"));
  a.shot("welcome");
  a.tapKey("welcome-solo-button");
  ASSERT_TRUE(a.until([&] { return a.shown("character-select-page") && !a.shown("character-select-loading"); }));
  EXPECT_TRUE(a.t.exists(find::text("Create character")));
  a.tapKey("character-select-create");
  ASSERT_TRUE(a.until([&] { return a.shown("create-character-dialog"); }));
  a.t.enterText(find::byKey("create-name-field"), "aragorn");
  EXPECT_EQ(a.t.textOf(find::byKey("create-weapon-name")), "Bow");
  a.shot("create_dialog");
  a.tapKey("create-submit");
  ASSERT_TRUE(a.until([&] { return a.shown("residency-picker"); }));
  a.tapKey("residency-card-mainland");
  EXPECT_EQ(a.t.textOf(find::byKey("residency-confirm")), "Live in Vyre Watch");
  a.shot("residency");
  a.t.tap(find::byKey("residency-confirm"));
  // The save is stored, sealed, before play.
  ASSERT_TRUE(a.until([&] { return a.boot.active() || a.shown("world-entry-boot") || a.inWorld(); }));
  auto stored = a.await(a.repo->listSaves());
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].name, "Aragorn");
  EXPECT_EQ(disk.prefsText().find("Aragorn"), std::string::npos);
  // The boot overlay runs its stages and ends.
  ASSERT_TRUE(a.until([&] { return a.t.exists(find::byKey("game-boot-overlay")) || a.inWorld(); }, 200));
  if (a.t.exists(find::byKey("game-boot-overlay"))) a.shot("boot");
  ASSERT_TRUE(a.until([&] { return a.inWorld() && !gameBootState().active(); }, 2000)) << "the world did not open";
  a.settle(4);
  EXPECT_FALSE(a.t.exists(find::byKey("game-boot-overlay")));
  a.shot("start");
  // The window shows only what the frames drew: the top bar and the panes
  // that came with the end of the boot must be among it.
  EXPECT_EQ(a.framesDifferFromFullPaint("start", true), 0) << "the frames left part of the HUD unpainted";
  EXPECT_EQ(a.framesDifferFromFullPaint("start_screen", false), 0) << "the frames left part of the screen unpainted";

  auto& hero = a.hero();
  EXPECT_EQ(hero.displayName, "Aragorn");
  EXPECT_EQ(a.solo().floorId(), 101);
  EXPECT_EQ(a.tile(), (TileXY{101, 107}));
  EXPECT_EQ(hero.level, 1);
  EXPECT_EQ(a.solo().actionBar[0], std::optional<int64_t>(9001));
  ASSERT_TRUE(hero.equipment.at(Character::kWeaponSlot));
  EXPECT_EQ(hero.equipment.at(Character::kWeaponSlot)->classId, Character::kStarterBowClass);
  ASSERT_TRUE(hero.equipment.at(Equipment::kAmmoSlot));
  EXPECT_EQ(Equipment::kAmmoSlot, 6);
  EXPECT_EQ(hero.equipment.at(Equipment::kAmmoSlot)->count(), 200);
}

void walkAndOpenTheBag(RoadProcess& a, ingametest::RecordedSounds& sounds) {
  // ---- walking: a held D walks east tile by tile through the simulation
  // The watch records this leg's intents: it ends with the leg.
  RoadIntents intents(a.solo());
  const TileXY start = a.tile();
  a.hold(solo_play_road_test::kKeyD, 12);
  const TileXY east = a.tile();
  EXPECT_GT(east.x, start.x);
  EXPECT_EQ(east.y, start.y);
  EXPECT_TRUE(a.onTile()) << "a released key stops on a tile";
  int64_t moves = 0;
  for (const SimIntentPtr& i : intents.taken)
    if (auto m = intentAs<MoveStartIntent>(i)) {
      ++moves;
      EXPECT_EQ(m->floorId, 101);
    }
  EXPECT_EQ(moves, east.x - start.x) << "one move start a step";
  auto actor = a.solo().bridge()->world().localActor();
  ASSERT_TRUE(actor);
  EXPECT_NEAR(actor->worldX, double(east.x) * 16, 1.0) << "the simulation took every step";
  // A click six tiles away walks the planned route there.
  const TileXY six{east.x + 6, east.y};
  a.clickTile(six);
  EXPECT_TRUE(a.until([&] { return a.tile() == six && a.onTile(); }, 120)) << "at " << a.tile().x << "," << a.tile().y;
  a.shot("walked");
  EXPECT_EQ(a.framesDifferFromFullPaint("walked_screen", false), 0) << "the frames left part of the screen unpainted";

  // ---- the bag: I opens it over the world, I closes it, keys walk again
  sounds.cues->clear();
  a.press(solo_play_road_test::kKeyI);
  a.settle(2);
  EXPECT_NE(std::find(sounds.cues->begin(), sounds.cues->end(), "ui/open_bag"), sounds.cues->end());
  a.shot("bag");
  EXPECT_EQ(a.framesDifferFromFullPaint("bag_screen", false), 0) << "the frames left part of the screen unpainted";
  a.press(solo_play_road_test::kKeyI);
  a.settle(2);
  const TileXY beforeKeys = a.tile();
  a.hold(solo_play_road_test::kKeyD, 6);
  EXPECT_GT(a.tile().x, beforeKeys.x) << "keys walk again once the bag is closed";
}

void fightAtTheMeadow(RoadProcess& a) {
  // ---- fight and loot at the meadow
  // A new hunter stops at the meadow's edge, where the first monster
  // comes within the bow's reach, instead of walking into the middle of
  // the pack: at level 1 the pack (rats and a grey wolf) is too strong.
  auto inReach = [&] {
    Monster* m = a.nearestMonster();
    return m && a.tilesTo(*m) <= 5;
  };
  ASSERT_TRUE(a.walkTo({120, 90}, 2, 1600, inReach)) << "at " << a.tile().x << "," << a.tile().y;
  ASSERT_TRUE(a.until([&] { return !a.livingMonsters().empty(); }, 200)) << "monsters at the meadow";
  std::cout << "fight from " << a.tile().x << "," << a.tile().y << ", nearest "
            << (a.nearestMonster() ? a.nearestMonster()->displayName : std::string("none")) << " at "
            << (a.nearestMonster() ? a.tilesTo(*a.nearestMonster()) : -1) << " tiles\n";
  const int stainsBefore = a.countInWorld<BloodStain>();
  const int burstsBefore = a.countInWorld<KillBurst>();
  const int64_t expBefore = a.hero().experience;
  const int64_t goldBefore = a.hero().gold;
  const int64_t bagBefore = a.bagItems();
  const int64_t arrowsBefore = a.hero().equipment.at(Equipment::kAmmoSlot)->count();
  // Space targets the nearest monster; the bow shoots it until it dies.
  // Where each monster on screen stood when Space went down (Chebyshev
  // tiles, the distance the target rule ranks by).
  std::map<Creature*, double> spaceDistance;
  double nearestOnScreen = 1e9;
  for (Monster* m : a.livingMonsters())
    if (a.hero().isSpaceTargetable(*m) && a.hero().isOnCamera(*m)) {
      spaceDistance[m] = combatDistanceSqm(a.hero().position, m->position);
      nearestOnScreen = std::min(nearestOnScreen, spaceDistance[m]);
    }
  a.press(engine::ui::keys::space.keyval);
  Creature* target = a.hero().target();
  ASSERT_TRUE(target) << "Space chose no target";
  // A rat or the wolf, whichever stands nearest; the two frames of the
  // press let the pack shuffle a little.
  ASSERT_TRUE(spaceDistance.count(target)) << "the target was on screen";
  EXPECT_LE(spaceDistance[target], nearestOnScreen + 0.5) << "Space picks the nearest";
  a.shot("fight");
  TileXY fallen{target->gridPosition.x(), target->gridPosition.y()};
  ASSERT_TRUE(a.until(
      [&] {
        for (Monster* m : a.livingMonsters())
          if (m == target) {
            fallen = {m->gridPosition.x(), m->gridPosition.y()};
            return false;
          }
        return true;
      },
      1200))
      << "the target did not die; arrows " << a.hero().equipment.at(Equipment::kAmmoSlot)->count() << ", hero HP "
      << a.hero().hitPoints;
  a.settle(2);
  a.shot("kill");
  EXPECT_LT(a.hero().equipment.at(Equipment::kAmmoSlot)->count(), arrowsBefore) << "arrows flew";
  // One count of arrows: the chip shows what the simulation holds.
  a.settle(22);  // the chip reads once a second
  {
    const auto n = a.arrows();
    EXPECT_EQ(n.chip, n.hero);
    // The chip and the docked gear pane's arrows cell both show it.
    EXPECT_EQ(a.t.count(find::text(std::to_string(n.hero))), 2u) << "the gear pane shows the arrows left";
  }
  // The top bar's level and the experience bar follow the hero.
  EXPECT_EQ(playerProgress().level(), a.hero().level);
  EXPECT_EQ(playerProgress().experience(), a.hero().experience);
  EXPECT_EQ(a.countInWorld<BloodStain>(), stainsBefore + 1);
  EXPECT_EQ(a.countInWorld<KillBurst>(), burstsBefore + 1);
  EXPECT_GT(a.hero().experience, expBefore);
  EXPECT_EQ(a.logLines("[play] kill"), 1) << "one kill event";
  // Its pile: walk beside it and pull the loot with Q.
  a.settle(4);
  a.walkTo(fallen, 1, 200);
  a.press(solo_play_road_test::kKeyQ);
  a.until([&] { return a.hero().gold > goldBefore || a.bagItems() > bagBefore; }, 200);
  a.shot("loot");
  EXPECT_TRUE(a.hero().gold > goldBefore || a.bagItems() > bagBefore) << "the pile was taken";
  a.settle(2);
  auto actor = a.solo().bridge()->world().localActor();
  ASSERT_TRUE(actor);
  EXPECT_EQ(actor->gold, a.hero().gold);
}

// The city, its stash, the cellars and the cellar's chest; `cellars` is the
// cellars' floor.
void crossTheCityToTheCellars(RoadProcess& a, int64_t& cellars) {
  // ---- the city: the stair at (80, 116) leads to Vyre Watch
  ASSERT_TRUE(a.walkTo({80, 116}, 0, 3000)) << "at " << a.tile().x << "," << a.tile().y;
  ASSERT_TRUE(a.until([&] { return a.solo().floorId() == 100; }, 200));
  a.shot("travel_veil");
  ASSERT_TRUE(a.until([&] { return !a.myWorld().floorChangeInFlight(); }, 400));
  a.settle(4);
  EXPECT_LE(std::abs(a.tile().x - 100), 1);
  EXPECT_LE(std::abs(a.tile().y - 127), 1);
  a.shot("city");

  // ---- the city's stash, by a tap on its tile: the hero walks up and it opens
  ASSERT_TRUE(a.walkTo({130, 100}, 0, 3000)) << "at " << a.tile().x << "," << a.tile().y;
  a.clickTile({130, 98});
  ASSERT_TRUE(a.until([&] { return a.shown("stash-panel"); }, 200)) << "the stash did not open";
  a.settle(4);
  EXPECT_TRUE(a.t.exists(find::text("Account Stash")));
  a.shot("stash");
  a.tapKey("inventory-close");
  ASSERT_TRUE(a.until([&] { return !a.shown("stash-panel"); }, 40));

  // ---- the cellars and the Rat Warrens
  ASSERT_TRUE(a.walkTo({130, 101}, 0, 3000)) << "at " << a.tile().x << "," << a.tile().y;
  ASSERT_TRUE(a.until([&] { return a.solo().floorId() != 100 && !a.myWorld().floorChangeInFlight(); }, 400));
  cellars = a.solo().floorId();
  a.settle(4);
  a.shot("cellars");
  // The cellar's chest, by a tap beside it: its transfer view opens.
  ASSERT_TRUE(a.walkTo({107, 97}, 0, 3000)) << "at " << a.tile().x << "," << a.tile().y;
  a.clickTile({108, 97});
  ASSERT_TRUE(a.until([&] { return a.shown("transfer-panel"); }, 200)) << "the chest did not open";
  a.settle(4);
  a.shot("cellar_chest");
  a.tapKey("inventory-close");
  ASSERT_TRUE(a.until([&] { return !a.shown("transfer-panel"); }, 40));
}

void downTheRatWarrens(RoadProcess& a, int64_t cellars, QuitState& quit) {
  // The cellars' spiders and the Rat Warrens bite the young hunter on
  // its way: below two thirds of its health it casts its heal (the first
  // bar slot) as it walks, and a monster that stands in its way (within
  // two tiles, nothing targeted) it shoots with Space, as a player would.
  int sinceHeal = 100;
  auto healing = [&] {
    if (++sinceHeal > 50 && a.hero().hitPoints * 3 < a.hero().maxHitPoints * 2) a.press('1'), sinceHeal = 0;
    if (!a.hero().target())
      if (Monster* m = a.nearestMonster(); m && a.tilesTo(*m) <= 2) a.press(engine::ui::keys::space.keyval);
    return false;
  };
  ASSERT_TRUE(a.walkTo({158, 136}, 0, 3000, healing)) << "at " << a.tile().x << "," << a.tile().y;
  ASSERT_TRUE(a.until([&] { return a.solo().floorId() != cellars && !a.myWorld().floorChangeInFlight(); }, 600));
  a.settle(4);
  a.shot("warren_mouth");
  const int64_t mouth = a.solo().floorId();
  EXPECT_LT(mouth, 0) << "an instance floor";
  EXPECT_EQ(a.floorName(), "Warren Mouth");
  {
    // The instance's monsters are placed by the world: each is drawn.
    const auto [total, unshown] = a.worldMonstersAndUnshown();
    EXPECT_GT(total, 0u) << "the first floor has monsters";
    EXPECT_EQ(unshown, 0u) << "monsters the client does not draw";
  }
  EXPECT_TRUE(a.t.exists(find::textContaining("Dungeon closes in")));
  EXPECT_EQ(a.logLines("[play] instance rat_warrens"), 1) << "the opening is logged with its seed";

  // Its stair down leads to the second floor, and back up.
  auto down = a.stairWhere([&](const DungeonStair& st) { return st.toFloor < 0 && st.toFloor != mouth; });
  ASSERT_TRUE(down) << "no stair down on the first floor";
  // Its corridor holds rats that follow a passer-by and wear a young
  // hunter down: the hero walks on, healing as it goes.
  ASSERT_TRUE(a.walkTo({down->x, down->y}, 0, 3000, healing)) << "at " << a.tile().x << "," << a.tile().y;
  ASSERT_TRUE(a.until([&] { return a.solo().floorId() != mouth && !a.myWorld().floorChangeInFlight(); }, 600));
  a.settle(4);
  EXPECT_EQ(a.floorName(), "Gnawed Tunnels");
  {
    const auto [total, unshown] = a.worldMonstersAndUnshown();
    EXPECT_GT(total, 0u) << "the second floor has monsters";
    EXPECT_EQ(unshown, 0u) << "monsters the client does not draw";
  }
  a.shot("gnawed_tunnels");
  quit.instance = a.instanceOpening();
  EXPECT_FALSE(quit.instance.empty()) << "the opening names its seed and floors";
  quit.instanceFloors = a.instanceFloors();
  quit.countdown = a.closesIn();
  quit.floorMonsters = a.worldMonstersAndUnshown().first;
  EXPECT_GT(quit.countdown, 0);
  EXPECT_LE(quit.countdown, 900);
}

void leaveBySettings(RoadProcess& a, QuitState& quit) {
  quit.tile = a.tile();
  quit.floor = a.solo().floorId();
  quit.floorName = a.floorName();

  // ---- leave: Escape, the settings sheet, exit
  a.press(keys::escape.keyval);
  a.settle(4);
  ASSERT_TRUE(a.shown("settings-exit-button"));
  // The way out sits at the foot of the sheet: the wheel scrolls there.
  {
    const double top = a.t.rectOf(find::byKey("settings-exit-button")).top;
    a.t.scrollAt({400, 500}, 48);
    a.settle(2);
    EXPECT_LT(a.t.rectOf(find::byKey("settings-exit-button")).top, top) << "the wheel scrolls the sheet";
  }
  for (int i = 0; i < 20 && a.t.rectOf(find::byKey("settings-exit-button")).bottom > 700; ++i) {
    a.t.dragFrom({400, 650}, {0, -450});
    a.settle(3);
  }
  a.shot("settings");
  quit.hp = a.hero().hitPoints;
  quit.experience = a.hero().experience;
  quit.gold = a.hero().gold;
  quit.bag = a.bagItems();
  // One persist on the way out: every write seals the record afresh
  // (a new nonce), so each one shows as a new record text.
  const std::string recordKey = SaveRepository::_saveKey(a.await(a.repo->listSaves()).at(0).id);
  std::string lastRecord = a.prefs->getString(recordKey).value_or("");
  int writes = 0;
  a.t.tap(find::byKey("settings-exit-button"));
  ASSERT_TRUE(a.until(
      [&] {
        const std::string now = a.prefs->getString(recordKey).value_or("");
        if (now != lastRecord) ++writes, lastRecord = now;
        return a.shown("character-select-page") && !a.t.exists(find::byType<engine::e2d::GameView>());
      },
      400));
  a.settle(2);
  if (a.prefs->getString(recordKey).value_or("") != lastRecord) ++writes;
  EXPECT_EQ(writes, 1) << "one persist on the way out";
  a.settle(4);
  a.shot("list_after_leave");
  auto listed = a.await(a.repo->listSaves());
  ASSERT_FALSE(listed.empty());
  EXPECT_EQ(listed[0].name, "Aragorn");
  EXPECT_EQ(listed[0].world.gridX, quit.tile.x);
  EXPECT_EQ(listed[0].world.gridY, quit.tile.y);
  EXPECT_EQ(a.logLines("placeholder"), 0);
  EXPECT_EQ(a.logLines("missing"), 0);
}

void startAgainWhereItLeft(RoadDisk& disk, bool farRoad, const QuitState& quit) {
  // ---- a fresh start over the same preferences file and keyring
  RoadProcess b(disk);
  b.shotPrefix = farRoad ? "far_" : "";
  b.tapKey("welcome-solo-button");
  ASSERT_TRUE(b.until([&] { return b.shown("character-select-page") && !b.shown("character-select-loading"); }));
  auto saves = b.await(b.repo->listSaves());
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_TRUE(b.t.exists(find::text("Aragorn")));
  b.shot("list_after_restart");
  b.tapKey("character-card-enter-" + saves[0].id);
  ASSERT_TRUE(b.until([&] { return b.inWorld() && !gameBootState().active(); }, 2000));
  b.settle(4);
  b.shot("restored");
  // Back inside the instance it left: the same class, seed and floors,
  // rebuilt tile for tile, with its countdown still running.
  EXPECT_EQ(b.floorName(), quit.floorName);
  EXPECT_EQ(b.instanceOpening(), quit.instance);
  EXPECT_TRUE(b.instanceFloors() == quit.instanceFloors) << "the restored floors are the ones that were left";
  if (farRoad) {
    auto sim = b.solo().bridge()->world().activeInstance();
    ASSERT_TRUE(sim) << "the simulation holds the reopened instance";
    EXPECT_EQ(sim->floorIds, DungeonInstanceService::current()->floorIds);
    const int64_t left = b.closesIn();
    EXPECT_GT(left, 0);
    EXPECT_LE(left, quit.countdown) << "the countdown goes on from where it was";
    // The floor's monsters come back once: drawn, and not twice over.
    const auto [total, unshown] = b.worldMonstersAndUnshown();
    EXPECT_EQ(unshown, 0u);
    EXPECT_EQ(b.livingMonstersOnViewedFloor(), total);
    EXPECT_GT(total, 0u);
    EXPECT_LE(total, quit.floorMonsters) << "no monster of the floor is doubled by the restart";
  }
  EXPECT_EQ(b.hero().displayName, "Aragorn");
  EXPECT_EQ(b.solo().floorId(), quit.floor);
  EXPECT_EQ(b.tile(), quit.tile);
  EXPECT_EQ(b.hero().hitPoints, quit.hp);
  EXPECT_EQ(b.hero().experience, quit.experience);
  EXPECT_EQ(b.hero().gold, quit.gold);
  EXPECT_EQ(b.bagItems(), quit.bag);
  // The HUD reads the restored hero: its arrows chip and its level.
  b.settle(22);
  const auto n = b.arrows();
  EXPECT_GT(n.hero, 0);
  EXPECT_EQ(n.chip, n.hero);
  EXPECT_TRUE(b.shown("ammo-chip")) << "the arrows chip after a restart";
  EXPECT_EQ(playerProgress().level(), b.hero().level);
}

}  // namespace

// The road from the welcome page to a second start. With `farRoad` it also
// fights at the meadow, crosses the city and goes down to the first
// dungeon's second floor before it leaves.
void playRoad(bool farRoad) {
  // The same dungeon floors every run (a debug build's seam): the road's
  // walks and fights are planned over them.
  ::setenv("VORTHUNE_SIM_SEED", "7", 1);
  struct UnsetSeed {
    ~UnsetSeed() { ::unsetenv("VORTHUNE_SIM_SEED"); }
  } unsetSeed;
  RoadDisk disk;
  QuitState quit;
  {
    RoadProcess a(disk);
    if (!a.bundle) GTEST_SKIP() << "no drawn bundle";
    a.shotPrefix = farRoad ? "far_" : "";
    ingametest::RecordedSounds sounds;
    ASSERT_NO_FATAL_FAILURE(enterNewCharacter(a, disk));
    ASSERT_NO_FATAL_FAILURE(walkAndOpenTheBag(a, sounds));
    if (farRoad) {
      int64_t cellars = 0;
      ASSERT_NO_FATAL_FAILURE(fightAtTheMeadow(a));
      ASSERT_NO_FATAL_FAILURE(crossTheCityToTheCellars(a, cellars));
      ASSERT_NO_FATAL_FAILURE(downTheRatWarrens(a, cellars, quit));
    }
    ASSERT_NO_FATAL_FAILURE(leaveBySettings(a, quit));
  }
  ASSERT_NO_FATAL_FAILURE(startAgainWhereItLeft(disk, farRoad, quit));
  EXPECT_EQ(disk.prefsText().find("Aragorn"), std::string::npos) << "the character is sealed";
}

}  // namespace solo_play_road_test

TEST(SoloPlayRoad, ANewCharacterWalksOpensItsBagLeavesAndIsFoundWhereItStoodAfterARestart) {
  solo_play_road_test::playRoad(false);
}

// The far road: a new hunter fights at the meadow's edge (the middle of the
// pack, rats and a grey wolf, is too strong at level 1), takes the pile,
// crosses the city to the cellars, opens the Rat Warrens and goes one floor
// down before it leaves; the second start reopens the same instance there.
TEST(SoloPlayRoad, TheFarRoadFightsCrossesTheCityAndComesBackOnTheDungeonsSecondFloor) {
  solo_play_road_test::playRoad(true);
}

// The window's close button in play: the close waits for a save of the
// hero where it stands, and that save is on disk before the process ends
// (read back here by stores of its own, as the next start would).
TEST(SoloPlayRoad, AWindowClosedDuringPlaySavesTheHeroWhereItStandsFirst) {
  RoadDisk disk;
  TileXY closedAt{};
  {
    RoadProcess a(disk);
    if (!a.bundle) GTEST_SKIP() << "no drawn bundle";
    a.shotPrefix = "close_";
    solo_play_road_test::enterAsNewHunter(a);
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    const TileXY start = a.tile();
    a.hold(solo_play_road_test::kKeyD, 12);
    closedAt = a.tile();
    ASSERT_NE(closedAt, start);
    auto listed = a.await(a.repo->listSaves());
    ASSERT_EQ(listed.size(), 1u);
    ASSERT_NE(listed[0].world.gridX, closedAt.x) << "nothing saved the walk before the close";

    auto closing = engine::WindowCloseHooks::run();
    ASSERT_TRUE(a.until([&] { return closing.isReady(); }, 60)) << "the close waited past its bound";
    EXPECT_FALSE(closing.hasError());
    a.shot("closed");

    engine::Preferences onDisk(disk.folder / "prefs.json");
    HotbarLocalStore hotbars(onDisk);
    SaveRepository repo(onDisk, disk.keyring, hotbars);
    auto saved = a.await(repo.listSaves());
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].world.gridX, closedAt.x);
    EXPECT_EQ(saved[0].world.gridY, closedAt.y);
  }
  RoadProcess b(disk);
  b.shotPrefix = "close_";
  auto saves = b.await(b.repo->listSaves());
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(saves[0].world.gridX, closedAt.x);
  EXPECT_EQ(saves[0].world.gridY, closedAt.y);
}

// The one door: on the road every intent the world's simulation takes is
// the very intent its client runtime was handed, in the same order, whether
// the hero walks, shoots, casts, changes its gear, asks the stash or travels.
TEST(SoloPlayRoad, EveryIntentTheWorldTakesPassedTheClientRuntime) {
  ::setenv("VORTHUNE_SIM_SEED", "7", 1);
  struct UnsetSeed {
    ~UnsetSeed() { ::unsetenv("VORTHUNE_SIM_SEED"); }
  } unsetSeed;
  RoadDisk disk;
  RoadProcess a(disk);
  if (!a.bundle) GTEST_SKIP() << "no drawn bundle";
  a.shotPrefix = "door_";
  solo_play_road_test::enterAsNewHunter(a);
  ASSERT_FALSE(testing::Test::HasFatalFailure());
  ASSERT_TRUE(a.solo().runtime());
  // What the world's runtime handed on, and what the bridge took.
  solo_play_road_test::RoadIntents world(a.solo());
  struct BridgeIntents final : IntentWatch {
    explicit BridgeIntents(GameWorldSimBridge& b) : bridge(b) { bridge.intentWatch = this; }
    ~BridgeIntents() { bridge.intentWatch = nullptr; }
    void intentTaken(const SimIntentPtr& i) override { taken.push_back(i); }
    GameWorldSimBridge& bridge;
    std::vector<SimIntentPtr> taken;
  } bridge(*a.solo().bridge());
  const std::vector<SimIntentPtr>& seen = world.taken;
  const std::vector<SimIntentPtr>& taken = bridge.taken;
  auto tookA = [&](SimIntentKind kind) {
    return std::any_of(taken.begin(), taken.end(), [kind](const SimIntentPtr& i) { return i->kind() == kind; });
  };

  // Keys walk, and the first bar slot casts its heal (a hero at full health
  // casts none, so it is hurt first).
  a.hold(solo_play_road_test::kKeyD, 6);
  a.hero().hitPoints = a.hero().maxHitPoints / 2;
  a.press('1');
  a.settle(2);
  // The bag: the bow comes off into the bag and goes back on.
  auto& gear = equipmentStateManager();
  ASSERT_TRUE(gear.unequipEquipmentItem(Character::kWeaponSlot));
  a.settle(2);
  for (size_t i = 0; i < a.hero().inventory.items.size(); ++i) {
    const auto& item = a.hero().inventory.items[i];
    if (item && item->classId == Character::kStarterBowClass) {
      gear.equipInventoryItem(int64_t(i));
      break;
    }
  }
  a.settle(2);
  // The stash, asked where the hero stands (the world refuses: no stash there).
  stashStateManager().openAt(a.solo().floorId(), a.tile().x, a.tile().y);
  a.settle(2);
  stashStateManager().close();
  // A fight at the meadow's edge: Space targets, the bow shoots.
  auto inReach = [&] {
    Monster* m = a.nearestMonster();
    return m && a.tilesTo(*m) <= 5;
  };
  ASSERT_TRUE(a.walkTo({120, 90}, 2, 1600, inReach)) << "at " << a.tile().x << "," << a.tile().y;
  ASSERT_TRUE(a.until([&] { return !a.livingMonsters().empty(); }, 200)) << "monsters at the meadow";
  a.press(engine::ui::keys::space.keyval);
  a.until([&] { return tookA(SimIntentKind::attackEntity); }, 200);
  // Travel to the city.
  a.await(a.myWorld().travel().changeFloor(100, 100, 127));
  a.until([&] { return !a.myWorld().floorChangeInFlight(); }, 400);
  a.settle(4);

  for (SimIntentKind kind : {SimIntentKind::moveStart, SimIntentKind::castSpell, SimIntentKind::unequipItem,
                             SimIntentKind::equipItem, SimIntentKind::openStash, SimIntentKind::attackEntity,
                             SimIntentKind::travel})
    EXPECT_TRUE(tookA(kind)) << "the road sent no " << simIntentWireType(kind);
  ASSERT_EQ(taken.size(), seen.size()) << "intents reached the world around the runtime";
  for (size_t i = 0; i < taken.size(); ++i)
    EXPECT_EQ(taken[i].get(), seen[i].get()) << "intent " << i << " (" << simIntentWireType(taken[i]->kind()) << ")";
}
