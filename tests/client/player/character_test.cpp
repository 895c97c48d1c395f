// The local hero as a submitter: construction, sheets, keys, taps, held
// walks and click routes whose steps go to the simulation and snap back
// when refused.
#include <gtest/gtest.h>

#include "client/player/hero_rig.h"
#include "client/replication/replication_fixture.h"
#include "components/game/creatures/remote_player_sim.h"
#include "components/game/animation/enemy_pull_slide.h"
#include "components/game/spells/remote_follow_fx.h"
#include "net/client/net_spell_fx.h"
#include "core/spell_ids.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/image.h"
#include "dungeon/tile_ids.h"
#include "components/catalogs/dungeon_floors.h"

using namespace vorthune;
using namespace vorthune::hero_test;

namespace {

// ---- construction --------------------------------------------------------------------------

TEST(CharacterBuild, StarterKitOnlyWithoutASave) {
  StarterCatalogue items;
  HeroRig fresh(10, 10, {}, 1, /*starterKit=*/true);
  ASSERT_TRUE(fresh.hero->equipment.at(Character::kWeaponSlot));
  EXPECT_EQ(fresh.hero->equipment.at(Character::kWeaponSlot)->classId, 435);
  ASSERT_TRUE(fresh.hero->equipment.at(Equipment::kAmmoSlot));
  EXPECT_EQ(fresh.hero->equipment.at(Equipment::kAmmoSlot)->classId, 436);
  EXPECT_EQ(fresh.hero->equipment.at(Equipment::kAmmoSlot)->count(), 200);
  EXPECT_EQ(fresh.hero->primaryWeapon(), CharacterCombat::PrimaryWeapon::ammo);
  EXPECT_EQ(fresh.hero->attackRange, 5) << "a bow with arrows shoots at its range";
  EXPECT_EQ(fresh.hero->totalDamage, 2 + 6 + 5);

  HeroRig saved(10, 10, {}, 1, /*starterKit=*/false);
  for (int64_t s = 0; s < Equipment::kSlotCount; ++s) EXPECT_FALSE(saved.hero->equipment.at(s)) << s;
  EXPECT_EQ(saved.hero->displayName, "Hero");
  EXPECT_EQ(saved.hero->walkSpeed, 32);
  EXPECT_EQ(saved.hero->moveQueueMaxLen, 2);
}

TEST(CharacterBuild, LevelGivesManaAndBaseDamage) {
  struct Case {
    int64_t level, mana, damage;
  } cases[] = {{0, 50, 5}, {1, 50, 5}, {4, 80, 5}, {5, 90, 6}, {12, 160, 7}};
  for (const auto& c : cases) {
    HeroRig r(10, 10, {}, c.level);
    EXPECT_EQ(r.hero->maxMana, c.mana) << c.level;
    EXPECT_EQ(r.hero->mana, c.mana) << c.level;
    EXPECT_EQ(r.hero->baseDamage, c.damage) << c.level;
    EXPECT_EQ(r.hero->level, c.level) << "the stored level is the given one";
  }
}

TEST(CharacterBuild, LatestLookLoadWinsAndAFailedLoadKeepsTheSheets) {
  HeroRig r;
  std::vector<engine::Completer<LayeredCharacterSheets::Ptr>> loads;
  r.hero->ports.loadSheets = [&](const CharacterPieceAppearance&, const std::optional<ArmorLayerSet>&) {
    loads.emplace_back();
    return loads.back().future();
  };
  auto sheetsA = std::make_shared<LayeredCharacterSheets>();
  auto sheetsB = std::make_shared<LayeredCharacterSheets>();
  CharacterPieceAppearance a, b;
  a.hairStyle = 1;
  b.hairStyle = 2;
  r.hero->setAppearance(a);
  r.hero->setAppearance(b);
  ASSERT_EQ(loads.size(), 2u);
  loads[1].complete(LayeredCharacterSheets::Ptr(sheetsB));
  r.f.ex.runUntilIdle();
  loads[0].complete(LayeredCharacterSheets::Ptr(sheetsA));  // the older load ends last
  r.f.ex.runUntilIdle();
  EXPECT_EQ(r.hero->layeredSheets().get(), sheetsB.get());
  EXPECT_EQ(r.hero->appearance.hairStyle, 2);

  r.hero->setAppearance(a);
  loads.back().complete(LayeredCharacterSheets::Ptr());  // nothing could be had
  r.f.ex.runUntilIdle();
  EXPECT_EQ(r.hero->layeredSheets().get(), sheetsB.get());
}

// ---- keys ----------------------------------------------------------------------------------

TEST(CharacterKeys, HeldKeysPickTheStep) {
  struct Case {
    std::vector<char> keys;
    std::optional<TileXY> direction;
  } cases[] = {
      {{'w', 'd'}, TileXY{1, -1}}, {{'a', 'd'}, std::nullopt}, {{'s'}, TileXY{0, 1}}, {{'a', 's'}, TileXY{-1, 1}}};
  for (const auto& c : cases) {
    HeroRig r;
    for (size_t i = 0; i + 1 < c.keys.size(); ++i) r.hold(key(c.keys[i]));
    r.press(key(c.keys.back()));
    EXPECT_EQ(r.hero->keyboardWalkDirection(), c.direction);
    if (!c.direction) {
      EXPECT_TRUE(r.hero->moveQueue.isEmpty());
    } else {
      ASSERT_TRUE(r.hero->moveQueue.isNotEmpty());
      EXPECT_EQ(r.hero->moveQueue.first(), GridPosition::fromXY(10 + c.direction->x, 10 + c.direction->y));
    }
  }
}

TEST(CharacterKeys, OppositeKeysTrimTheQueueToTheStepUnderWay) {
  HeroRig r;
  r.press(key('d'));
  r.frames(0.1);  // the first step is under way and one more is queued
  ASSERT_EQ(r.hero->moveQueue.length(), 2u);
  r.press(key('a'));
  EXPECT_FALSE(r.hero->keyboardWalkDirection());
  EXPECT_EQ(r.hero->moveQueue.length(), 1u);
  r.frames(1);
  EXPECT_EQ(r.tile(), GridPosition::fromXY(11, 10)) << "the step under way finishes, nothing follows";
}

TEST(CharacterKeys, AFocusedTextFieldGetsTheKeysFirst) {
  HeroRig r;
  r.press(key('d'));
  ASSERT_TRUE(r.hero->keyboardWalkDirection());
  r.chatFocused = true;
  EXPECT_FALSE(r.press(key('3'))) << "the key is left to the chat field";
  EXPECT_TRUE(r.hotbar.empty());
  EXPECT_FALSE(r.hero->keyboardWalkDirection());
  r.chatFocused = false;
  EXPECT_TRUE(r.press(key('3')));
  EXPECT_EQ(r.hotbar, (std::vector<int64_t>{2}));
  EXPECT_TRUE(r.press(key('0')));
  EXPECT_EQ(r.hotbar.back(), 9);
}

TEST(CharacterKeys, WalkingOffSwitchesAutoFollowOffButTappingTheTargetDoesNot) {
  HeroRig r;
  auto rat = creature_test::makeMonster(*r.f.creatures, r.f.world.get(), 14, 10);
  r.f.creatures->addCreature(rat);
  r.autoFollow = true;
  r.hero->setTarget(rat.get());
  r.hero->onTap(rat->position + engine::e2d::Vector2(4, 4));
  EXPECT_TRUE(r.autoFollow) << "a tap on a creature is not a manual move";
  r.press(key('w'));
  EXPECT_FALSE(r.autoFollow);
  EXPECT_EQ(r.autoFollowWrites, 1);
  // Without a target the switch is left alone.
  r.press(key('w'), KeyEventType::up);
  r.autoFollow = true;
  r.hero->setTarget(nullptr);
  r.press(key('s'));
  EXPECT_TRUE(r.autoFollow);
}

TEST(CharacterKeys, LootKeysAskTheSimulationOnlyWithASubmitter) {
  HeroRig r;
  r.press(key('l'));
  r.press(key('q'));
  r.press(key('q'), KeyEventType::up);
  EXPECT_EQ(r.f.intentsOf<PickupNearbyLootIntent>().size(), 1u);
  ASSERT_EQ(r.f.intentsOf<PullLootIntent>().size(), 1u);
  EXPECT_EQ(r.f.intentsOf<PullLootIntent>()[0]->actorId, "local");
  r.f.world->clientRuntime = nullptr;
  r.press(key('l'));  // nothing to send it through
  EXPECT_EQ(r.f.intents.size(), 2u);
}

TEST(CharacterKeys, HoldingThePullKeyASecondOpensTheFilterInsteadOfPulling) {
  HeroRig r;
  int filters = 0;
  r.hero->ports.openLootFilter = [&] { ++filters; };
  // The hero's key is timed by the frames it stays down.
  auto hold = [&](int ms) { r.f.ex.advanceMs(ms), r.frames(ms / 1000.0); };
  r.press(key('q'));
  hold(600);
  r.press(key('q'), KeyEventType::repeat);
  EXPECT_EQ(filters, 0);
  hold(500);
  r.press(key('q'), KeyEventType::repeat);
  r.press(key('q'), KeyEventType::up);
  EXPECT_EQ(filters, 1);
  EXPECT_TRUE(r.f.intentsOf<PullLootIntent>().empty());
}

TEST(CharacterKeys, RepeatedPullKeyDownsOpenTheFilterOnceAndPullNothing) {
  HeroRig r;
  int filters = 0;
  r.hero->ports.openLootFilter = [&] { ++filters; };
  // A platform that repeats key-downs while Q is held, and no repeat events.
  for (int i = 0; i < 20; ++i) {
    r.press(key('q'));
    r.f.ex.advanceMs(100);
    r.frames(0.1);
  }
  r.press(key('q'), KeyEventType::up);
  EXPECT_EQ(filters, 1);
  EXPECT_TRUE(r.f.intentsOf<PullLootIntent>().empty());
}

// ---- joystick ------------------------------------------------------------------------------

TEST(CharacterJoystick, ReleasingMidWalkFinishesTheStepAndTrimsTheNext) {
  HeroRig r;
  r.hero->setJoystickDirection(1, 0);
  r.frames(0.1);
  ASSERT_EQ(r.hero->moveQueue.length(), 2u);
  r.hero->setJoystickDirection(0, 0);
  EXPECT_EQ(r.hero->moveQueue.length(), 1u);
  r.frames(1);
  EXPECT_EQ(r.tile(), GridPosition::fromXY(11, 10));
}

// ---- taps ----------------------------------------------------------------------------------

TEST(CharacterTaps, ASignTwoTilesOffIsReadFromItsReadingTile) {
  HeroRig r(10, 10);
  MapSign sign;
  sign.x = 10;
  sign.y = 14;
  sign.facing = SignFacing::north;
  sign.lore = "The old road";
  r.signs = {sign};
  r.hero->onTap({10 * 16 + 5, 14 * 16 + 5});
  r.f.ex.runReady();
  EXPECT_TRUE(r.f.intentsOf<ReadSignIntent>().empty()) << "read only once there";
  for (int i = 0; i < 400 && r.f.intentsOf<ReadSignIntent>().empty(); ++i) {
    r.hero->update(1.0 / 30);
    r.f.ex.advanceMs(33);
  }
  EXPECT_EQ(r.tile(), GridPosition::fromXY(10, 13));
  const auto reads = r.f.intentsOf<ReadSignIntent>();
  ASSERT_EQ(reads.size(), 1u);
  EXPECT_EQ(reads[0]->actorId, "local");
  EXPECT_EQ(reads[0]->floorId, 7);
  EXPECT_EQ(reads[0]->tileX, 10);
  EXPECT_EQ(reads[0]->tileY, 14);

  // From the reading tile the request goes at once; a sign without lore is ground.
  r.hero->onTap({10 * 16 + 5, 14 * 16 + 5});
  r.f.ex.runReady();
  EXPECT_EQ(r.f.intentsOf<ReadSignIntent>().size(), 2u);
}

TEST(CharacterTaps, WhatATapMeans) {
  using character_rules::TapMeaningKind;
  character_rules::TapFloor floor;
  floor.floorId = 100;
  floor.doorGid = [](int64_t x, int64_t y) { return x == 3 && y == 3 ? 6101 : 0; };
  floor.stashGid = [](int64_t x, int64_t y) { return x == 5 && y == 5 ? 6109 : 0; };
  floor.offerAltarGid = [](int64_t x, int64_t y) { return (x == 7 || x == 8) && y == 7 ? 6114 : 0; };
  floor.offerAltarRecordAt = [](int64_t x, int64_t) { return x == 7; };
  MapSign lore, plain;
  lore.x = 9, lore.y = 9, lore.lore = "Here";
  plain.x = 9, plain.y = 10;
  floor.signs = {lore, plain};
  struct Case {
    TileXY tap;
    TapMeaningKind kind;
    TileXY tile;
  } cases[] = {
      {{3, 3}, TapMeaningKind::door, {3, 3}},       {{3, 2}, TapMeaningKind::door, {3, 3}},
      {{5, 5}, TapMeaningKind::stash, {5, 5}},      {{7, 7}, TapMeaningKind::offerAltar, {7, 7}},
      {{8, 7}, TapMeaningKind::ground, {8, 7}},     {{9, 9}, TapMeaningKind::sign, {9, 9}},
      {{9, 10}, TapMeaningKind::ground, {9, 10}},   {{90, 95}, TapMeaningKind::holyForge, {90, 95}},
      {{91, 96}, TapMeaningKind::holyForge, {91, 96}}, {{92, 96}, TapMeaningKind::ground, {92, 96}},
  };
  for (const auto& c : cases) {
    const auto m = character_rules::resolveTap(floor, c.tap);
    EXPECT_EQ(m.kind, c.kind) << c.tap.x << "," << c.tap.y;
    EXPECT_EQ(m.tile, c.tile) << c.tap.x << "," << c.tap.y;
  }
  floor.floorId = 101;
  EXPECT_EQ(character_rules::resolveTap(floor, {90, 95}).kind, TapMeaningKind::ground);
}

TEST(CharacterTaps, LootNextToTheHeroIsTakenByTheTapElseWalkedTo) {
  HeroRig r;
  std::vector<TileXY> asked;
  bool taken = true;
  r.hero->ports.tapGroundLoot = [&](int64_t x, int64_t y) {
    asked.push_back({x, y});
    return taken;
  };
  r.hero->onTap({11 * 16 + 5, 10 * 16 + 9});
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], (TileXY{11, 10})) << "the tapped tile, not the hero's";
  EXPECT_FALSE(r.hero->activeClickRoute()) << "a taken tap does not also walk";
  taken = false;
  r.hero->onTap({15 * 16, 10 * 16});
  EXPECT_TRUE(r.hero->activeClickRoute()) << "loot the port leaves is walked to";
}

// A tap on ground the hero cannot reach (inside a closed fence) says so,
// once, and leaves the hero standing; a reachable tap says nothing.
TEST(CharacterTaps, ATapWithNoWayThereSaysSo) {
  HeroRig r(4, 4, [](LayerMap& l) {
    for (int64_t d = -2; d <= 2; ++d)
      for (const TileXY& w : {TileXY{16 + d, 14}, TileXY{16 + d, 18}, TileXY{14, 16 + d}, TileXY{18, 16 + d}})
        l["obstacles"].set(w.x, w.y, -2);
  });
  r.hero->onTap({8 * 16 + 5, 4 * 16 + 5});
  r.f.ex.runReady();
  EXPECT_TRUE(r.banners.empty());
  EXPECT_TRUE(r.hero->activeClickRoute());
  r.hero->onTap({16 * 16 + 5, 16 * 16 + 5});
  r.f.ex.runReady();
  EXPECT_EQ(r.banners, (std::vector<std::string>{"No way there"}));
  EXPECT_FALSE(r.hero->activeClickRoute());
}

TEST(CharacterTaps, ANewTapDropsTheOldTapsSteps) {
  HeroRig r;
  r.hero->onTap({15 * 16, 10 * 16});
  ASSERT_TRUE(r.hero->activeClickRoute());
  EXPECT_EQ(r.hero->functionQueue.length(), 2u);
  r.hero->onTap({10 * 16, 15 * 16});
  EXPECT_EQ(r.hero->functionQueue.length(), 2u) << "the first tap's steps are gone";
  ASSERT_TRUE(r.hero->activeClickRoute());
  EXPECT_EQ(r.hero->activeClickRoute()->goalY, 15);
}

// ---- steps and refusals ----------------------------------------------------------------------

TEST(CharacterSteps, EveryStepIsPublishedWithTheNextSequence) {
  HeroRig r;
  r.press(key('d'));
  r.frames(1.6);
  const auto steps = r.moveStarts();
  ASSERT_GE(steps.size(), 3u);
  for (size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(steps[i].moveSeq, int64_t(i) + 1);
    EXPECT_EQ(steps[i].actorId, "local");
    EXPECT_EQ(steps[i].floorId, 7);
    EXPECT_EQ(steps[i].fromX, 10 + int64_t(i));
    EXPECT_EQ(steps[i].fromY, 10);
    EXPECT_EQ(steps[i].dirX, 1);
    EXPECT_EQ(steps[i].dirY, 0);
    EXPECT_EQ(steps[i].speed, 32);
  }
  EXPECT_LE(r.hero->publishedSteps().size(), 8u);
  // Each arrival asks for what lies on the tile.
  const auto pickups = r.f.intentsOf<PickupLootIntent>();
  ASSERT_FALSE(pickups.empty());
  EXPECT_EQ(pickups[0]->tileX, 11);
  EXPECT_FALSE(pickups[0]->lootKey);
}

// A click route from (10, 10) east to (15, 10), walked until its second step
// (11, 10) -> (12, 10) has been published.
struct RefusedRoute {
  HeroRig r;
  RefusedRoute() {
    EXPECT_TRUE(r.hero->clickMoveTo(GridPosition::fromXY(15, 10)));
    for (int i = 0; i < 200 && r.moveStarts().size() < 2; ++i) r.hero->update(1.0 / 60);
    EXPECT_EQ(r.moveStarts().size(), 2u);
  }
  void reject(const std::string& reason, int64_t seq = 1) {
    r.hero->applyAuthorityMoveRejected(7, seq, reason, 10, 10);
  }
};

TEST(CharacterSteps, ABlockedStepSnapsBackAvoidsTheTileASecondAndReplans) {
  RefusedRoute t;
  t.reject("blocked");
  EXPECT_EQ(t.r.tile(), GridPosition::fromXY(10, 10));
  EXPECT_EQ(t.r.hero->position, GridPosition::fromXY(10, 10).absPos());
  ClickMoveRoute* route = t.r.hero->activeClickRoute();
  ASSERT_TRUE(route);
  EXPECT_EQ(route->goalX, 15);
  EXPECT_TRUE(route->isRejectedTile(11, 10));
  ASSERT_TRUE(t.r.hero->moveQueue.isNotEmpty());
  EXPECT_NE(t.r.hero->moveQueue.first(), GridPosition::fromXY(11, 10)) << "the new path goes around";
  t.r.frames(0.9);
  ASSERT_TRUE(t.r.hero->activeClickRoute());
  EXPECT_TRUE(t.r.hero->activeClickRoute()->isRejectedTile(11, 10));
  t.r.frames(0.2);
  ASSERT_TRUE(t.r.hero->activeClickRoute());
  EXPECT_FALSE(t.r.hero->activeClickRoute()->isRejectedTile(11, 10));
}

TEST(CharacterSteps, ANonRepathableRefusalOnlySnaps) {
  for (const char* reason : {"fight_status", "level_required:25", "dead"}) {
    RefusedRoute t;
    t.reject(reason);
    EXPECT_EQ(t.r.tile(), GridPosition::fromXY(10, 10)) << reason;
    EXPECT_FALSE(t.r.hero->activeClickRoute()) << reason;
    EXPECT_TRUE(t.r.hero->moveQueue.isEmpty()) << reason;
  }
}

TEST(CharacterSteps, ARepeatedRefusalIsAppliedOnce) {
  RefusedRoute t;
  t.reject("blocked");
  t.r.frames(0.1);
  const GridPosition walkedTo = t.r.hero->moveQueue.first();
  const engine::e2d::Vector2 at = t.r.hero->position;
  t.reject("blocked");
  ASSERT_TRUE(t.r.hero->activeClickRoute());
  EXPECT_EQ(t.r.hero->activeClickRoute()->blockedCount(), 1);
  EXPECT_EQ(t.r.hero->position, at);
  EXPECT_EQ(t.r.hero->moveQueue.first(), walkedTo);
}

TEST(CharacterSteps, ReplanningStopsAfterTwentyFourRefusals) {
  HeroRig r;
  ASSERT_TRUE(r.hero->clickMoveTo(GridPosition::fromXY(20, 10)));
  for (int n = 1; n <= 25; ++n) {
    // Let the next step start, then refuse it, putting the hero on a tile it
    // sent no step from (so no tile is struck off and a path always exists).
    const size_t before = r.moveStarts().size();
    for (int i = 0; i < 60 && r.moveStarts().size() == before; ++i) r.hero->update(1.0 / 60);
    ASSERT_GT(r.moveStarts().size(), before) << n;
    const MoveStartIntent last = r.moveStarts().back();
    const int64_t y = last.fromY == 10 ? 12 : 10;
    r.hero->applyAuthorityMoveRejected(7, last.moveSeq, "desync", 10, y);
    if (n <= 24) {
      ASSERT_TRUE(r.hero->activeClickRoute()) << n;
      EXPECT_EQ(r.hero->activeClickRoute()->blockedCount(), n);
    }
  }
  EXPECT_FALSE(r.hero->activeClickRoute());
  EXPECT_TRUE(r.hero->moveQueue.isEmpty());
}

TEST(CharacterSteps, HeldStepsIntoWallsAndLockedStairs) {
  DungeonFloor floor;
  floor.id = 7;
  DungeonStair stair;
  stair.x = 11;
  stair.y = 10;
  stair.toFloor = 8;
  stair.opensInstance = "crypt";
  floor.stairs = {stair};
  DungeonFloors::registerFloor(floor);
  {
    HeroRig r(10, 10, [](LayerMap& l) { l["obstacles"].set(10, 9, -2); }, /*level=*/20);
    r.press(key('w'));  // a wall: nothing queued, nothing said
    EXPECT_TRUE(r.hero->moveQueue.isEmpty());
    EXPECT_TRUE(r.banners.empty());
    r.press(key('w'), KeyEventType::up);
    r.press(key('d'));
    EXPECT_TRUE(r.hero->moveQueue.isEmpty());
    ASSERT_FALSE(r.banners.empty());
    EXPECT_EQ(r.banners.back(), "Level 30 required");
    // A click route plans around the locked stair.
    r.press(key('d'), KeyEventType::up);
    ASSERT_TRUE(r.hero->clickMoveTo(GridPosition::fromXY(13, 10)));
    for (int i = 0; i < 400 && !(r.tile() == GridPosition::fromXY(13, 10)); ++i) r.hero->update(1.0 / 60);
    EXPECT_EQ(r.tile(), GridPosition::fromXY(13, 10));
    for (const auto& s : r.moveStarts()) EXPECT_FALSE(s.fromX + s.dirX == 11 && s.fromY + s.dirY == 10);
  }
  {
    HeroRig r(10, 10, {}, /*level=*/30);
    r.press(key('d'));
    EXPECT_FALSE(r.hero->moveQueue.isEmpty()) << "high enough: the stair is a step like any other";
  }
  DungeonFloors::unregisterFloor(7);
}

TEST(CharacterSteps, FightStatusKeepsTheHeroOutOfProtectedGround) {
  HeroRig r(10, 10, [](LayerMap& l) { l["ground"].set(11, 10, WorldTiles::kNonPvp); });
  r.hero->fightStatusRemainingSeconds = 5;
  r.press(key('d'));
  EXPECT_TRUE(r.hero->moveQueue.isEmpty());
  ASSERT_FALSE(r.banners.empty());
  EXPECT_EQ(r.banners.back(), "Cannot change zones while fight status is active.");
  r.press(key('d'), KeyEventType::up);
  ASSERT_TRUE(r.hero->clickMoveTo(GridPosition::fromXY(12, 10)));
  EXPECT_NE(r.hero->moveQueue.first(), GridPosition::fromXY(11, 10));
  // Standing on protected ground while fighting, no route is found at all.
  r.hero->cancelMovement();
  r.place(11, 10);
  EXPECT_FALSE(r.hero->clickMoveTo(GridPosition::fromXY(14, 14)));
  EXPECT_FALSE(r.hero->activeClickRoute());
}

TEST(CharacterSteps, ArrivingAtTheGoalDropsTheRoute) {
  HeroRig r;
  ASSERT_TRUE(r.hero->clickMoveTo(GridPosition::fromXY(12, 10)));
  r.frames(1.2);
  EXPECT_EQ(r.tile(), GridPosition::fromXY(12, 10));
  EXPECT_FALSE(r.hero->activeClickRoute());
}

// ---- ground --------------------------------------------------------------------------------

TEST(CharacterGround, ProtectionAndTheHolyForge) {
  HeroRig r(10, 10, [](LayerMap& l) { l["ground"].set(12, 12, WorldTiles::kNonPvp); });
  EXPECT_FALSE(r.hero->isOnNonPvpGround());
  r.hero->protectionSeconds = 6;
  EXPECT_TRUE(r.hero->isOnNonPvpGround()) << "a rebirth's protection counts anywhere";
  r.frames(6.1);
  EXPECT_EQ(r.hero->protectionSeconds, 0);
  EXPECT_FALSE(r.hero->isOnNonPvpGround());
  r.place(12, 12);
  EXPECT_TRUE(r.hero->isOnNonPvpGround());

  int forges = 0;
  r.hero->ports.openHighForge = [&] { ++forges; };
  r.floorId = 100;
  r.place(87, 95);
  EXPECT_TRUE(r.hero->tryOpenHolyForgeIfNear());
  r.place(86, 95);
  EXPECT_FALSE(r.hero->tryOpenHolyForgeIfNear());
  r.floorId = 101;
  r.place(87, 95);
  EXPECT_FALSE(r.hero->tryOpenHolyForgeIfNear());
  EXPECT_EQ(forges, 1);
}

}  // namespace

namespace {

// ---- leap and hop --------------------------------------------------------------------------

TEST(CharacterLeap, AnArcFromFourToEightLandsOnceAfterFortyFiveHundredths) {
  HeroRig r(4, 4);
  int landed = 0;
  r.hero->startLeap(9, GridPosition::fromXY(4, 4), [&] { ++landed; }, GridPosition::fromXY(8, 4));
  EXPECT_FALSE(r.hero->faceLeft());
  r.hero->update(0.225);
  EXPECT_NEAR(r.hero->position.x, 96, 1e-9);
  EXPECT_NEAR(r.hero->leapLift(), 48, 1e-9);
  EXPECT_EQ(r.tile(), GridPosition::fromXY(4, 4)) << "the tile changes only on landing";
  r.hero->onTap({200, 200});
  EXPECT_FALSE(r.hero->activeClickRoute()) << "taps wait for the landing";
  r.hero->update(0.23);
  EXPECT_EQ(r.tile(), GridPosition::fromXY(8, 4));
  EXPECT_EQ(r.hero->position, GridPosition::fromXY(8, 4).absPos());
  EXPECT_EQ(r.hero->leapLift(), 0);
  r.hero->update(0.5);
  EXPECT_EQ(landed, 1);
}

TEST(CharacterLeap, DeathMidLeapPutsTheHeroBackWithoutTheCallback) {
  HeroRig r(4, 4);
  int landed = 0;
  r.hero->startLeap(std::nullopt, GridPosition::fromXY(4, 4), [&] { ++landed; }, GridPosition::fromXY(8, 4));
  r.hero->update(0.2);
  r.hero->beginDeath(nullptr);
  EXPECT_FALSE(r.hero->leaping());
  EXPECT_EQ(r.tile(), GridPosition::fromXY(4, 4));
  EXPECT_EQ(r.hero->position, GridPosition::fromXY(4, 4).absPos());
  r.hero->update(1);
  EXPECT_EQ(landed, 0);
}

TEST(CharacterLeap, AHopAdvancesAtMostFourteenHundredthsAFrame) {
  HeroRig r(4, 4);
  int landed = 0;
  r.hero->startHop([&] { ++landed; });
  r.hero->update(0.5);
  EXPECT_TRUE(r.hero->hopping());
  EXPECT_NEAR(r.hero->leapLift(), 19.2, 1e-9) << "half way: the peak";
  r.hero->update(0.5);
  EXPECT_FALSE(r.hero->hopping());
  EXPECT_EQ(landed, 1);
  EXPECT_EQ(r.tile(), GridPosition::fromXY(4, 4));
}

}  // namespace

namespace {

// ---- drawing -------------------------------------------------------------------------------

engine::gfx::Image solid(int w, int h, uint32_t argb) {
  engine::gfx::Image img = engine::gfx::Image::create(w, h);
  engine::gfx::Canvas c(img);
  c.drawRect(engine::gfx::Rect::fromLTWH(0, 0, w, h), engine::gfx::Paint::fill(engine::gfx::Color(argb)));
  return img;
}

engine::gfx::Color bodyPixel(const Character& hero) {
  engine::gfx::Image out = engine::gfx::Image::create(16, 16);
  engine::gfx::Canvas c(out);
  hero.renderBody(c);
  // The figure stands on its tile: this pixel is its left leg.
  return out.pixel(6, 10);
}

TEST(CharacterDrawing, SheetsThenThePlainSpriteThenThePlaceholder) {
  HeroRig r;
  r.hero->sprite.reset();
  const engine::gfx::Color placeholder = bodyPixel(*r.hero);
  EXPECT_GT(placeholder.alpha(), 0) << "a hero with nothing to draw is still seen";
  EXPECT_NE(placeholder.value, 0xFFFF00FFu) << "the figure, not the magenta box of a monster";

  ActorSprite plain;
  plain.sheet = std::make_shared<engine::gfx::Image>(solid(16, 16, 0xFFFF0000));
  r.hero->sprite = plain;
  EXPECT_EQ(bodyPixel(*r.hero).value, 0xFFFF0000u) << "until the sheets load, the plain sprite";

  auto sheets = std::make_shared<LayeredCharacterSheets>();
  sheets->layers.push_back(solid(16, 32, 0xFF0000FF));
  r.hero->ports.loadSheets = [sheets](const CharacterPieceAppearance&, const std::optional<ArmorLayerSet>&) {
    return engine::Future<LayeredCharacterSheets::Ptr>::value(LayeredCharacterSheets::Ptr(sheets));
  };
  r.hero->loadLayeredSheets();
  r.f.ex.runUntilIdle();
  EXPECT_EQ(bodyPixel(*r.hero).value, 0xFF0000FFu);
}

// The axe rage burns red under a wounded swordsman's feet, stronger the
// lower its health; at full health, or with no rage in its tree, nothing.
TEST(CharacterDrawing, TheAxeRageBurnsUnderAWoundedHero) {
  auto redUnderFeet = [](const Character& hero) {
    engine::gfx::Image out = engine::gfx::Image::create(32, 48);
    engine::gfx::Canvas c(out);
    hero.renderBodyUnderlay(c);
    int64_t red = 0;
    for (int64_t y = 0; y < out.height(); ++y)
      for (int64_t x = 0; x < out.width(); ++x) {
        const engine::gfx::Color p = out.pixel(x, y);
        red += p.alpha() > 0 && p.red() > p.green() ? p.alpha() : 0;
      }
    return red;
  };
  struct Case {
    const char* what;
    const char* hunterClass;
    int64_t hp;
  };
  std::vector<int64_t> seen;
  for (const Case& c : {Case{"no rage in the tree", nullptr, 10}, Case{"full health", "swordsman", 100},
                        Case{"half health", "swordsman", 50}, Case{"at 10 %", "swordsman", 10}}) {
    SCOPED_TRACE(c.what);
    HeroRig r;
    if (c.hunterClass) {
      r.hero->hunterClassId = c.hunterClass;
      r.hero->skillPoints = SkillPointMap{{"battle_fury", 1}};
    }
    r.hero->maxHitPoints = 100;
    r.hero->hitPoints = c.hp;
    seen.push_back(redUnderFeet(*r.hero));
  }
  EXPECT_EQ(seen[0], 0);
  EXPECT_EQ(seen[1], 0);
  EXPECT_GT(seen[2], 0);
  EXPECT_GT(seen[3], seen[2]);
}

TEST(CharacterDrawing, TheReticleLiesOnTheSmallerOfThePictureAndDestinationRows) {
  HeroRig r;
  auto rat = creature_test::makeMonster(*r.f.creatures, r.f.world.get(), 12, 11);
  rat->simFloorId(7);
  r.f.creatures->addCreature(rat);
  EXPECT_TRUE(r.hero->floorReticles().empty());
  r.hero->setTarget(rat.get());
  ASSERT_EQ(r.hero->floorReticles().size(), 1u);
  EXPECT_EQ(r.hero->floorReticles()[0].row, 11);
  rat->moveTo(12, 10);
  rat->update(0.05);  // the step is under way, the picture still on row 11
  ASSERT_EQ(r.hero->floorReticles().size(), 1u);
  EXPECT_EQ(r.hero->floorReticles()[0].row, 10);
  EXPECT_EQ(r.hero->floorReticles()[0].rect, engine::gfx::Rect::fromLTWH(rat->position.x, rat->position.y, 16, 16));
}

}  // namespace

// Following another player and stepping off its tile: who F picks, when
// the hero stays, which way it steps off a shared tile, how often it
// re-plans, and what ends a follow. Every step still goes out as a move
// start, as any walk does.



namespace {

struct FakeFollowPeer final : FollowablePeer {
  FakeFollowPeer(int64_t x, int64_t y, int64_t floor = 7) : tile{x, y}, floorId(floor) {}
  bool inWorld() const override { return present; }
  bool onFloor(int64_t f) const override { return f == floorId; }
  bool hasPose() const override { return posed; }
  engine::e2d::Vector2 shownPosition() const override { return {double(tile.x * 16), double(tile.y * 16)}; }
  TileXY authGridTile() const override { return tile; }
  TileXY tile;
  int64_t floorId;
  bool present = true, posed = true;
};

struct FollowRig : HeroRig {
  explicit FollowRig(std::function<void(LayerMap&)> edit = {}) : HeroRig(10, 10, std::move(edit)) {
    hero->ports.remotePeers = [this]() -> const std::vector<FollowablePeerPtr>& {
      shown.assign(peers.begin(), peers.end());
      return shown;
    };
  }
  std::shared_ptr<FakeFollowPeer> add(int64_t x, int64_t y, int64_t floor = 7) {
    peers.push_back(std::make_shared<FakeFollowPeer>(x, y, floor));
    return peers.back();
  }
  std::vector<std::shared_ptr<FakeFollowPeer>> peers;
  std::vector<FollowablePeerPtr> shown;  // what the port hands the hero
};

TEST(CharacterFollow, FPicksTheNearestPosedPeerOnThisFloorAndFAgainStops) {
  FollowRig r;
  auto otherFloor = r.add(11, 10, 8);
  auto unposed = r.add(11, 10);
  unposed->posed = false;
  auto first = r.add(14, 10);
  auto second = r.add(10, 14);  // as far: the first one met wins
  auto far = r.add(18, 18);
  EXPECT_TRUE(r.press(key('f')));
  EXPECT_EQ(r.hero->followPeer(), first);
  r.press(key('f'), KeyEventType::up);
  r.press(key('f'));
  EXPECT_EQ(r.hero->followPeer(), nullptr);
  // Without anyone to follow, F only stops.
  r.peers.clear();
  r.press(key('f'), KeyEventType::up);
  r.press(key('f'));
  EXPECT_EQ(r.hero->followPeer(), nullptr);
}

// The player the hero follows has a green ring on its own row, shown only
// while that player is posed on the viewed floor; the red target ring
// keeps its place before it.
TEST(CharacterFollow, TheFollowedPlayerHasAGreenRingWhileItIsShownHere) {
  FollowRig r;
  ASSERT_EQ(r.hero->viewedFloorId(), std::optional<int64_t>(7));
  auto peer = r.add(14, 12);
  EXPECT_FALSE(r.hero->followReticleWorldRect()) << "nobody followed";
  r.hero->startFollowPeer(peer);
  const auto rings = r.hero->floorReticles();
  ASSERT_EQ(rings.size(), 1u);
  EXPECT_EQ(rings[0].rect, engine::gfx::Rect::fromLTWH(14 * 16, 12 * 16, 16, 16));
  EXPECT_EQ(rings[0].row, 12);
  EXPECT_EQ(rings[0].paint.color, engine::gfx::Color(0xFF28DC50));
  peer->posed = false;
  EXPECT_FALSE(r.hero->followReticle()) << "no pose";
  peer->posed = true;
  peer->floorId = 8;
  EXPECT_FALSE(r.hero->followReticle()) << "another floor";
  peer->floorId = 7;
  peer->present = false;
  EXPECT_FALSE(r.hero->followReticle()) << "gone";
}

TEST(CharacterFollow, TheHeroWalksTowardThePeerAndStaysBesideIt) {
  FollowRig r;
  auto peer = r.add(15, 10);
  r.hero->startFollowPeer(peer);
  ASSERT_FALSE(r.hero->moveQueue.isEmpty());
  r.frames(3);
  const GridPosition t = r.tile();
  EXPECT_LE(std::abs(t.x() - 15), 2);
  EXPECT_FALSE(r.moveStarts().empty());
  EXPECT_EQ(r.moveStarts().front().moveSeq, 1);
  EXPECT_EQ(r.hero->followPeer(), peer);
}

TEST(CharacterFollow, ADiagonalNeighbourDoesNotMoveTheHero) {
  FollowRig r;
  auto peer = r.add(11, 11);
  r.hero->startFollowPeer(peer);
  r.frames(2);
  EXPECT_EQ(r.tile(), GridPosition::fromXY(10, 10));
  EXPECT_TRUE(r.moveStarts().empty());
}

TEST(CharacterFollow, APeerOnTheHerosTileMakesItStepOffInAFixedOrder) {
  struct Case {
    std::vector<TileXY> walls;
    TileXY expected;
  };
  const std::vector<Case> cases = {
      {{}, {11, 10}},
      {{{11, 10}}, {9, 10}},
      {{{11, 10}, {9, 10}}, {10, 11}},
      {{{11, 10}, {9, 10}, {10, 11}}, {10, 9}},
      {{{11, 10}, {9, 10}, {10, 11}, {10, 9}}, {11, 11}},
      {{{11, 10}, {9, 10}, {10, 11}, {10, 9}, {11, 11}, {11, 9}, {9, 11}}, {9, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.walls.size());
    FollowRig r([&](LayerMap& l) {
      for (const TileXY& w : c.walls) l["obstacles"].set(w.x, w.y, -2);
    });
    r.add(10, 10);
    r.hero->update(1.0 / 60);
    ASSERT_FALSE(r.hero->moveQueue.isEmpty() && !r.hero->moving());
    r.frames(1);
    EXPECT_EQ(r.tile(), GridPosition::fromXY(c.expected.x, c.expected.y));
  }
  // Walled in on every side: nothing happens.
  FollowRig r([](LayerMap& l) {
    for (int64_t dx = -1; dx <= 1; ++dx)
      for (int64_t dy = -1; dy <= 1; ++dy)
        if (dx || dy) l["obstacles"].set(10 + dx, 10 + dy, -2);
  });
  r.add(10, 10);
  r.frames(1);
  EXPECT_EQ(r.tile(), GridPosition::fromXY(10, 10));
  EXPECT_TRUE(r.moveStarts().empty());
}

TEST(CharacterFollow, AFollowReplansEveryThirtyFiveHundredthsAtMost) {
  FollowRig r;
  auto peer = r.add(20, 10);
  r.hero->startFollowPeer(peer);
  r.hero->cancelMovement();  // the first plan is gone; the timer still runs
  r.frames(0.3, 0.1);
  EXPECT_TRUE(r.hero->moveQueue.isEmpty());
  r.frames(0.1, 0.1);
  EXPECT_FALSE(r.hero->moveQueue.isEmpty() && !r.hero->moving());
}

TEST(CharacterFollow, WhatEndsAFollow) {
  struct Case {
    const char* what;
    std::function<void(FollowRig&, FakeFollowPeer&)> act;
  };
  const std::vector<Case> cases = {
      {"left the world", [](FollowRig&, FakeFollowPeer& p) { p.present = false; }},
      {"another floor", [](FollowRig&, FakeFollowPeer& p) { p.floorId = 9; }},
      {"lost its pose", [](FollowRig&, FakeFollowPeer& p) { p.posed = false; }},
      {"a walk key", [](FollowRig& r, FakeFollowPeer&) { r.press(key('d')); }},
      {"a tap on the ground", [](FollowRig& r, FakeFollowPeer&) { r.hero->onTap({16 * 3 + 8, 16 * 3 + 8}); }},
      {"death", [](FollowRig& r, FakeFollowPeer&) { r.hero->beginDeath(nullptr); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FollowRig r;
    auto peer = r.add(16, 10);
    r.hero->startFollowPeer(peer);
    c.act(r, *peer);
    r.hero->update(1.0 / 60);
    EXPECT_EQ(r.hero->followPeer(), nullptr);
  }
  // Stunned, the hero stands still but keeps following.
  FollowRig r;
  auto peer = r.add(16, 10);
  r.hero->startFollowPeer(peer);
  r.hero->applyStun(1);
  r.hero->update(1.0 / 60);
  EXPECT_EQ(r.hero->followPeer(), peer);
  EXPECT_TRUE(r.hero->moveQueue.isEmpty());
  // A dying hero starts no follow.
  r.hero->beginDeath(nullptr);
  r.hero->startFollowPeer(peer);
  EXPECT_EQ(r.hero->followPeer(), nullptr);
}

}  // namespace

namespace vorthune::hero_test {
namespace {

// ---- pulled by an enemy --------------------------------------------------------------------

TEST(CharacterEnemyPull, TheTileChangesAtOnceAndTheBodySlidesThereStunned) {
  HeroRig r(4, 4);
  r.hero->applyEnemyPull(4, 4, 7, 4);
  EXPECT_EQ(r.tile(), GridPosition::fromXY(7, 4)) << "the simulation already put the hero there";
  EXPECT_EQ(r.hero->position, GridPosition::fromXY(4, 4).absPos()) << "the body starts on the old tile";
  EXPECT_NEAR(r.hero->stunSeconds(), EnemyPullSlideEffect::kDuration, 1e-9);
  auto slide = r.hero->pullSlide();
  ASSERT_NE(slide, nullptr);
  EXPECT_EQ(slide->parent(), r.f.creatures.get()) << "the slide runs among the creature manager's effects";
  slide->update(0.175);
  EXPECT_NEAR(r.hero->position.x, (GridPosition::fromXY(4, 4).absPos().x + GridPosition::fromXY(7, 4).absPos().x) / 2,
              1e-6);
  slide->update(0.2);
  EXPECT_EQ(r.hero->position, GridPosition::fromXY(7, 4).absPos());

  // A second pull while one slides replaces it: two would fight over the body.
  r.hero->applyEnemyPull(7, 4, 9, 4);
  auto second = r.hero->pullSlide();
  r.hero->applyEnemyPull(9, 4, 9, 6);
  EXPECT_EQ(second->parent(), nullptr);
  EXPECT_NE(r.hero->pullSlide(), second);
  EXPECT_EQ(r.tile(), GridPosition::fromXY(9, 6));
}

TEST(CharacterEnemyPull, AnEffectTheWorldDoesNotShowLeavesTheHeroOnTheEndTile) {
  HeroRig r(4, 4);
  r.f.creatures->appHidden = [] { return true; };
  r.hero->applyEnemyPull(4, 4, 7, 4);
  EXPECT_EQ(r.hero->position, GridPosition::fromXY(7, 4).absPos());
}

TEST(CharacterEnemyPull, TheSlideEffectOnItsOwn) {
  using V2 = engine::e2d::Vector2;
  HeroRig r(4, 4);
  const V2 from{64, 64}, to{112, 64};
  {  // start and end alike: the body stays and the slide ends on time
    r.hero->position = from;
    EnemyPullSlideEffect same(from, r.hero, from);
    same.update(0.2);
    EXPECT_EQ(r.hero->position, from);
    same.update(0.2);
    EXPECT_EQ(r.hero->position, from);
    EXPECT_GE(same.elapsed(), EnemyPullSlideEffect::kDuration);
  }
  {  // a hero that dies on the way stays where it fell
    r.hero->position = from;
    EnemyPullSlideEffect slide(from, r.hero, to);
    slide.update(0.0875);
    const V2 fell = r.hero->position;
    EXPECT_NEAR(fell.x, 76, 1e-9);
    r.hero->hitPoints = 0;
    slide.update(0.3);
    EXPECT_EQ(r.hero->position, fell);
  }
  {  // a hero gone from the world is never touched
    auto gone = std::make_shared<EnemyPullSlideEffect>(from, std::shared_ptr<Creature>(), to);
    gone->update(0.1);
    EXPECT_EQ(gone->elapsed(), 0);
  }
}

TEST(GroundSlamHop, FrameTimeIsCappedBothWays) {
  struct Case {
    double dt, advanced;
  };
  for (const Case& c : {Case{0.5, 0.14}, Case{0.14, 0.14}, Case{0.016, 0.016}, Case{0, 0}, Case{-0.2, 0}})
    EXPECT_DOUBLE_EQ(GroundSlamPresentation::cappedTickDt(c.dt), c.advanced) << c.dt;
}

// ---- lasting spells on the action bar -------------------------------------------------------

TEST(CharacterLastingSpells, EachStateAnswersForItsOwnSpell) {
  HeroRig r(4, 4);
  using namespace spell_ids;
  for (int64_t id : {kMagicShield, kStalk, kDenyDeath, kPerseverance, kStoneSkin, kExtraction, kDoubleHit, kFinalTrap,
                     kBloodAura, kHaste, kStrongHaste})
    EXPECT_FALSE(r.hero->isEotActive(id)) << id;
  r.hero->magicShieldActive = true;
  r.hero->finalTrapActive = true;
  r.hero->hasteSpellId = kStrongHaste;
  EXPECT_TRUE(r.hero->isEotActive(kMagicShield));
  EXPECT_TRUE(r.hero->isEotActive(kFinalTrap));
  EXPECT_TRUE(r.hero->isEotActive(kStrongHaste));
  EXPECT_FALSE(r.hero->isEotActive(kHaste)) << "strong haste runs, the plain one does not";
  EXPECT_FALSE(r.hero->isEotActive(kStalk));
}

}  // namespace
}  // namespace vorthune::hero_test

namespace vorthune::hero_test {
namespace {

// ---- blood aura ------------------------------------------------------------------------------

TEST(CharacterBloodAura, PulsesOnWholeSecondsInASquareAndHealsFromWhatItDealt) {
  HeroRig r(10, 10);
  r.f.world->clientRuntime = nullptr;  // a detached world settles its own hits
  auto corner = creature_test::makeMonster(*r.f.creatures, r.f.world.get(), 15, 15, 100000);
  auto beyond = creature_test::makeMonster(*r.f.creatures, r.f.world.get(), 15, 10, 100000);
  r.f.creatures->addCreature(corner);
  r.f.creatures->addCreature(beyond);
  corner->position = r.hero->position + engine::e2d::Vector2{80, 80} + (r.hero->size - corner->size) / 2;
  beyond->position = r.hero->position + engine::e2d::Vector2{81.6, 0} + (r.hero->size - beyond->size) / 2;
  r.hero->hitPoints = 1;

  r.hero->applyBloodAura(5, 20);
  EXPECT_TRUE(r.hero->isEotActive(spell_ids::kBloodAura));
  r.hero->update(1.0);
  const int64_t perPulse = 100000 - corner->hitPoints;
  ASSERT_GT(perPulse, 0) << "five tiles off on both axes is inside the square";
  EXPECT_GT(r.hero->hitPoints, 1) << "the hero drinks a share of what it dealt";
  for (int i = 1; i < 20; ++i) r.hero->update(1.0);
  EXPECT_EQ(100000 - corner->hitPoints, 19 * perPulse) << "a 20 s aura pulses 19 times";
  EXPECT_EQ(beyond->hitPoints, 100000) << "5.1 tiles off on one axis is outside";
  EXPECT_FALSE(r.hero->isEotActive(spell_ids::kBloodAura));
  EXPECT_EQ(r.hero->bloodAuraRemainingSeconds, 0);
}

TEST(CharacterBloodAura, WithASimulationItOnlyCountsDownAndDeathEndsIt) {
  HeroRig r(10, 10);
  auto rat = creature_test::makeMonster(*r.f.creatures, r.f.world.get(), 11, 10, 500);
  r.f.creatures->addCreature(rat);
  r.hero->applyBloodAura(5, 20);
  r.hero->update(1.0);
  r.hero->update(1.0);
  EXPECT_EQ(rat->hitPoints, 500) << "the simulation deals the pulses";
  EXPECT_NEAR(r.hero->bloodAuraRemainingSeconds, 18, 1e-9);
  r.hero->beginDeath(nullptr);
  r.hero->update(0.016);
  EXPECT_EQ(r.hero->bloodAuraRemainingSeconds, 0);
}

}  // namespace
}  // namespace vorthune::hero_test

namespace vorthune::hero_test {
namespace {

// ---- life drain and consume soul -------------------------------------------------------------

struct ChannelRig : HeroRig {
  ChannelRig() : HeroRig(10, 10) {
    rat = creature_test::makeMonster(*f.creatures, f.world.get(), 11, 10, 100000);
    f.creatures->addCreature(rat);
    hero->mana = hero->maxMana = 1000;
  }
  std::shared_ptr<Monster> rat;
};

TEST(CharacterLifeDrain, ADetachedDrainPulsesNineTimesAndDrinksThenEnds) {
  ChannelRig r;
  r.f.world->clientRuntime = nullptr;
  r.hero->hitPoints = 1;
  r.hero->startLifeDrain(*r.rat);
  EXPECT_EQ(r.hero->lifeDrainTarget(), r.rat.get());
  EXPECT_TRUE(r.hero->isLifeDrainTarget(*r.rat));
  r.hero->update(1.0);
  const int64_t perPulse = 100000 - r.rat->hitPoints;
  ASSERT_GT(perPulse, 0);
  for (int i = 1; i < 12; ++i) r.hero->update(1.0);
  EXPECT_EQ(r.hero->lifeDrainTarget(), nullptr) << "ten seconds end it";
  EXPECT_EQ(100000 - r.rat->hitPoints, 9 * perPulse) << "nine pulses, at 1 to 9 s";
  EXPECT_GT(r.hero->hitPoints, 1);
}

TEST(CharacterLifeDrain, WhatEndsADrain) {
  struct Case {
    const char* what;
    std::function<void(ChannelRig&)> act;
  };
  const Case cases[] = {
      {"a stun", [](ChannelRig& r) { r.hero->applyStun(5); }},
      {"the victim out of range", [](ChannelRig& r) { r.rat->position.x += 16 * 20; }},
      {"the victim dead", [](ChannelRig& r) { r.rat->hitPoints = 0; }},
      {"a detached world out of mana", [](ChannelRig& r) {
         r.f.world->clientRuntime = nullptr;
         r.hero->mana = 4;
       }},
  };
  for (const Case& c : cases) {
    ChannelRig r;
    r.hero->startLifeDrain(*r.rat);
    c.act(r);
    r.hero->update(1.0);
    EXPECT_EQ(r.hero->lifeDrainTarget(), nullptr) << c.what;
  }
  ChannelRig r;  // with a simulation nothing is paid or dealt here
  r.hero->startLifeDrain(*r.rat);
  r.hero->update(1.0);
  r.hero->update(1.0);
  EXPECT_EQ(r.hero->lifeDrainTarget(), r.rat.get());
  EXPECT_EQ(r.rat->hitPoints, 100000);
  EXPECT_EQ(r.hero->mana, 1000);
}

TEST(CharacterConsumeSoul, HoldsItsVictimUntilTheHeroMovesOrTheVictimFalls) {
  ChannelRig r;
  r.hero->startConsumeSoul(*r.rat);
  r.hero->update(0.5);
  EXPECT_TRUE(r.hero->isChannellingConsumeSoul());
  EXPECT_NEAR(r.hero->consumeSoulElapsed, 0.5, 1e-9);
  r.rat->hitPoints = 0;
  r.hero->update(0.016);
  EXPECT_FALSE(r.hero->isChannellingConsumeSoul());

  ChannelRig walk;
  walk.hero->startConsumeSoul(*walk.rat);
  walk.hero->onTap(GridPosition::fromXY(14, 14).absPos());
  walk.hero->update(0.1);
  EXPECT_FALSE(walk.hero->isChannellingConsumeSoul()) << "walking away breaks it";
}

}  // namespace
}  // namespace vorthune::hero_test

namespace vorthune::hero_test {
namespace {

// ---- the revive channel ----------------------------------------------------------------------

// Records the channel ends the hero hands to the spell layer.
struct ChannelEnds : CharacterSpellPort {
  struct End {
    Creature* target;
    std::optional<std::string> actorId;
  };
  std::vector<End> ends;
  void finishReviveChannel(Character&, Creature* target, const std::optional<std::string>& actorId) override {
    ends.push_back({target, actorId});
  }
};

struct ReviveRig : ChannelRig {
  ReviveRig() {
    f.world->clientRuntime = nullptr;
    fallen = std::make_shared<RemotePlayerSim>(f.creatures.get(), "p-2", repltest::remotePose("p-2", 12 * 16, 160, 1, 0, 300),
                                               f.world.get());
    f.creatures->addCreature(fallen);
    RemoteFollowFx::_resetForTests();  // no throttle left from another test
    hero->ports.spells = &spells;
    hero->ports.relaySpellFx = [this](const NetSpellFx& fx) { relayed.push_back(fx); };
  }
  std::vector<std::string> relayedKinds() const {
    std::vector<std::string> out;
    for (const NetSpellFx& fx : relayed) out.push_back(fx.kind);
    return out;
  }
  std::shared_ptr<RemotePlayerSim> fallen;
  ChannelEnds spells;
  std::vector<NetSpellFx> relayed;
};

TEST(CharacterReviveChannel, StartingOneStopsLifeDrainAndItsEndHandsOverTheTarget) {
  ReviveRig r;
  r.hero->startLifeDrain(*r.rat);
  ASSERT_EQ(r.hero->lifeDrainTarget(), r.rat.get());
  r.hero->startSpellChannel(r.fallen.get(), std::string("p-2"), 10);
  EXPECT_EQ(r.hero->lifeDrainTarget(), nullptr) << "a spell channel stops life drain";
  EXPECT_EQ(r.hero->channelSpellId, spell_ids::kRevive);
  EXPECT_EQ(r.hero->channelTarget(), r.fallen.get());
  ASSERT_FALSE(r.relayed.empty());
  EXPECT_EQ(r.relayed.back().kind, "revive_channel");

  for (int i = 0; i < 9; ++i) r.hero->update(1.0);
  EXPECT_TRUE(r.spells.ends.empty());
  EXPECT_NEAR(r.hero->channelRemainingSeconds, 1, 1e-9);
  r.hero->update(1.0);
  ASSERT_EQ(r.spells.ends.size(), 1u);
  EXPECT_EQ(r.spells.ends[0].target, r.fallen.get());
  EXPECT_EQ(r.spells.ends[0].actorId, "p-2");
  EXPECT_EQ(r.hero->channelSpellId, std::nullopt);
  EXPECT_EQ(r.hero->channelTargetActorId, std::nullopt);
  EXPECT_EQ(r.relayedKinds(), (std::vector<std::string>{"life_drain", "life_drain", "revive_channel", "revive_channel"}))
      << "drain start and end, channel start and end";
  EXPECT_DOUBLE_EQ(r.relayed[2].radius, 10) << "the channel is relayed for its seconds";
  r.hero->update(1.0);
  EXPECT_EQ(r.spells.ends.size(), 1u) << "finishes once";
}

TEST(CharacterReviveChannel, WhatBreaksItBeforeItFinishes) {
  struct Case {
    const char* what;
    std::function<void(ReviveRig&)> act;
  };
  const Case cases[] = {
      {"a step of one tile", [](ReviveRig& r) { r.hero->onTap(GridPosition::fromXY(10, 11).absPos()); }},
      {"a stun", [](ReviveRig& r) { r.hero->applyStun(5); }},
      {"the target raised by someone else", [](ReviveRig& r) { r.fallen->reviveFromDenyDeath(); }},
      {"the target out of range", [](ReviveRig& r) { r.fallen->position.x += 16 * 20; }},
      {"the hero's death", [](ReviveRig& r) { r.hero->beginDeath(nullptr); }},
      {"online, no actor id", [](ReviveRig& r) {
         r.hero->ports.remoteSessionConnected = [] { return true; };
         r.hero->channelTargetActorId = std::string();
       }},
  };
  for (const Case& c : cases) {
    ReviveRig r;
    r.hero->startSpellChannel(r.fallen.get(), std::string("p-2"), 10);
    c.act(r);
    r.hero->update(0.1);
    r.hero->update(0.1);
    EXPECT_EQ(r.hero->channelSpellId, std::nullopt) << c.what;
    EXPECT_TRUE(r.spells.ends.empty()) << c.what;
    EXPECT_EQ(r.relayedKinds().back(), "revive_channel") << c.what;
    EXPECT_EQ(r.relayed.back().radius, 0) << c.what << ": an end carries no seconds";
  }

  // Online the simulation holds the target: its actor id alone keeps it.
  ReviveRig online;
  online.hero->ports.remoteSessionConnected = [] { return true; };
  online.hero->startSpellChannel(nullptr, std::string("p-9"), 1);
  online.hero->update(1.0);
  ASSERT_EQ(online.spells.ends.size(), 1u);
  EXPECT_EQ(online.spells.ends[0].target, nullptr);
  EXPECT_EQ(online.spells.ends[0].actorId, "p-9");
}

TEST(CharacterReviveChannel, ARevivedHeroStandsOnItsDeathTileWithFullVitals) {
  ReviveRig r;
  r.hero->reviveFromDenyDeath();
  EXPECT_FALSE(r.hero->dead()) << "a living hero is left alone";
  r.hero->applyBloodAura(3, 20);
  r.hero->beginDeath(nullptr);
  r.hero->mana = 3;
  r.place(14, 14);  // the body slid meanwhile
  r.hero->reviveFromDenyDeath();
  EXPECT_FALSE(r.hero->dead());
  EXPECT_FALSE(r.hero->deniableDeath());
  EXPECT_EQ(r.hero->hitPoints, r.hero->maxHitPoints);
  EXPECT_EQ(r.hero->mana, r.hero->maxMana);
  EXPECT_EQ(r.tile(), GridPosition::fromXY(10, 10));
  EXPECT_EQ(r.hero->bloodAuraRemainingSeconds, 0);
}

}  // namespace
}  // namespace vorthune::hero_test
