// A solo character across restarts: each "process" is a new preferences
// object, repository, save session and world over the same preferences file
// and the same in-memory keyring, on the real bundle. Play, leave, start
// again, and the hero stands where it stood with what it carried.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "assets/bundle_asset_source.h"
#include "client/map/map_render_scene.h"
#include "components/game/creatures/creature_manager.h"
#include "components/game/creatures/monster.h"
#include "components/game/items/item_factory.h"
#include "components/game/player/character_save_port.h"
#include "components/game/items/ground_loot_projection.h"
#include "components/game/sim/game_world_sim_bridge.h"
#include "components/game/items/container_transfer_state.h"
#include "components/game/world/dungeon_instance.h"
#include "components/game/world/instance_entry.h"
#include "components/ui/action_bar/action_bar_state.h"
#include "components/ui/controls/controls_wiring.h"
#include "components/ui/ingame/game_controls_mount.h"
#include "platform/runtime/frame_pacing.h"
#include "sim/npcs/npc_catalog.h"
#include "sim/progression/character_progress.h"
#include "sim/protocol/intent_combat.h"
#include "sim/protocol/intent_items.h"
#include "sim/world/headless_dungeon_state.h"
#include "components/game/world/my_game.h"
#include "components/game/world/offscreen_threats.h"
#include "components/game/world/solo_play_page.h"
#include "components/ui/game_ui_settings.h"
#include "imports/asset_source.h"
#include "components/catalogs/dungeon_floors.h"
#include "platform/embed/plugins/secure_storage.h"
#include "platform/gfx/canvas.h"
#include "platform/runtime/asset_bundle.h"
#include "platform/store/preferences.h"
#include "save/local_stores.h"
#include "save/save_repository.h"
#include "save/save_session.h"
#include "sim/client_runtime.h"
#include "components/ui/quest/quest_board_panel.h"
#include "components/ui/shell_services.h"
#include "sim/story_activities.h"

using namespace vorthune;
namespace fs = std::filesystem;

namespace solo_save_road_test {

int folders = 0;

// What outlives a process: the preferences file's folder and the keyring.
struct Disk {
  Disk() {
    folder = fs::path(VORTHUNE_BUILD_DIR) / "test-scratch" /
             ("solo-save-road-" + std::to_string(::getpid()) + "-" + std::to_string(++folders));
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  ~Disk() { fs::remove_all(folder); }
  fs::path prefsFile() const { return folder / "prefs.json"; }
  std::string prefsText() const {
    std::ifstream in(prefsFile());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path folder;
  engine::MemorySecureStorage keyring;
};

// One run of the program, from the stores to the world.
struct Process {
  explicit Process(Disk& d) : disk(d) {
    auto root = map_scene::bundleRoot();
    if (!root) return;
    bundle = true;
    map_scene::loadBundle(ex, *root);
    previousAssets = CatalogAssets::install(std::make_shared<BundleAssetSource>(engine::AssetBundle::root()));
    DungeonFloors::reset();
    prefs = std::make_unique<engine::Preferences>(disk.prefsFile());
    hotbars = std::make_unique<HotbarLocalStore>(*prefs);
    repo = std::make_unique<SaveRepository>(*prefs, disk.keyring, *hotbars);
    session = std::make_unique<SaveSession>(*repo, *hotbars, marker);
    session->setActionBar(&actionBarSavePort());  // as the device's entry wires it
    auto* p = prefs.get();
    settings = std::make_unique<GameUiSettings>([p] { return engine::Future<engine::Preferences*>::value(p); });
    ex.runUntilIdle();
  }
  ~Process() {
    if (!bundle) return;
    game.reset();
    session->clear();
    ex.runUntilIdle();
    offscreenThreats().clear();
    DungeonFloors::reset();
    CatalogAssets::install(previousAssets);
  }

  template <class T>
  T await(engine::Future<T> f) {
    for (int i = 0; i < 2000 && !f.isReady(); ++i) {
      ex.runUntilIdle();
      if (!f.isReady()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return f.get();
  }

  // A task of play (a floor change behind its veil) runs on the game's
  // clock: frames pass until it is done.
  template <class T>
  T played(engine::Future<T> f) {
    for (int i = 0; i < 600 && !f.isReady(); ++i) frames(1);
    return f.get();
  }

  // The entry's start of solo play, then the world made from the save.
  void play(std::shared_ptr<CharacterSave> save) {
    await(session->start(save));
    SoloWorldOptions o;
    o.worldHour = [] { return 12.0; };
    o.saveSession = session.get();
    o.logLine = [this](const std::string& line) { log.push_back(line); };
    game = std::make_unique<SoloGameSession>(*settings, std::move(o));
    game->game->attach({1280, 720});
    for (int i = 0; i < 6000 && !solo().bootstrapped() && !game->world->loadError(); ++i) {
      frames(1);
      if (!solo().bootstrapped()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    frames(2);
    for (const auto& line : log) std::cerr << "world: " << line << "\n";
  }
  // The guarded leave's save, then the screen closes.
  void leave() {
    await(session->persist());
    game.reset();
    ex.runUntilIdle();
  }

  SoloWorld& solo() { return *game->solo; }
  Character& hero() { return *solo().hero(); }
  TileXY tile() { return {hero().gridPosition.x(), hero().gridPosition.y()}; }
  void frames(int n, double dt = 1.0 / 60) {
    for (int i = 0; i < n; ++i) {
      game->game->tick(dt);
      ex.advance(engine::Duration(int64_t(dt * 1e6)));
      ex.runUntilIdle();
    }
  }
  void key(char c, bool down) {
    engine::e2d::KeyboardEvent e;
    e.type = down ? engine::e2d::KeyEventType::down : engine::e2d::KeyEventType::up;
    e.key = engine::ui::LogicalKey::character(c);
    game->game->handleKey(e);
  }
  void walk(char direction, int frameCount) {
    key(direction, true);
    frames(frameCount);
    key(direction, false);
    frames(40);
  }
  void walkEast(int frameCount) { walk('d', frameCount); }
  void shot(const std::string& name) {
    auto image = engine::gfx::Image::create(1280, 720);
    {
      engine::gfx::Canvas canvas(image);
      canvas.drawColor(engine::gfx::Color(0xFF000000));
      game->game->renderTree(canvas);
    }
    fs::create_directories(std::string(VORTHUNE_BUILD_DIR) + "/screenshots");
    image.writePng(std::string(VORTHUNE_BUILD_DIR) + "/screenshots/" + name + ".png");
  }
  int64_t bagCount(int64_t classId) {
    int64_t n = 0;
    for (const auto& i : hero().inventory.items)
      if (i && i->classId == classId) n += i->count();
    return n;
  }

  Disk& disk;
  bool bundle = false;
  engine::VirtualExecutor ex;
  std::shared_ptr<AssetSource> previousAssets;
  std::unique_ptr<engine::Preferences> prefs;
  std::unique_ptr<HotbarLocalStore> hotbars;
  std::unique_ptr<SaveRepository> repo;
  ServerPlaySession marker;
  std::unique_ptr<SaveSession> session;
  std::unique_ptr<GameUiSettings> settings;
  std::unique_ptr<SoloGameSession> game;
  std::vector<std::string> log;
};

constexpr int64_t kPotionClass = 288;

// Makes "Aragorn" the way the create flow does and returns it.
std::shared_ptr<CharacterSave> createAragorn(Process& p) {
  return std::make_shared<CharacterSave>(p.await(p.repo->createSave("aragorn", {})));
}

}  // namespace solo_save_road_test

using solo_save_road_test::Disk;
namespace solo_save_road_test {
// The controls' key reader with nothing held.
const engine::e2d::KeySet& noKeysHeld() {
  static const engine::e2d::KeySet none;
  return none;
}
}  // namespace solo_save_road_test
using solo_save_road_test::noKeysHeld;
using solo_save_road_test::Process;

TEST(SoloSaveRoad, ARestartFindsTheHeroOnItsTileWithItsLootAndVitals) {
  Disk disk;
  TileXY left{};
  int64_t gold = 0, hp = 0;
  {
    Process a(disk);
    if (!a.bundle) GTEST_SKIP() << "no drawn bundle";
    a.play(solo_save_road_test::createAragorn(a));
    ASSERT_TRUE(a.solo().bootstrapped());
    EXPECT_EQ(a.hero().displayName, "Aragorn");
    EXPECT_EQ(a.solo().floorId(), 101);
    EXPECT_EQ(a.tile(), (TileXY{101, 107}));
    ASSERT_TRUE(a.hero().equipment.at(Character::kWeaponSlot));
    EXPECT_EQ(a.hero().equipment.at(Character::kWeaponSlot)->classId, Character::kStarterBowClass);
    ASSERT_TRUE(a.hero().equipment.at(Equipment::kAmmoSlot));

    a.walkEast(50);
    left = a.tile();
    ASSERT_GT(left.x, 102) << "the hero walked";
    // Loot as the simulation's grant leaves it in the hero's bag, a hit
    // taken, and some arrows shot.
    ASSERT_TRUE(a.hero().addItem(ItemFactory::create(solo_save_road_test::kPotionClass, false, {.count = 5})));
    a.hero().addGold(37);
    gold = a.hero().gold;
    a.hero().hitPoints = std::max<int64_t>(1, a.hero().maxHitPoints - 23);
    hp = a.hero().hitPoints;
    a.hero().equipment.at(Equipment::kAmmoSlot)->setCount(150);
    a.shot("save_road_before_quit");
    a.leave();
  }
  {
    Process b(disk);
    auto saves = b.await(b.repo->listSaves());
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].name, "Aragorn");
    b.play(std::make_shared<CharacterSave>(saves[0]));
    ASSERT_TRUE(b.solo().bootstrapped());
    b.shot("save_road_after_restart");
    EXPECT_EQ(b.hero().displayName, "Aragorn");
    EXPECT_EQ(b.solo().floorId(), 101);
    EXPECT_EQ(b.tile(), left);
    EXPECT_EQ(b.hero().position, (Vector2{double(left.x) * 16, double(left.y) * 16}));
    EXPECT_EQ(b.bagCount(solo_save_road_test::kPotionClass), 5);
    EXPECT_EQ(b.hero().gold, gold);
    EXPECT_EQ(b.hero().hitPoints, hp);
    ASSERT_TRUE(b.hero().equipment.at(Character::kWeaponSlot));
    EXPECT_EQ(b.hero().equipment.at(Character::kWeaponSlot)->classId, Character::kStarterBowClass);
    ASSERT_TRUE(b.hero().equipment.at(Equipment::kAmmoSlot));
    EXPECT_EQ(b.hero().equipment.at(Equipment::kAmmoSlot)->count(), 150) << "a saved hero gets no second kit";
    // The simulation's actor took the restored hero in.
    b.frames(3);
    auto actor = b.solo().bridge()->world().localActor();
    ASSERT_TRUE(actor);
    EXPECT_EQ(actor->gold, gold);
    EXPECT_NEAR(actor->worldX, double(left.x) * 16, 16.0);
    // It walks on from there.
    b.walkEast(20);
    EXPECT_GT(b.tile().x, left.x);
  }
  // The character is sealed: its name is nowhere in the preferences file.
  EXPECT_EQ(disk.prefsText().find("Aragorn"), std::string::npos);
}

TEST(SoloSaveRoad, AKilledGameComesBackAtItsLastAutosave) {
  Disk disk;
  TileXY autosaved{};
  {
    Process a(disk);
    if (!a.bundle) GTEST_SKIP() << "no drawn bundle";
    a.play(solo_save_road_test::createAragorn(a));
    ASSERT_TRUE(a.solo().bootstrapped());
    a.walkEast(40);
    autosaved = a.tile();
    // Twenty seconds of play write the hero without any leave.
    const int64_t before = a.solo().saves();
    a.frames(int(MyWorld::kAutosavePeriod * 4) + 4, 0.25);
    ASSERT_GT(a.solo().saves(), before);
    // The autosave's write lands on disk with nobody waiting for it.
    bool written = false;
    for (int i = 0; i < 400 && !written; ++i) {
      auto listed = a.await(a.repo->listSaves());
      written = listed.size() == 1 && listed[0].world.gridX == autosaved.x;
      if (!written) {
        a.frames(1, 0.01);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    ASSERT_TRUE(written);
    EXPECT_FALSE(a.solo().lastSaveError());
    // The process dies here: no leave, no save of what follows.
    a.hero().addGold(1000);
  }
  Process b(disk);
  auto saves = b.await(b.repo->listSaves());
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(saves[0].world.gridX, autosaved.x);
  EXPECT_EQ(saves[0].world.gridY, autosaved.y);
  b.play(std::make_shared<CharacterSave>(saves[0]));
  EXPECT_EQ(b.tile(), autosaved);
  EXPECT_EQ(b.hero().gold, 0);
}

TEST(SoloSaveRoad, WildMonstersComeBackWithTheirHitPointsAndTheFloorIsOnlyToppedUp) {
  Disk disk;
  int64_t creature = 0, hp = 0;
  double x = 0, y = 0;
  {
    Process a(disk);
    if (!a.bundle) GTEST_SKIP() << "no drawn bundle";
    a.play(solo_save_road_test::createAragorn(a));
    a.frames(30);
    Monster* wounded = nullptr;
    for (const auto& c : a.solo().creatureManager()->members())
      if (c->kind() == CreatureKind::monster && !static_cast<Monster&>(*c).spawnNodeKey && c->maxHitPoints > 2) {
        wounded = static_cast<Monster*>(c.get());
        break;
      }
    if (!wounded) GTEST_SKIP() << "no wild monster near the start";
    // Wounded on the screen and in the world alike.
    wounded->hitPoints = 2;
    ASSERT_TRUE(wounded->netEntityId);
    HeadlessMonsterSnapshot* inWorld = a.solo().bridge()->world().state().monster(*wounded->netEntityId);
    ASSERT_TRUE(inWorld);
    inWorld->hp = 2;
    creature = wounded->creatureId;
    hp = wounded->hitPoints;
    x = wounded->position.x;
    y = wounded->position.y;
    const SavedMonsterWorld captured = a.solo().captureMonsterWorld();
    EXPECT_EQ(captured.spawnContentVersion, SavedMonsterWorld::kSpawnContentVersion);
    EXPECT_NE(std::find(captured.floorsCaptured.begin(), captured.floorsCaptured.end(), 101),
              captured.floorsCaptured.end());
    a.leave();
  }
  Process b(disk);
  auto saves = b.await(b.repo->listSaves());
  ASSERT_EQ(saves.size(), 1u);
  ASSERT_TRUE(saves[0].world.monsterWorld);
  b.play(std::make_shared<CharacterSave>(saves[0]));
  EXPECT_TRUE(b.solo().restoredMonsterFloors().contains(101));
  bool found = false;
  for (const auto& c : b.solo().creatureManager()->members())
    if (c->kind() == CreatureKind::monster && c->creatureId == creature && c->hitPoints == hp &&
        std::abs(c->position.x - x) < 48 && std::abs(c->position.y - y) < 48)
      found = true;
  EXPECT_TRUE(found) << "the wounded monster is back, still wounded";
}

// A monster of a spawn node (the Heights' Training Doll) comes back through
// its node as wounded as it was, on the screen and in the world, which
// fights it from there.
TEST(SoloSaveRoad, ASpawnNodesWoundedMonsterComesBackWounded) {
  constexpr int64_t kTrainingDoll = 1267;
  Disk disk;
  std::string key;
  int64_t hp = 0;
  {
    Process a(disk);
    if (!a.bundle) GTEST_SKIP() << "no drawn bundle";
    a.play(solo_save_road_test::createAragorn(a));
    a.frames(30);
    Monster* wounded = nullptr;
    for (const auto& c : a.solo().creatureManager()->members())
      if (c->kind() == CreatureKind::monster && static_cast<Monster&>(*c).spawnNodeKey && !c->dead() &&
          c->creatureId == kTrainingDoll) {
        wounded = static_cast<Monster*>(c.get());
        break;
      }
    if (!wounded) GTEST_SKIP() << "no Training Doll beside the start";
    a.solo().placeCharacterAt(wounded->gridPosition.x() + 2, wounded->gridPosition.y());
    a.frames(5);
    key = *wounded->spawnNodeKey;
    // A hit of the hero's, as the world deals it: the world's record is
    // what the save takes.
    ASSERT_TRUE(wounded->netEntityId);
    a.solo().runtime()->submitIntent(makeIntent(AttackEntityIntent{.actorId = "local", .entityId = *wounded->netEntityId}));
    const auto landed = [&] {
      const HeadlessMonsterSnapshot* m = a.solo().bridge()->world().state().monster(*wounded->netEntityId);
      return m && m->hp < m->maxHp ? m : nullptr;
    };
    for (int i = 0; i < 600 && !landed(); ++i) a.frames(1);
    ASSERT_TRUE(landed()) << "the hero's attack never landed";
    hp = landed()->hp;
    a.leave();
  }
  Process b(disk);
  auto saves = b.await(b.repo->listSaves());
  ASSERT_EQ(saves.size(), 1u);
  b.play(std::make_shared<CharacterSave>(saves[0]));
  b.frames(10);
  const Monster* back = nullptr;
  for (const auto& c : b.solo().creatureManager()->members())
    if (c->kind() == CreatureKind::monster && static_cast<Monster&>(*c).spawnNodeKey == key && !c->dead())
      back = static_cast<const Monster*>(c.get());
  ASSERT_TRUE(back) << "the node placed its monster again";
  EXPECT_EQ(back->hitPoints, hp) << "still wounded";
  ASSERT_TRUE(back->netEntityId);
  const HeadlessMonsterSnapshot* inWorld = b.solo().bridge()->world().state().monsters.find(*back->netEntityId);
  ASSERT_TRUE(inWorld);
  EXPECT_EQ(inWorld->hp, hp) << "the world fights it as wounded as it shows";
}

TEST(SoloSaveRoad, AFailedSaveKeepsTheLastGoodOneAndIsReported) {
  Disk disk;
  TileXY saved{};
  {
    Process a(disk);
    if (!a.bundle) GTEST_SKIP() << "no drawn bundle";
    a.play(solo_save_road_test::createAragorn(a));
    saved = a.tile();
    a.await(a.session->persist());
    a.walkEast(40);
    ASSERT_NE(a.tile(), saved);
    // The file cannot be replaced (a folder stands in its place): the
    // atomic replace fails before anything is renamed.
    const fs::path good = disk.folder / "prefs.good";
    fs::rename(disk.prefsFile(), good);
    fs::create_directory(disk.prefsFile());
    a.solo().persistSave();
    for (int i = 0; i < 400 && !a.solo().lastSaveError(); ++i) {
      a.frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(a.solo().lastSaveError());
    fs::remove(disk.prefsFile());
    fs::rename(good, disk.prefsFile());
  }
  Process b(disk);
  auto listing = b.await(b.repo->listSavesReport());
  ASSERT_EQ(listing.saves.size(), 1u);
  EXPECT_TRUE(listing.unreadable.empty());
  EXPECT_EQ(listing.saves[0].world.gridX, saved.x);
}

TEST(SoloSaveRoad, ABrokenRecordIsListedAsUnreadableAndStaysOnDisk) {
  Disk disk;
  std::string id;
  {
    Process a(disk);
    if (!a.bundle) GTEST_SKIP() << "no drawn bundle";
    auto save = solo_save_road_test::createAragorn(a);
    id = save->id;
    // Half a record, as a torn write would leave it.
    const std::string record = *a.prefs->getString(SaveRepository::_saveKey(id));
    a.await(a.prefs->setString(SaveRepository::_saveKey(id), record.substr(0, record.size() / 2)));
  }
  Process b(disk);
  auto listing = b.await(b.repo->listSavesReport());
  EXPECT_TRUE(listing.saves.empty());
  ASSERT_EQ(listing.unreadable.size(), 1u);
  EXPECT_EQ(listing.unreadable[0].id, id);
  EXPECT_FALSE(listing.unreadable[0].reason.empty());
  EXPECT_TRUE(b.prefs->containsKey(SaveRepository::_saveKey(id))) << "nothing stored is dropped";
}

namespace solo_save_road_test {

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

}  // namespace solo_save_road_test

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
  constexpr int64_t kRatKing = 1010;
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
  const TileXY at{int64_t(king->worldX) / 16, int64_t(king->worldY) / 16};
  for (TileXY n : {TileXY{at.x - 1, at.y}, TileXY{at.x + 1, at.y}, TileXY{at.x, at.y - 1}, TileXY{at.x, at.y + 1}})
    if (a.solo().worldManager()->getObstaclesLayer()->isWalkable(n.x, n.y)) {
      a.solo().placeCharacterAt(n.x, n.y);
      break;
    }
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
  EXPECT_FALSE(DungeonFloors::isRegisteredFloor(deepest));
  // The class now waits out its reopen time at the stair.
  EXPECT_GT(DungeonInstanceService::cooldownRemainingFor("rat_warrens"), 290);
  a.solo().placeCharacterAt(solo_save_road_test::kWarrensStair.x, solo_save_road_test::kWarrensStair.y);
  a.frames(2);
  a.played(a.solo().fixtures()->tryStairsAt(solo_save_road_test::kWarrensStair.x, solo_save_road_test::kWarrensStair.y));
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
  const auto pick = [&](const ZezavuStoryActivity& hunt) {
    questOverlayStateManager().open("zezavu");
    a.frames(2);
    QuestBoardSession(questOverlayStateManager(), [] { questOverlayStateManager().closeBoard(); }).openActivity(hunt);
    a.frames(10);
  };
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

// The cellar's chest gives its axe once, through the simulation, and what
// was taken stays taken after a restart.
TEST(SoloSaveRoad, TheCellarChestHandsItsAxeOverOnceThroughTheSimulation) {
  constexpr int64_t kTestAxe = 342;
  const GridPosition chestTile = GridPosition::fromXY(108, 97);
  Disk disk;
  std::string saveId;
  {
  Process a(disk);
  if (!a.bundle) GTEST_SKIP() << "no drawn bundle";
  a.play(solo_save_road_test::createAragorn(a));
  auto controls = std::make_unique<GameControlsMount>(a.solo(), noKeysHeld);
  a.played(a.game->world->travel().changeFloor(solo_save_road_test::kCellarFloor, 107, 97));
  a.frames(5);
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
  a.solo().runtime()->submitIntent(makeIntent(
      PickupLootIntent{.actorId = "local", .tileX = 108, .tileY = 97, .lootKey = "chest_-1_108_97_0"}));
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
  auto controlsB = std::make_unique<GameControlsMount>(b.solo(), noKeysHeld);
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
  b.solo().runtime()->submitIntent(makeIntent(
      PickupLootIntent{.actorId = "local", .tileX = 108, .tileY = 97, .lootKey = "chest_-1_108_97_0"}));
  b.frames(3);
  EXPECT_EQ(b.bagCount(kTestAxe), 1);
  containerTransferStateManager().close();
  controlsB.reset();
}

// The bar a save holds is the bar the controls show: an empty bar at the
// start of play takes the save's slots, and only a save without any gets
// the default spells.
TEST(SoloSaveRoad, TheControlsShowTheSavesActionBar) {
  Disk disk;
  Process a(disk);
  if (!a.bundle) GTEST_SKIP() << "no drawn bundle";
  auto save = solo_save_road_test::createAragorn(a);
  save->world.hotbarItemIds = std::vector<std::optional<int64_t>>(10);
  save->world.hotbarItemIds[0] = 9007;
  save->world.hotbarItemIds[3] = 9051;
  a.play(save);
  ASSERT_TRUE(a.solo().bootstrapped());
  actionBarState().clearForCharacterSession();  // as the last session's end left it
  auto controls = std::make_unique<GameControlsMount>(a.solo(), noKeysHeld);
  EXPECT_EQ(actionBarState().slots[0], std::optional<int64_t>(9007));
  EXPECT_EQ(actionBarState().slots[3], std::optional<int64_t>(9051));
  EXPECT_FALSE(actionBarState().slots[1].has_value()) << "no default spell fills the saved bar's gaps";
  controls.reset();
}

// The player's edits to the bar (a spell dragged onto a slot, a slot
// cleared, a potion bound) come back after a restart: through the leave's
// save, and through the store each edit writes when the game is killed
// before any save.
TEST(SoloSaveRoad, ActionBarEditsSurviveARestart) {
  struct Case {
    const char* name;
    bool leave;
  };
  for (const Case c : {Case{"left through the guarded leave", true}, Case{"killed before any save", false}}) {
    SCOPED_TRACE(c.name);
    Disk disk;
    {
      Process a(disk);
      if (!a.bundle) GTEST_SKIP() << "no drawn bundle";
      a.play(solo_save_road_test::createAragorn(a));
      ASSERT_TRUE(a.solo().bootstrapped());
      auto controls = std::make_unique<GameControlsMount>(a.solo(), noKeysHeld);
      ActionBarState& bar = actionBarState();
      ASSERT_EQ(bar.slots[0], std::optional<int64_t>(9001)) << "a new hero starts with the default bar";
      a.await(a.session->persist());  // the first save holds the default bar
      ASSERT_TRUE(a.hero().addItem(ItemFactory::create(solo_save_road_test::kPotionClass, false, {.count = 3})));
      bar.bindItem(9007, 4);
      bar.clearSlot(0);
      bar.bindPotionItem(solo_save_road_test::kPotionClass, PotionCarryKind::health);
      a.frames(4);  // the simulation's cleaned echo comes back
      EXPECT_EQ(bar.slots[4], std::optional<int64_t>(9007));
      EXPECT_FALSE(bar.slots[0]);
      controls.reset();
      if (c.leave) {
        a.leave();
        auto saved = a.await(a.repo->listSaves());
        ASSERT_EQ(saved.size(), 1u);
        ASSERT_GE(saved[0].world.hotbarItemIds.size(), 5u);
        EXPECT_EQ(saved[0].world.hotbarItemIds[4], std::optional<int64_t>(9007)) << "the record holds the live bar";
        EXPECT_EQ(saved[0].world.hotbarHealthPotionItemId, std::optional<int64_t>(solo_save_road_test::kPotionClass));
      }
    }
    EXPECT_TRUE(std::all_of(actionBarState().slots.begin(), actionBarState().slots.end(),
                            [](const auto& s) { return !s; }))
        << "the session's end empties the bar";
    Process b(disk);
    auto saves = b.await(b.repo->listSaves());
    ASSERT_EQ(saves.size(), 1u);
    b.play(std::make_shared<CharacterSave>(saves[0]));
    ASSERT_TRUE(b.solo().bootstrapped());
    auto controls = std::make_unique<GameControlsMount>(b.solo(), noKeysHeld);
    const ActionBarState& bar = actionBarState();
    EXPECT_EQ(bar.slots[4], std::optional<int64_t>(9007));
    EXPECT_FALSE(bar.slots[0]) << "the cleared slot stays clear; no default spell comes back";
    EXPECT_EQ(bar.healthPotionItemId, std::optional<int64_t>(solo_save_road_test::kPotionClass));
    controls.reset();
  }
}
