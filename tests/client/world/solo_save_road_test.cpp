// A solo character across restarts: each "process" is a new preferences
// object, repository, save session and world over the same preferences file
// and the same in-memory keyring, on the real bundle. Play, leave, start
// again, and the hero stands where it stood with what it carried.
#include <gtest/gtest.h>

#include <algorithm>

#include "components/game/creatures/spawner.h"
#include "components/game/creatures/wild_monster_spawner.h"
#include "sim/monsters/spawn_nodes.h"
#include "solo_run.h"
#include "solo_save_road_rig.h"

using namespace vorthune;
namespace fs = std::filesystem;
using solo_save_road_test::Disk;
using solo_save_road_test::Process;
using solo_world_test::noKeysHeld;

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
    ASSERT_TRUE(
        a.hero().inventory.addItem(ItemFactory::create(solo_save_road_test::kPotionClass, false, {.count = 5})));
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

// A node's monster comes back where it stood and as wounded as it was,
// held by a group of its node with the node's cooldown; a saved monster
// on another creature's node is dropped. Floors only the world populated
// are saved with the client's.
TEST(SoloSaveRoad, ANodesMonsterComesBackWhereItStoodAndOneOnAnotherCreaturesNodeIsDropped) {
  constexpr int64_t kTrainingDoll = 1267, kWorldsOwnFloor = 4242;
  Disk disk;
  std::string key;
  std::optional<std::string> otherNode;
  int64_t floor = 0;
  double cooldown = 0;
  Vector2 stood;
  {
    Process a(disk);
    if (!a.bundle) GTEST_SKIP() << "no drawn bundle";
    a.play(solo_save_road_test::createAragorn(a));
    a.frames(30);
    const Monster* doll = nullptr;
    for (const auto& c : a.solo().creatureManager()->members())
      if (c->kind() == CreatureKind::monster && static_cast<Monster&>(*c).spawnNodeKey && !c->dead() &&
          c->creatureId == kTrainingDoll)
        doll = static_cast<const Monster*>(c.get());
    if (!doll) GTEST_SKIP() << "no Training Doll beside the start";
    key = *doll->spawnNodeKey;
    floor = doll->simFloor();
    // The floor's nodes: the doll's cooldown, and a node of another creature.
    const std::vector<MapSpawnNode>& nodes = a.solo().spawner()->zones().spawnNodes;
    const auto index = spawn_node_rules::spawnNodeIndexFromKey(key);
    ASSERT_TRUE(index && *index < int64_t(nodes.size()));
    cooldown = double(nodes[size_t(*index)].cooldownSeconds);
    for (size_t i = 0; i < nodes.size() && !otherNode; ++i)
      if (nodes[i].creatureId != kTrainingDoll) otherNode = spawn_node_rules::spawnNodeKey(floor, int64_t(i));
    if (!otherNode) GTEST_SKIP() << "every node of the floor is a doll's";
    // A walkable tile beside its node, where it is said to have wandered.
    for (const Vector2 step : {Vector2{16, 0}, Vector2{-16, 0}, Vector2{0, 16}, Vector2{0, -16}})
      if (Spawner::tileWalkableForSpawn(a.solo().worldManager(), *a.solo().creatureManager(), doll->position + step,
                                        floor)) {
        stood = doll->position + step;
        break;
      }
    a.solo().bridge()->world().state().bootstrappedSpawnFloors.add(kWorldsOwnFloor);
    const SavedMonsterWorld captured = a.solo().captureMonsterWorld();
    EXPECT_TRUE(std::binary_search(captured.floorsCaptured.begin(), captured.floorsCaptured.end(), kWorldsOwnFloor));
    a.leave();
  }
  if (stood == Vector2{}) GTEST_SKIP() << "no open tile beside the doll";
  Process b(disk);
  auto saves = b.await(b.repo->listSaves());
  ASSERT_EQ(saves.size(), 1u);
  ASSERT_TRUE(saves[0].world.monsterWorld);
  SavedMonsterWorld& world = *saves[0].world.monsterWorld;
  auto saved = std::find_if(world.live.begin(), world.live.end(), [&](const auto& s) { return s.spawnNodeKey == key; });
  ASSERT_NE(saved, world.live.end());
  saved->worldX = int64_t(stood.x);
  saved->worldY = int64_t(stood.y);
  saved->hp = 3;
  SavedMonsterSnapshot stray = *saved;
  stray.spawnNodeKey = otherNode;
  world.live.push_back(stray);
  b.play(std::make_shared<CharacterSave>(saves[0]));
  EXPECT_TRUE(b.solo().restoredMonsterFloors().contains(kWorldsOwnFloor));
  const Monster* back = nullptr;
  for (const auto& c : b.solo().creatureManager()->members()) {
    const auto* m = c->kind() == CreatureKind::monster ? static_cast<const Monster*>(c.get()) : nullptr;
    if (m && m->spawnNodeKey == key && !m->dead()) back = m;
    if (m && m->spawnNodeKey == stray.spawnNodeKey) {
      EXPECT_NE(m->creatureId, kTrainingDoll) << "a doll on another creature's node came back";
    }
  }
  ASSERT_TRUE(back) << "the node's monster is back";
  EXPECT_EQ(back->hitPoints, 3);
  EXPECT_EQ(back->position, stood) << "where it stood, not on its node";
  const Spawner* group = nullptr;
  for (const auto& s : b.solo().spawner()->spawners())
    for (const SpawnEntity& e : s->live())
      if (e.creature.get() == back) group = s.get();
  ASSERT_TRUE(group) << "a group of its node brings it back after it dies";
  EXPECT_TRUE(group->node());
  EXPECT_EQ(group->live()[0].coolDown, cooldown);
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

// The controls show the save's own bar; a bar still in one of the old
// default layouts (the two potions the first heroes started with) shows
// today's default instead.
TEST(SoloSaveRoad, TheControlsShowTheSavesActionBar) {
  using Slots = std::vector<std::pair<size_t, int64_t>>;
  struct Case {
    const char* name;
    Slots saved, shown;
  };
  const Case cases[] = {{"the player's own bar", {{0, 9007}, {3, 9051}}, {{0, 9007}, {3, 9051}}},
                        {"an old default bar", {{0, 288}, {1, 289}}, {{0, 9001}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Disk disk;
    Process a(disk);
    if (!a.bundle) GTEST_SKIP() << "no drawn bundle";
    auto save = solo_save_road_test::createAragorn(a);
    save->world.hotbarItemIds = std::vector<std::optional<int64_t>>(10);
    for (const auto& [slot, id] : c.saved) save->world.hotbarItemIds[slot] = id;
    a.play(save);
    ASSERT_TRUE(a.solo().bootstrapped());
    actionBarState().clearForCharacterSession();  // as the last session's end left it
    auto controls = std::make_unique<GameControlsMount>(a.solo(), noKeysHeld());
    std::vector<std::optional<int64_t>> want(10);
    for (const auto& [slot, id] : c.shown) want[slot] = id;
    for (size_t i = 0; i < want.size(); ++i)
      EXPECT_EQ(actionBarState().slots[i], want[i]) << "slot " << i << ": no default spell fills the saved bar's gaps";
    controls.reset();
  }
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
      auto controls = std::make_unique<GameControlsMount>(a.solo(), noKeysHeld());
      ActionBarState& bar = actionBarState();
      ASSERT_EQ(bar.slots[0], std::optional<int64_t>(9001)) << "a new hero starts with the default bar";
      a.await(a.session->persist());  // the first save holds the default bar
      ASSERT_TRUE(
          a.hero().inventory.addItem(ItemFactory::create(solo_save_road_test::kPotionClass, false, {.count = 3})));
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
    auto controls = std::make_unique<GameControlsMount>(b.solo(), noKeysHeld());
    const ActionBarState& bar = actionBarState();
    EXPECT_EQ(bar.slots[4], std::optional<int64_t>(9007));
    EXPECT_FALSE(bar.slots[0]) << "the cleared slot stays clear; no default spell comes back";
    EXPECT_EQ(bar.healthPotionItemId, std::optional<int64_t>(solo_save_road_test::kPotionClass));
    controls.reset();
  }
}
