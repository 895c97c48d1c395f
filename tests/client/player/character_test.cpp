// The local hero as a submitter: construction, sheets, keys, taps, held
// walks and click routes whose steps go to the simulation and snap back
// when refused.
#include <gtest/gtest.h>

#include "client/map/floor_world_fake.h"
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
#include "imports/dungeon_class_import.h"

using namespace vorthune;
using namespace vorthune::hero_test;

namespace {

// ---- construction --------------------------------------------------------------------------

TEST(CharacterBuild, StarterKitOnlyWithoutASave) {
  // Declared before the rig because the starter kit is built together with the hero and needs its
  // items in the catalogue by then.
  StarterCatalogue items;
  HeroRig fresh(10, 10, {}, 1, /*starterKit=*/true);
  ASSERT_TRUE(fresh.hero->equipment.at(Character::kWeaponSlot));
  EXPECT_EQ(fresh.hero->equipment.at(Character::kWeaponSlot)->classId, 435);
  ASSERT_TRUE(fresh.hero->equipment.at(Equipment::kAmmoSlot));
  EXPECT_EQ(fresh.hero->equipment.at(Equipment::kAmmoSlot)->classId, 436);
  EXPECT_EQ(fresh.hero->equipment.at(Equipment::kAmmoSlot)->count(), 200);
  EXPECT_EQ(fresh.hero->primaryWeapon(), CharacterCombat::PrimaryWeapon::ammo);
  EXPECT_EQ(fresh.hero->attackRange, 5) << "a bow with arrows shoots at its range";
  // The 5 is the base damage of a level 1 hero, so the kit adds 8 on top of it.
  EXPECT_EQ(fresh.hero->totalDamage, 2 + 6 + 5);

  HeroRig saved(10, 10, {}, 1, /*starterKit=*/false);
  // Without the kit flag each slot starts empty, so nothing stands in the way of the equipment a
  // save brings.
  for (int64_t s = 0; s < Equipment::kSlotCount; ++s) EXPECT_FALSE(saved.hero->equipment.at(s)) << s;
  EXPECT_EQ(saved.hero->displayName, "Hero");
  EXPECT_EQ(saved.hero->walkSpeed, 32);
  EXPECT_EQ(saved.hero->moveQueueMaxLen, 2);
}

TEST(CharacterBuild, LevelGivesManaAndBaseDamage) {
  struct Case {
    int64_t level, mana, damage;
  } cases[] = {{0, 50, 5}, {1, 50, 5}, {4, 80, 5}, {5, 90, 6}, {12, 160, 7}};
  // Mana is 50 plus 10 for each level above the first, so level 12 gives 50 + 110 = 160. Damage is
  // 5 plus one per five full levels, so 12 gives 5 + 2 = 7. Level 0 counts like level 1 but is
  // still stored as 0.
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
  // Holds the unfinished loads in the order they were asked for, so the test can decide which one
  // completes first.
  std::vector<engine::Completer<LayeredCharacterSheets::Ptr>> loads;
  r.world.on.loadSheets = [&](const CharacterPieceAppearance&, const std::optional<ArmorLayerSet>&) {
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
  // What follows a completed load runs on the executor, so the queue is drained before the sheets
  // are looked at.
  r.f.ex.runUntilIdle();
  loads[0].complete(LayeredCharacterSheets::Ptr(sheetsA));  // the older load ends last
  r.f.ex.runUntilIdle();
  // The later request owns the look. The older load finishing last must not put its sheets over
  // those of the newer one.
  EXPECT_EQ(r.hero->layeredSheets().get(), sheetsB.get());
  EXPECT_EQ(r.hero->appearance.hairStyle, 2);

  r.hero->setAppearance(a);
  // An empty result counts as a failed load. The hero keeps drawing the last good sheets instead
  // of vanishing.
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
    // All keys but the last are already down before the press, so the step is picked from the
    // whole set of held keys and not from the new key alone.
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
  // The entry that stays is the step already begun. Removing it too would stop the hero between
  // two tiles.
  EXPECT_EQ(r.hero->moveQueue.length(), 1u);
  r.frames(1);
  EXPECT_EQ(r.tile(), GridPosition::fromXY(11, 10)) << "the step under way finishes, nothing follows";
}

TEST(CharacterKeys, AFocusedTextFieldGetsTheKeysFirst) {
  HeroRig r;
  r.press(key('d'));
  ASSERT_TRUE(r.hero->keyboardWalkDirection());
  r.chatFocused = true;
  // The focused field makes the hero refuse the key, and the walk from the held D ends as well, so
  // the hero does not run on while the player types.
  EXPECT_FALSE(r.press(key('3'))) << "the key is left to the chat field";
  EXPECT_TRUE(r.hotbar.empty());
  EXPECT_FALSE(r.hero->keyboardWalkDirection());
  r.chatFocused = false;
  EXPECT_TRUE(r.press(key('3')));
  // Digit keys map to hotbar slots counted from zero: 3 is slot 2, and 0 comes after 9 as slot 9.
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
  // Four units into the rat's tile, so the tap lands on the creature and not on open ground.
  r.hero->onTap(rat->position + engine::e2d::Vector2(4, 4));
  EXPECT_TRUE(r.autoFollow) << "a tap on a creature is not a manual move";
  r.press(key('w'));
  EXPECT_FALSE(r.autoFollow);
  // The setting is written once, by the key press; the tap before it must not have written
  // anything.
  EXPECT_EQ(r.autoFollowWrites, 1);
  // Without a target the switch is left alone.
  r.press(key('w'), KeyEventType::up);
  r.autoFollow = true;
  // Auto-follow was switched on again by hand. With no target there is nothing to walk away from,
  // so the next step leaves it on.
  r.hero->setTarget(nullptr);
  r.press(key('s'));
  EXPECT_TRUE(r.autoFollow);
}

TEST(CharacterKeys, LootKeysAskTheSimulationOnlyWithASubmitter) {
  HeroRig r;
  r.press(key('l'));
  r.press(key('q'));
  // A short press of Q pulls when the key is released. The decision has to wait for the release
  // because a long hold means something else.
  r.press(key('q'), KeyEventType::up);
  EXPECT_EQ(r.f.intentsOf<PickupNearbyLootIntent>().size(), 1u);
  ASSERT_EQ(r.f.intentsOf<PullLootIntent>().size(), 1u);
  EXPECT_EQ(r.f.intentsOf<PullLootIntent>()[0]->actorId, "local");
  // Without a runtime there is no submitter. The key press is harmless, and the total stays at the
  // two intents sent before.
  r.f.world->clientRuntime = nullptr;
  r.press(key('l'));  // nothing to send it through
  EXPECT_EQ(r.f.intents.size(), 2u);
}

TEST(CharacterKeys, HoldingThePullKeyASecondOpensTheFilterInsteadOfPulling) {
  HeroRig r;
  const int64_t& filters = r.controls.lootFilters;
  // The hero's key is timed by the frames it stays down.
  auto hold = [&](int ms) { r.f.ex.advanceMs(ms), r.frames(ms / 1000.0); };
  r.press(key('q'));
  hold(600);
  r.press(key('q'), KeyEventType::repeat);
  EXPECT_EQ(filters, 0);
  // 600 and 500 ms make 1100, past the one-second limit. The release afterwards must not also
  // pull, since the hold has already been used up.
  hold(500);
  r.press(key('q'), KeyEventType::repeat);
  r.press(key('q'), KeyEventType::up);
  EXPECT_EQ(filters, 1);
  EXPECT_TRUE(r.f.intentsOf<PullLootIntent>().empty());
}

TEST(CharacterKeys, RepeatedPullKeyDownsOpenTheFilterOnceAndPullNothing) {
  HeroRig r;
  const int64_t& filters = r.controls.lootFilters;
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
  // A zero direction is the release of the stick. It trims the queue the way opposite keys do,
  // keeping the step under way.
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
  // The sign faces north, so it is read from the tile above it: (10, 13) for a sign at (10, 14).
  sign.facing = SignFacing::north;
  sign.lore = "The old road";
  r.signs = {sign};
  r.hero->onTap({10 * 16 + 5, 14 * 16 + 5});
  r.f.ex.runReady();
  EXPECT_TRUE(r.f.intentsOf<ReadSignIntent>().empty()) << "read only once there";
  // Walks until the request goes out, with 400 frames, about 13 seconds, as the limit. A walk that
  // never arrives then fails the checks below instead of hanging the test.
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
  // A floor made of small functions, with no map behind it. Each answers with a tile graphic for
  // its own spot and 0 elsewhere, so tap meanings are checked without a hero or a world.
  character_rules::TapFloor floor;
  floor.floorId = 100;
  floor.doorGid = [](int64_t x, int64_t y) { return x == 3 && y == 3 ? 6101 : 0; };
  floor.stashGid = [](int64_t x, int64_t y) { return x == 5 && y == 5 ? 6109 : 0; };
  floor.offerAltarGid = [](int64_t x, int64_t y) { return (x == 7 || x == 8) && y == 7 ? 6114 : 0; };
  FloorWorldFake records;
  // Only the left half of the altar has a record, though its graphic covers columns 7 and 8. A tap
  // on (8, 7) therefore counts as plain ground.
  records.offerAltars = {{7, 7}};
  floor.altars = &records;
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
  // The holy forge belongs to floor 100 alone; the same tile on floor 101 is ordinary ground.
  floor.floorId = 101;
  EXPECT_EQ(character_rules::resolveTap(floor, {90, 95}).kind, TapMeaningKind::ground);
}

TEST(CharacterTaps, LootNextToTheHeroIsTakenByTheTapElseWalkedTo) {
  HeroRig r;
  std::vector<TileXY> asked;
  bool taken = true;
  // Stands in for the loot port: it records the tile it was asked about and answers whether it
  // took the loot, which decides if the tap also becomes a walk.
  r.controls.lootTap = [&](int64_t x, int64_t y) {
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
    // Closes a ring of walls from 14 to 18 in both directions. Each pass sets one tile per side,
    // and the tile (16, 16) in the middle stays free, so the tap fails for want of a way and not
    // because its goal is a wall.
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
  // The list still has one entry in total: the reachable tap added none, and the failed one added
  // a single line. The first tap's route is gone as well.
  EXPECT_EQ(r.banners, (std::vector<std::string>{"No way there"}));
  EXPECT_FALSE(r.hero->activeClickRoute());
}

TEST(CharacterTaps, ANewTapDropsTheOldTapsSteps) {
  HeroRig r;
  r.hero->onTap({15 * 16, 10 * 16});
  ASSERT_TRUE(r.hero->activeClickRoute());
  EXPECT_EQ(r.hero->functionQueue.length(), 2u);
  r.hero->onTap({10 * 16, 15 * 16});
  // One tap queues two steps. Without the clearing the second tap would bring the length to four,
  // and the hero would walk to the old goal first.
  EXPECT_EQ(r.hero->functionQueue.length(), 2u) << "the first tap's steps are gone";
  ASSERT_TRUE(r.hero->activeClickRoute());
  EXPECT_EQ(r.hero->activeClickRoute()->goalY, 15);
}

// ---- steps and refusals ----------------------------------------------------------------------

TEST(CharacterSteps, EveryStepIsPublishedWithTheNextSequence) {
  HeroRig r;
  r.press(key('d'));
  // At 32 units a second a 16-unit tile takes half a second, so 1.6 s covers three tiles and
  // begins a fourth.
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
  // The pickup made on arrival names only the tile; no single piece of loot is picked out.
  EXPECT_FALSE(pickups[0]->lootKey);
}

// A click route from (10, 10) east to (15, 10), walked until its second step
// (11, 10) -> (12, 10) has been published.
struct RefusedRoute {
  HeroRig r;
  RefusedRoute() {
    EXPECT_TRUE(r.hero->clickMoveTo(GridPosition::fromXY(15, 10)));
    // Stops on the frame that publishes the second step. The hero has then finished the first one,
    // so a refusal of step 1 arrives late and has to undo ground already covered.
    for (int i = 0; i < 200 && r.moveStarts().size() < 2; ++i) r.hero->update(1.0 / 60);
    EXPECT_EQ(r.moveStarts().size(), 2u);
  }
  // Refuses a step on floor 7 and names (10, 10) as the hero's true tile. The default sequence 1
  // is the step onto (11, 10).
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
  // The tile struck off is the one the refused step led to, found through its sequence number; the
  // refusal itself carries only the tile to return to.
  EXPECT_TRUE(route->isRejectedTile(11, 10));
  ASSERT_TRUE(t.r.hero->moveQueue.isNotEmpty());
  EXPECT_NE(t.r.hero->moveQueue.first(), GridPosition::fromXY(11, 10)) << "the new path goes around";
  // 0.9 s is inside the one-second ban and the 0.2 s that follow go past it. The route is fetched
  // again after each run instead of reusing the earlier pointer.
  t.r.frames(0.9);
  ASSERT_TRUE(t.r.hero->activeClickRoute());
  EXPECT_TRUE(t.r.hero->activeClickRoute()->isRejectedTile(11, 10));
  t.r.frames(0.2);
  ASSERT_TRUE(t.r.hero->activeClickRoute());
  EXPECT_FALSE(t.r.hero->activeClickRoute()->isRejectedTile(11, 10));
}

TEST(CharacterSteps, ANonRepathableRefusalOnlySnaps) {
  // These reasons concern the hero and not the tile, so another path would not help. One carries a
  // value after a colon and has to be recognised with it.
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
  // The same sequence number a second time. Applying it again would snap the walking hero back and
  // count a second refusal towards the limit.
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
    // Sixty frames make one second, twice the time of a step, so a new step has to begin within
    // the loop.
    for (int i = 0; i < 60 && r.moveStarts().size() == before; ++i) r.hero->update(1.0 / 60);
    ASSERT_GT(r.moveStarts().size(), before) << n;
    const MoveStartIntent last = r.moveStarts().back();
    // Alternates between rows 10 and 12, so the hero is put back on a different row from the one
    // it stepped from.
    const int64_t y = last.fromY == 10 ? 12 : 10;
    r.hero->applyAuthorityMoveRejected(7, last.moveSeq, "desync", 10, y);
    // The 24th refusal still gets a new path. The 25th ends the route and empties the queue, so an
    // endless exchange of step and refusal cannot develop.
    if (n <= 24) {
      ASSERT_TRUE(r.hero->activeClickRoute()) << n;
      EXPECT_EQ(r.hero->activeClickRoute()->blockedCount(), n);
    }
  }
  EXPECT_FALSE(r.hero->activeClickRoute());
  EXPECT_TRUE(r.hero->moveQueue.isEmpty());
}

// The crypt asks level 30 of who enters, for the length of a test.
struct CryptAtLevel30 {
  // A copy of the whole table, taken before the constructor body runs. Binding replaces the full
  // list, so the destructor needs this copy to put the old classes back.
  std::vector<DungeonClassDef> before = DungeonClasses::all();
  CryptAtLevel30() {
    std::vector<DungeonClassDef> classes = before;
    DungeonClassDef crypt;
    crypt.id = "crypt";
    crypt.minimumLevel = 30;
    classes.push_back(crypt);
    DungeonClasses::bind(std::move(classes));
  }
  ~CryptAtLevel30() { DungeonClasses::bind(before); }
};

TEST(CharacterSteps, HeldStepsIntoWallsAndLockedStairs) {
  const CryptAtLevel30 crypt;
  DungeonFloor floor;
  // The rig's hero walks on floor 7, so the stair has to be registered under that id. The registry
  // is global, which is why the floor is removed again at the end.
  floor.id = 7;
  DungeonStair stair;
  stair.x = 11;
  stair.y = 10;
  stair.toFloor = 8;
  // The stair has no level of its own; the limit of 30 comes from the class it opens.
  stair.opensInstance = "crypt";
  floor.stairs = {stair};
  DungeonFloors::registerFloor(floor);
  {
    HeroRig r(10, 10, [](LayerMap& l) { l["obstacles"].set(10, 9, -2); }, /*level=*/20);
    r.press(key('w'));  // a wall: nothing queued, nothing said
    EXPECT_TRUE(r.hero->moveQueue.isEmpty());
    EXPECT_TRUE(r.banners.empty());
    // W is let go before D is pressed. With both held the step would be a diagonal to (11, 9) and
    // would miss the stair.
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
    // Looks at the target of each published step, not only at the end of the walk, so a path
    // crossing the stair would be noticed.
    for (const auto& s : r.moveStarts()) EXPECT_FALSE(s.fromX + s.dirX == 11 && s.fromY + s.dirY == 10);
  }
  {
    // Exactly the required level: the limit is inclusive, so 30 passes where 20 did not.
    HeroRig r(10, 10, {}, /*level=*/30);
    r.press(key('d'));
    EXPECT_FALSE(r.hero->moveQueue.isEmpty()) << "high enough: the stair is a step like any other";
  }
  DungeonFloors::unregisterFloor(7);
}

TEST(CharacterSteps, FightStatusKeepsTheHeroOutOfProtectedGround) {
  HeroRig r(10, 10, [](LayerMap& l) { l["ground"].set(11, 10, WorldTiles::kNonPvp); });
  // No frame runs in this test, so the five seconds hold for each of the checks that follow.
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
  // Cancelled first and then moved, so no leftover step belongs to the old tile. From here the
  // fight status blocks leaving the protected tile, just as it blocked entering it.
  r.place(11, 10);
  EXPECT_FALSE(r.hero->clickMoveTo(GridPosition::fromXY(14, 14)));
  EXPECT_FALSE(r.hero->activeClickRoute());
}

TEST(CharacterSteps, ArrivingAtTheGoalDropsTheRoute) {
  HeroRig r;
  ASSERT_TRUE(r.hero->clickMoveTo(GridPosition::fromXY(12, 10)));
  // Two tiles take one second at the starting speed; the extra 0.2 s lets the arrival itself be
  // handled.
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
  // Slightly more than the six seconds granted. The protection ends at exactly 0, and the tile
  // under the hero decides again.
  r.frames(6.1);
  EXPECT_EQ(r.hero->protectionSeconds, 0);
  EXPECT_FALSE(r.hero->isOnNonPvpGround());
  r.place(12, 12);
  EXPECT_TRUE(r.hero->isOnNonPvpGround());
  // A quest master's square is safe ground as well: Nib's, on floor -1.
  r.floorId = -1;
  r.place(128, 67);
  EXPECT_TRUE(r.hero->isOnNonPvpGround());
  r.place(129, 67);
  EXPECT_FALSE(r.hero->isOnNonPvpGround());

  const int64_t& forges = r.controls.highForges;
  r.floorId = 100;
  // Column 87 is three columns from the forge tile at (90, 95) and still near enough; column 86 is
  // not.
  r.place(87, 95);
  EXPECT_TRUE(r.hero->tryOpenHolyForgeIfNear());
  r.place(86, 95);
  EXPECT_FALSE(r.hero->tryOpenHolyForgeIfNear());
  r.floorId = 101;
  r.place(87, 95);
  EXPECT_FALSE(r.hero->tryOpenHolyForgeIfNear());
  // The three attempts open the forge once. A refused attempt, whether too far away or on another
  // floor, must not reach the controls.
  EXPECT_EQ(forges, 1);
}

}  // namespace
