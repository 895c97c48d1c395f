// Solo play: the fixed step from the frame loop, submissions and the sync.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "components/catalogs/item_import.h"
#include "components/game/items/item_factory.h"
#include "components/game/items/stash_state_manager.h"
#include "core/cached_floor_map.h"
#include "sim/protocol/events.h"
#include "sim/protocol/intents.h"
#include "imports/tile_collision.h"
#include "sim/world/headless_dungeon_state.h"
#include "client/sim_bridge/bridge_fakes.h"

namespace vorthune::bridge_test {
namespace {

// Both layers of the rig's floor come from here: a square matrix whose cells all hold one value,
// so no test depends on a particular tile being special.
LayerMatrix loopFilled(int64_t side, int64_t value) {
  LayerMatrix m(side, side);
  for (int64_t y = 0; y < side; ++y)
    for (int64_t x = 0; x < side; ++x) m.set(x, y, value);
  return m;
}

// A bridge rig whose world can step at once: its floor is registered as 20 by 20 tiles, ground 1
// and obstacles 0 everywhere, so the tests may use tiles such as 5,5 or 9,6 without checking for
// walls.
struct SoloRig : BridgeRig {
  // Passed to the world by address, so it is a member and not a local of the constructor, which
  // would be gone before the first tick.
  TileCollision table;
  SoloRig() {
    LayerMap layers{{"ground", loopFilled(20, 1)}, {"obstacles", loopFilled(20, 0)}};
    b().world().ensureFloorMap(floor, CachedFloorMap(20, 20, layers), {}, &table);
  }
  // Seconds the world has taken in but not yet spent on a step; after a 0.12 s frame that runs one
  // 0.05 s step this reads 0.07.
  double carried() { return b().world().accumulator().accumulated(); }
};

// Ten seconds in 200 steps makes a step 0.05 s, so every third frame at 60 Hz runs one. Three
// sixtieths equal 0.05 only up to rounding, and the exact count of 200 fails if that error ever
// costs or adds a step.
TEST(BridgeTick, SixtyHertzForTenSecondsRunsExactlyTwoHundredStepsNeverTwoInAFrame) {
  SoloRig r;
  int64_t before = r.b().world().stepsRun();
  for (int frame = 0; frame < 600; ++frame) {
    r.b().tick(1.0 / 60.0);
    const int64_t now = r.b().world().stepsRun();
    ASSERT_LE(now - before, 1) << "frame " << frame;
    // Moving the mark each frame makes the assertion compare neighbouring frames, so a double step
    // is caught on the frame where it happens and not averaged out by the total.
    before = now;
  }
  EXPECT_EQ(r.b().world().stepsRun(), 200);
}

TEST(BridgeTick, EachStepHandsTheHeroTheWorldsStalkFocus) {
  SoloRig r;
  // 0.06 s is a little more than one step: this frame runs one and leaves 0.01, the next 0.06 runs
  // one and leaves 0.02, and the last 0.001 stays short of a step.
  r.b().tick(0.06);
  ASSERT_FALSE(r.character.stalkFocus.empty()) << "no copy after a step";
  EXPECT_EQ(r.character.stalkFocus.back(), std::make_pair(0.0, 0.0));
  // The world grows and keeps the focus; the hero only shows what it says.
  HeadlessActor* local = r.b().world().state().actorState("local");
  ASSERT_TRUE(local);
  // The bonus is set on the world's actor and not on the character, so a copy of 1.25 can only
  // have come out of the world.
  local->stalk = true;
  local->stalkFocusBonus = 1.25;
  const size_t copies = r.character.stalkFocus.size();
  r.b().tick(0.06);
  // One more entry than before means one copy for the one step, and no second copy from elsewhere
  // in the frame.
  ASSERT_EQ(r.character.stalkFocus.size(), copies + 1);
  EXPECT_DOUBLE_EQ(r.character.stalkFocus.back().first, 1.25);
  // A frame that runs no step copies nothing.
  r.b().tick(0.001);
  EXPECT_EQ(r.character.stalkFocus.size(), copies + 1);
}

TEST(BridgeTick, TheHerosCombatSkillsSeedTheWorldAndItsTrainingComesBack) {
  SoloRig r;
  // Set before the first tick because that step creates the local actor, and the actor takes its
  // starting skills from the character.
  r.character.combat.setLevel(CombatSkill::fire, 3);  // as the save gave them
  r.b().tick(0.06);
  HeadlessActor* local = r.b().world().state().actorState("local");
  ASSERT_TRUE(local);
  EXPECT_EQ(local->combatSkills.levelOf(CombatSkill::fire), 3) << "the world trains on from the save's skills";
  // The counter rises when the bridge writes skills to the character. Seeding makes both sides
  // equal, so a copy here would only write back what was just read.
  EXPECT_EQ(r.character.combatSkillCopies, 0) << "nothing new to hand back";

  // What the world trains comes back once, and is not written over.
  local->combatSkills.addXp(CombatSkill::sword, 500);
  // Both directions meet in this step: the world's 500 xp must go out to the hero before the
  // hero's older skills could be taken for a change and seeded over them.
  r.b().tick(0.06);
  EXPECT_EQ(r.character.combatSkillCopies, 1);
  EXPECT_EQ(r.character.combat.xpOf(CombatSkill::sword), 500);
  // Nothing was trained since the last copy, so the counter stays at 1 and the world keeps its 500
  // xp.
  r.b().tick(0.06);
  EXPECT_EQ(r.character.combatSkillCopies, 1);
  EXPECT_EQ(local->combatSkills.xpOf(CombatSkill::sword), 500);

  // A change on the hero's side (a save restored) seeds the world again.
  r.character.combat = {};
  r.b().tick(0.06);
  // The whole progression is compared, so the trained sword xp has to be gone as well as the fire
  // level: when the hero's side changes, it replaces the world's and is not merged with it.
  EXPECT_EQ(local->combatSkills, ElementProgression{});
}

TEST(BridgeTick, LongFrameRunsOneStepAndCarriesTheRest) {
  SoloRig r;
  // 0.12 s holds two whole steps, yet one runs and 0.07 is carried. The next frame adds 0.01,
  // making 0.08, runs the second step and leaves 0.03; the backlog is worked off one step per
  // frame.
  r.b().tick(0.12);
  EXPECT_EQ(r.b().world().stepsRun(), 1);
  EXPECT_NEAR(r.carried(), 0.07, 1e-9);
  r.b().tick(0.01);
  EXPECT_EQ(r.b().world().stepsRun(), 2);
  EXPECT_NEAR(r.carried(), 0.03, 1e-9);
}

TEST(BridgeTick, ZeroNegativeAndNonFiniteFramesAddNothing) {
  SoloRig r;
  // All four values go through the same rig, so anything one of them left behind would also fail
  // the checks of the next. NaN needs its own case because every ordered comparison with it is
  // false, and infinity because it passes a test for being positive.
  for (double dt : {0.0, -1.0, std::numeric_limits<double>::infinity(), std::nan("")}) {
    r.b().tick(dt);
    EXPECT_EQ(r.b().world().stepsRun(), 0) << dt;
    EXPECT_EQ(r.carried(), 0) << dt;
  }
  // The wallet timer runs on the same frame time, so a bad value must be dropped before it reaches
  // either clock.
  EXPECT_EQ(r.b().walletRefreshSeconds(), 0);
}

TEST(BridgeTick, CarriedTimeIsCappedSoAStallIsNotReplayedFasterLater) {
  SoloRig r;
  // Ten frames bring 2.5 s and the ten steps use 0.5 s. Without a cap the other 2 s would stay as
  // forty owed steps, run one per frame long after the stall.
  for (int i = 0; i < 10; ++i) r.b().tick(0.25);  // frames slower than the step
  EXPECT_EQ(r.b().world().stepsRun(), 10);
  // The small slack covers rounding in the accumulator, not a looser cap.
  EXPECT_LE(r.carried(), GameWorldSimBridge::kMaxCarriedSeconds + 1e-12);
}

TEST(BridgeTick, WithoutTheAuthorityNothingRunsNotEvenTheWalletTimer) {
  SoloRig r;
  r.session.authority = false;
  // Signed in on purpose: over the 100 s that follow, a load that does not happen is then due to
  // the lacking authority and not to a signed-out account.
  r.account.signedInFlag = true;
  for (int i = 0; i < 400; ++i) r.b().tick(0.25);
  EXPECT_EQ(r.b().world().stepsRun(), 0);
  EXPECT_EQ(r.b().walletRefreshSeconds(), 0);
  EXPECT_EQ(r.account.loads, 0);
  EXPECT_FALSE(r.b().world().hasLocalActor()) << "the character is written only by the authority";
}

TEST(BridgeWallet, SignedOutZeroesAtOnceAndLoadsAreNeverStacked) {
  SoloRig r;
  // Coins left from an earlier session; a refresh while signed out must clear them without asking
  // the account service.
  r.character.coins = 9;
  r.b().refreshAccountVyreWallet();
  EXPECT_EQ(r.character.coins, 0);
  EXPECT_EQ(r.account.loads, 0);
  r.account.signedInFlag = true;
  // The first ask starts a load that stays open until the test answers it. The two that follow
  // find it under way and are remembered together as one repeat.
  r.b().refreshAccountVyreWallet();
  r.b().refreshAccountVyreWallet();
  r.b().refreshAccountVyreWallet();
  ASSERT_EQ(r.account.loads, 1);
  // Answering by hand sets the coins and starts the remembered repeat within the same call, which
  // is why the load count is already 2 on return.
  r.account.pending[0](42, "");
  EXPECT_EQ(r.character.coins, 42);
  EXPECT_EQ(r.account.loads, 2) << "three asks during one load cause exactly one more";
  // A failed load is not treated as "keep the last value": with account_required the 42 coins go
  // to 0 and the player is told why.
  r.account.pending[1](std::nullopt, "account_required");
  EXPECT_EQ(r.character.coins, 0);
  ASSERT_FALSE(r.hud.banners.empty());
  EXPECT_EQ(r.hud.banners.back(),
            "Signed out of your account: it was signed in on another device or the session expired.");
}

TEST(BridgeSubmit, MoveIntentComesBackAsItsEventsInTheSameCall) {
  SoloRig r;
  // Positions are in pixels with 16 to a tile, so this is tile 5,5, the same tile the intent names
  // as its start.
  r.character.x = 5 * 16;
  r.character.y = 5 * 16;
  r.b().tick(0.05);  // the first step creates the local actor
  // The tick's own step may have left event lists here; clearing them lets the size check below
  // count just those of the submission.
  r.hud.sounds.clear();
  r.b().submitAndApply(makeIntent(MoveStartIntent{
      .actorId = "local", .floorId = 200, .fromX = 5, .fromY = 5, .dirX = 1, .dirY = 0, .speed = 0, .moveSeq = 1}));
  ASSERT_EQ(r.hud.sounds.size(), 1u) << "one event list, applied at once";
  bool moved = false;
  // The target tile is the start plus the direction, 5 + 1 = 6. If the list held several move
  // events, the last would decide.
  for (const auto& e : r.hud.sounds[0])
    if (auto m = eventAs<MoveStartedEvent>(e)) moved = m->actorId == "local" && m->toX == 6;
  EXPECT_TRUE(moved);
}

TEST(BridgeSubmit, OpeningTheSoloStashAnswersItWithoutWritingTheSave) {
  SoloRig r;
  r.map.stashTiles = {{5, 5}};
  // Tile 6,5, right beside the stash at 5,5. The tick that follows carries this position to the
  // world's actor, which is what the stash rules look at.
  r.character.x = 6 * 16;
  r.character.y = 5 * 16;
  r.b().tick(0.05);
  r.b().submitAndApply(makeIntent(OpenStashIntent{{"local", 200, 5, 5, "stash-1-1"}}));
  ASSERT_EQ(r.hud.stashUpdates.size(), 1u);
  EXPECT_EQ(r.hud.stashUpdates.back(), SimEventKind::stashUpdated);
  // Opening is a read, so it makes the stash available as a snapshot but must not cause a save.
  EXPECT_EQ(r.save.writes, 0);
  EXPECT_TRUE(r.b().soloStashSnapshot().has_value());
  r.session.isConnectedFlag = true;  // on a world server the solo stash is not touched
  r.session.id = "srv-1";
  // The count stays at the one answer from before: connected, the request is not answered from the
  // solo stash.
  r.b().submitAndApply(makeIntent(OpenStashIntent{{"srv-1", 200, 5, 5}}));
  EXPECT_EQ(r.hud.stashUpdates.size(), 1u);
}

// A stash request names its place and amounts itself: each is checked
// against the local actor by the stash rules; every access failure reads
// "notNearStash".
TEST(BridgeSubmit, StashRequestsAreCheckedAgainstTheActor) {
  SoloRig r;
  r.map.stashTiles = {{5, 5}};
  // Tile 6,6 touches the stash at 5,5 only by its corner, so the first case also shows that
  // diagonal reach is enough.
  r.character.x = 6 * 16;
  r.character.y = 6 * 16;
  // The deposit case asks for 41, one more than this, to hit the limit exactly.
  r.character.goldCount = 40;
  r.b().tick(0.05);
  std::vector<std::string> errors;
  struct Case {
    const char* name;
    SimIntentPtr intent;
    std::optional<const char*> error;  // none: answered with the stash
  };
  // Each request has its own id, since a repeated id gets its earlier answer and would skip the
  // check under test. The cases share one rig and none puts gold in, so withdrawing even 1 from
  // the stash is too much.
  const Case cases[] = {
      {"at the stash", makeIntent(OpenStashIntent{{"local", 200, 5, 5, "a"}}), std::nullopt},
      {"another floor", makeIntent(OpenStashIntent{{"local", 201, 5, 5, "b"}}), "notNearStash"},
      {"no stash there", makeIntent(OpenStashIntent{{"local", 200, 6, 5, "c"}}), "notNearStash"},
      {"another actor's name changes nothing", makeIntent(OpenStashIntent{{"someone", 200, 5, 5, "d"}}),
       std::nullopt},
      {"more gold than carried", makeIntent(StashGoldDepositIntent{{"local", 200, 5, 5, "e"}, 41}), "insufficientGold"},
      {"no gold at all", makeIntent(StashGoldDepositIntent{{"local", 200, 5, 5, "f"}, 0}), "insufficientGold"},
      {"gold the stash does not hold", makeIntent(StashGoldWithdrawIntent{{"local", 200, 5, 5, "g"}, 1}),
       "insufficientGold"},
  };
  for (const auto& c : cases) {
    // Both lists are emptied before each request, so an answer belongs to this case alone.
    r.hud.stashUpdates.clear();
    r.hud.stashErrors.clear();
    r.b().submitAndApply(c.intent);
    if (c.error) {
      ASSERT_EQ(r.hud.stashErrors.size(), 1u) << c.name;
      EXPECT_EQ(r.hud.stashErrors.back(), *c.error) << c.name;
    } else {
      EXPECT_EQ(r.hud.stashUpdates, (std::vector<SimEventKind>{SimEventKind::stashUpdated})) << c.name;
    }
  }
  // Walking away: the stash is out of reach.
  r.character.x = 9 * 16;
  // Moving the character is not enough: a step has to carry the new tile to the actor before the
  // request is checked.
  r.b().tick(0.05);
  r.hud.stashErrors.clear();
  r.b().submitAndApply(makeIntent(OpenStashIntent{{"local", 200, 5, 5, "h"}}));
  EXPECT_EQ(r.hud.stashErrors, (std::vector<std::string>{"notNearStash"}));
  // A known request id is answered as before, not looked at again.
  r.hud.stashErrors.clear();
  r.hud.stashUpdates.clear();
  // Id "a" was granted beside the stash and gets that answer again, although the actor now stands
  // four tiles off and the fresh id "h" was just refused there.
  r.b().submitAndApply(makeIntent(OpenStashIntent{{"local", 200, 5, 5, "a"}}));
  EXPECT_EQ(r.hud.stashUpdates.size(), 1u);
  EXPECT_TRUE(r.hud.stashErrors.empty());
}

// Vyre Watch's stash in solo play: an item and gold go in and come back, a
// row goes in at once, and the stash a restarted program loads from the save
// is the one it held; a request from another tile changes nothing.
TEST(BridgeSubmit, SoloStashChangesReachTheSaveAndSurviveARestart) {
  // The item classes are global to the process, so they are reset here and at the end to keep
  // these three from mixing with those of other tests.
  ItemImport::reset();
  ItemImport::ingestJsonString(R"({"items":[
      {"id":502,"name":"Club","kind":"weapon","damage":10,"group":0},
      {"id":436,"name":"Arrow","kind":"ammo","damage":2,"stackSize":100},
      {"id":700,"name":"Ring","kind":"ring"}]})",
                               false);
  // Lives outside the inner block to carry the saved data past the end of the first rig, which
  // stands for the program that is closed.
  FakeSave kept;
  {
    SoloRig r;
    r.map.stashTiles = {{5, 5}};
    r.character.x = 6 * 16;
    r.character.y = 5 * 16;
    r.character.goldCount = 100;
    r.character.bag.addItem(ItemFactory::create(502, false, {}));
    r.character.bag.addItem(ItemFactory::create(436, false, {.count = 10}));
    r.character.bag.addItem(ItemFactory::create(700, false, {}));
    r.b().tick(0.05);
    // Fills in what every stash request shares, the actor and the stash's tile, and returns the
    // errors of this one request; an empty list means it was accepted.
    auto send = [&](auto intent) {
      intent.actorId = "local";
      intent.floorId = 200;
      intent.tileX = 5;
      intent.tileY = 5;
      r.hud.stashErrors.clear();
      r.b().submitAndApply(makeIntent(std::move(intent)));
      return r.hud.stashErrors;
    };
    StashDepositIntent club;
    club.inventoryIndex = 0;
    club.stashSlot = 0;
    EXPECT_TRUE(send(club).empty());
    StashGoldDepositIntent gold;
    gold.amount = 50;
    EXPECT_TRUE(send(gold).empty());
    EXPECT_EQ(r.character.goldCount, 50);
    ASSERT_EQ(r.character.bag.items.size(), 2u);
    // One write for the club and one for the gold: a change is saved when it is made, not gathered
    // up for later.
    EXPECT_EQ(r.save.writes, 2);
    StashWithdrawIntent back;
    // The club returns to the end of the bag, giving arrows, ring, club. That order decides the
    // slots checked after the restart.
    back.stashSlot = 0;
    EXPECT_TRUE(send(back).empty());
    StashGoldWithdrawIntent goldBack;
    goldBack.amount = 20;
    EXPECT_TRUE(send(goldBack).empty());
    // 100 less 50 plus 20 is 70, which leaves 30 in the stash for the last check.
    EXPECT_EQ(r.character.goldCount, 70);
    EXPECT_EQ(r.character.bag.items.size(), 3u);
    StashDepositAllIntent weapons;
    // Arrows count as weapons for this category, so both they and the club go in and the ring
    // alone stays.
    weapons.category = ItemCategory::weapons;
    EXPECT_TRUE(send(weapons).empty());
    ASSERT_EQ(r.character.bag.items.size(), 1u) << "the ring is no weapon";
    EXPECT_EQ(r.character.bag.items[0]->classId, 700);
    // Standing two tiles off, nothing changes.
    r.character.x = 8 * 16;
    r.b().tick(0.05);
    // Compared with the count just before the refused request, so the test does not rely on how
    // many writes the earlier ones made.
    const int writes = r.save.writes;
    EXPECT_EQ(send(StashDepositIntent{}), (std::vector<std::string>{"notNearStash"}));
    EXPECT_EQ(r.save.writes, writes);
    kept.saved = r.save.saved;
  }
  SoloRig again;
  // Handed over before the first tick and the first stash request, so the new bridge finds it
  // whenever it loads the stash.
  again.save.saved = kept.saved;
  again.map.stashTiles = {{5, 5}};
  again.character.x = 6 * 16;
  again.character.y = 5 * 16;
  again.b().tick(0.05);
  again.b().submitAndApply(makeIntent(OpenStashIntent{{"local", 200, 5, 5, "open"}}));
  ASSERT_TRUE(again.b().soloStashSnapshot());
  const std::vector<StashTabSnapshot> tabs = stashTabsOf(*again.b().soloStashSnapshot());
  ASSERT_EQ(tabs.size(), 1u);
  // Both slots are checked before they are read below, since reading an empty one would be
  // undefined.
  ASSERT_TRUE(tabs[0].slots[0] && tabs[0].slots[1]);
  // The withdrawn club came back at the bag's end, so the arrows went in first.
  EXPECT_EQ(tabs[0].slots[0]->itemClassId, 436);
  EXPECT_EQ(tabs[0].slots[0]->count, 10);
  EXPECT_EQ(tabs[0].slots[1]->itemClassId, 502);
  EXPECT_EQ(stashGoldOf(*again.b().soloStashSnapshot()), 30);
  ItemImport::reset();
}

// A new character's doll tutorial starts with the first step of the world
// that holds it, once; the done flag it earns stays with the character.
TEST(BridgeTick, TheDollTutorialStartsForANewCharacterAndEndsOnDone) {
  SoloRig r;
  // One 0.05 s step is enough to set the started flag, and it must show on the character as well
  // as on the world's actor.
  r.b().tick(0.05);
  EXPECT_TRUE(r.character.flags.isTrue("tutorial.training_doll.started"));
  const HeadlessActor* local = r.b().world().state().actorState("local");
  ASSERT_TRUE(local);
  EXPECT_TRUE(local->storyFlags.isTrue("tutorial.training_doll.started"));
  DollTutorialDoneIntent done;
  done.actorId = "local";
  r.b().submitAndApply(makeIntent(std::move(done)));
  EXPECT_TRUE(r.character.flags.isTrue("tutorial.training_doll.done"));
  // A trained character is never enrolled.
  SoloRig veteran;
  // A little sword xp is all that makes this character count as trained. It gets two steps, so a
  // start that came one step late would be caught too.
  veteran.character.combat.setXp(CombatSkill::sword, 10);
  veteran.b().tick(0.05);
  veteran.b().tick(0.05);
  EXPECT_FALSE(veteran.character.flags.isTrue("tutorial.training_doll.started"));
}

// ---- the local actor and monster sync -------------------------------------------------

TEST(BridgeSync, DeadCharacterIsWrittenWithZeroHitPointsAndEqualSkillsKeepTheirMap) {
  SoloRig r;
  r.character.skills.set("fire_1", 2);
  r.b().syncLocalActorFromCharacter();
  const HeadlessActor* a = r.b().world().state().actorState("local");
  ASSERT_TRUE(a);
  // The revision changes when the map is replaced, so it shows a needless write that comparing the
  // points could not.
  const uint64_t revision = a->skillPoints.revision();
  r.character.isDead = true;
  // Dead with 40 hit points left over: the death flag has to win, or the world would go on with a
  // living actor.
  r.character.hp = 40;
  r.b().syncLocalActorFromCharacter();
  EXPECT_EQ(a->hp, 0);
  EXPECT_EQ(a->skillPoints.revision(), revision) << "an equal map is not replaced";
  r.character.skills.set("fire_1", 3);
  r.b().syncLocalActorFromCharacter();
  EXPECT_NE(a->skillPoints.revision(), revision);
  EXPECT_EQ(a->skillPoints.get("fire_1"), 3);
}

TEST(BridgeSync, MonstersRegisterAgainOnlyWhenTheirIdentityChangesAndAfterARestore) {
  SoloRig r;
  FakeMonster& m = r.creatures.add(7, 200, 64, 64);
  r.creatures.add(8, 200, 96, 64);
  r.b().syncLocalActorFromCharacter();
  // Two monsters and one sync make one registration, so the counter counts whole sets and not
  // single monsters.
  EXPECT_EQ(r.b().monsterRegistrations(), 1);
  // One edit to the rig and whether the next sync must register the monsters again.
  struct Change {
    const char* what;
    std::function<void()> apply;
    bool registers;
  };
  // The edits pile up on the same monsters, so each is judged by how far the counter moves.
  // Position, hit points and death change during ordinary play and must not register; the restore
  // edits no monster but makes the bridge forget what it registered.
  const Change changes[] = {
      {"position", [&] { m.x += 16; }, false},
      {"hit points", [&] { m.hp = 3; }, false},
      {"death", [&] { m.isDead = true; }, false},
      {"floor", [&] { m.floor = 201; }, true},
      {"spawn key", [&] { m.spawnKey = "node-a"; }, true},
      {"creature id", [&] { m.sprite = 9; }, true},
      {"set", [&] { r.creatures.add(9, 200, 128, 64); }, true},
      {"restore", [&] { r.b().restoreMonsterWorldForgetRegistrations(); }, true},
  };
  for (const auto& c : changes) {
    const int64_t before = r.b().monsterRegistrations();
    c.apply();
    r.b().syncLocalActorFromCharacter();
    EXPECT_EQ(r.b().monsterRegistrations() - before, c.registers ? 1 : 0) << c.what;
  }
}

TEST(BridgeSync, FreezeSeedsStunAndFreezeAPlainStunOnlyStun) {
  SoloRig r;
  FakeMonster& frozen = r.creatures.add(7, 200, 64, 64);
  // Both monsters carry the same 2 s of stun, so the frozen flag alone explains the difference in
  // the world's freeze time.
  frozen.stun = 2;
  frozen.isFrozen = true;
  FakeMonster& stunned = r.creatures.add(8, 200, 96, 64);
  stunned.stun = 2;
  r.b().syncLocalActorFromCharacter();
  const auto* f = r.b().world().state().monster(7);
  const auto* s = r.b().world().state().monster(8);
  ASSERT_TRUE(f && s);
  EXPECT_DOUBLE_EQ(f->stunRemainingSeconds, 2);
  EXPECT_DOUBLE_EQ(f->freezeRemainingSeconds, 2);
  EXPECT_DOUBLE_EQ(s->stunRemainingSeconds, 2);
  EXPECT_DOUBLE_EQ(s->freezeRemainingSeconds, 0);
}

TEST(BridgeSync, TheLivingCharacterBlocksItsTileForEveryoneButLocal) {
  SoloRig r;
  r.character.x = 3 * 16;
  r.character.y = 4 * 16;
  // No tick or sync comes first, so the answer has to follow the character's position as it is
  // now. The last argument names who wants to walk; an empty name counts as somebody else.
  EXPECT_FALSE(r.b().canWalkShownTile(3, 4, ""));
  EXPECT_FALSE(r.b().canWalkShownTile(3, 4, "vp-1"));
  EXPECT_TRUE(r.b().canWalkShownTile(3, 4, "local"));
  // Death frees the tile at once, again without a sync in between.
  r.character.isDead = true;
  EXPECT_TRUE(r.b().canWalkShownTile(3, 4, ""));
  r.creatures.add(5, 200, 6 * 16, 6 * 16);
  EXPECT_FALSE(r.b().canWalkShownTile(6, 6, "local")) << "a living monster blocks its tile";
}

}  // namespace
}  // namespace vorthune::bridge_test
