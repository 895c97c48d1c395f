// The one door for events: order, rows and the combat and movement handlers.
#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "sim/protocol/events.h"
#include "client/sim_bridge/bridge_fakes.h"

namespace vorthune::bridge_test {
namespace {

// The second list holds a single event and moves both counters, which shows that the zeros before
// it come from the empty list and not from fakes that record nothing.
TEST(BridgeDispatch, AnEmptyListDoesNothingAtAll) {
  BridgeRig r;
  r.b().applyEvents({});
  EXPECT_TRUE(r.hud.sounds.empty());
  EXPECT_EQ(r.creatures.reconciles, 0);
  r.b().applyEvents({ev(DayNightClockEvent{})});
  EXPECT_EQ(r.hud.sounds.size(), 1u);
  EXPECT_EQ(r.creatures.reconciles, 1) << "a list ends with the collision push";
}

// The kill stands first in the list and still comes out last. The damage of both monsters keeps
// its list order, so only the kill is moved back.
TEST(BridgeDispatch, MonsterDamageIsShownBeforeItsKill) {
  BridgeRig r;
  r.creatures.add(7, 200, 16, 16);
  r.creatures.add(8, 200, 32, 16);
  r.b().applyEvents({ev(EntityKilledEvent{.entityId = 7}), ev(EntityDamagedEvent{.entityId = 7, .damageDealt = 3}),
                     ev(EntityDamagedEvent{.entityId = 8, .damageDealt = 2})});
  EXPECT_EQ(r.creatures.journal, (std::vector<std::string>{"damage 7", "damage 8", "kill 7"}));
}

// Online the same rows run for what is the bridge's; the server's monster
// poses, despawns and another player's casts are the replication's, and the
// batch sounds from there, whole, so nothing here plays it again.
TEST(BridgeDispatch, OnlineTheRowsLeaveTheServersMonstersAndSoundsToTheReplication) {
  // The rig starts as the host of its own world. Setting the flag and the id is enough to make the
  // bridge treat the next batch as a server's.
  BridgeRig r;
  r.session.isConnectedFlag = true;
  r.session.id = "a-1";
  r.creatures.add(7, 200, 16, 16);
  r.b().applyEvents(
      {ev(EntityKilledEvent{.entityId = 7}), ev(EntityDamagedEvent{.entityId = 7, .damageDealt = 3}),
       ev(EntitySnapshotEvent{.entityId = 9, .floorId = 200, .worldX = 16, .worldY = 16, .hp = 5, .alive = true}),
       ev(EntityDespawnedEvent{.entityId = 7}), ev(InstanceClosedEvent{.floorIds = {5, 6}})});
  // Damage and kill still reach the monster, and in the same order as offline. The despawn leaves
  // no entry.
  EXPECT_EQ(r.creatures.journal, (std::vector<std::string>{"damage 7", "kill 7"}));
  EXPECT_TRUE(r.creatures.findMonster(7)) << "the replication removes what it made";
  EXPECT_FALSE(r.creatures.findMonster(9)) << "a server's pose makes no monster here";
  EXPECT_TRUE(r.hud.sounds.empty());
  // The same rig goes back to hosting, so the silence above is due to the mode alone.
  r.session.isConnectedFlag = false;
  r.b().applyEvents({ev(DayNightClockEvent{})});
  EXPECT_EQ(r.hud.sounds.size(), 1u) << "this world's own batch sounds from here";
}

TEST(BridgeDispatch, AMonsterTurnsAsItsSnapshotSaysAndKeepsItsFacingWithoutOne) {
  BridgeRig r;
  FakeMonster& m = r.creatures.add(7, 200, 16, 16);
  // Both snapshots name the sprite the monster already has, so no change of sprite plays into the
  // facing.
  m.sprite = 5;
  r.b().applyEvents({ev(EntitySnapshotEvent{.entityId = 7, .floorId = 200, .worldX = 16, .worldY = 16, .hp = 5,
                                            .maxHp = 10, .alive = true, .spriteId = 5, .dirX = -1, .dirY = 0})});
  EXPECT_EQ(m.facing, (std::pair<int64_t, int64_t>{-1, 0}));
  r.b().applyEvents({ev(EntitySnapshotEvent{.entityId = 7, .floorId = 200, .worldX = 32, .worldY = 16, .hp = 5,
                                            .maxHp = 10, .alive = true, .spriteId = 5})});
  EXPECT_EQ(m.facing, (std::pair<int64_t, int64_t>{-1, 0})) << "no direction: the last one stays";
  // The new place shows that the second snapshot was applied and not dropped as a whole, which
  // would have kept the facing too.
  EXPECT_DOUBLE_EQ(m.x, 32);
}

// How a snapshot moves a monster drawn at (16, 16) on floor 200: a short
// step plays, a jump, a pull, a new floor or a standing summon's place is
// taken at once, and what reports no step the monster makes moves nothing.
TEST(BridgeDispatch, AMonstersSnapshotStepsSnapsOrOnlyTakesItsVitals) {
  // An event here holds only what decides the movement; the loop fills in the id, vitals and
  // sprite. `moves` lists the expected calls on the monster, as "step from>to at speed" or "snap
  // to".
  struct Case {
    const char* what;
    EntitySnapshotEvent e;
    std::vector<std::string> moves;
  };
  const MonsterDisposition summon{.ownerActorId = "local", .summonId = "s-1"};
  // Tiles are 16 wide. A moving snapshot is measured from its own start: 32 to 48 plays as one
  // tile although the monster is drawn at 16, while 16 to 64 snaps, even with the long slide
  // forced. A standing one without a start is measured from the drawn place: 24 away is walked, 8
  // and 48 away change nothing. Where a played step gives no speed, it runs at 40.
  const Case cases[] = {
      {"a one-tile step",
       {.floorId = 200, .worldX = 32, .worldY = 16, .fromX = 16, .fromY = 16, .speed = 80, .moving = true},
       {"step 16,16>32,16 at 80"}},
      {"a step from where the authority had it",
       {.floorId = 200, .worldX = 48, .worldY = 16, .fromX = 32, .fromY = 16, .moving = true},
       {"step 32,16>48,16 at 40"}},
      {"a jump of three tiles",
       {.floorId = 200, .worldX = 64, .worldY = 16, .fromX = 16, .fromY = 16, .moving = true},
       {"snap 64,16"}},
      {"a long slide",
       {.floorId = 200, .worldX = 64, .worldY = 16, .fromX = 16, .fromY = 16, .moving = true, .forceLongSlide = true},
       {"snap 64,16"}},
      {"a new floor", {.floorId = 201, .worldX = 16, .worldY = 16}, {"snap 16,16"}},
      {"a standing summon", {.floorId = 200, .worldX = 80, .worldY = 16, .disposition = summon}, {"snap 80,16"}},
      {"a step that starts where it ends",
       {.floorId = 200, .worldX = 64, .worldY = 16, .fromX = 64, .fromY = 16, .moving = true},
       {}},
      {"standing a tile and a half away", {.floorId = 200, .worldX = 40, .worldY = 16}, {"step 16,16>40,16 at 40"}},
      {"standing half a tile away", {.floorId = 200, .worldX = 24, .worldY = 16}, {}},
      {"standing three tiles away", {.floorId = 200, .worldX = 64, .worldY = 16}, {}},
      {"standing with a start of its own", {.floorId = 200, .worldX = 32, .worldY = 16, .fromX = 16, .fromY = 16}, {}},
  };
  for (const Case& c : cases) {
    // Each case needs a fresh rig, because a monster moved by the case before would no longer
    // stand at (16, 16).
    BridgeRig r;
    FakeMonster& m = r.creatures.add(7, 200, 16, 16);
    EntitySnapshotEvent e = c.e;
    e.entityId = 7;
    e.hp = 4;
    e.maxHp = 10;
    e.spriteId = m.sprite;
    r.b().applyEvents({ev(e)});
    EXPECT_EQ(m.moves, c.moves) << c.what;
    // The floor is compared in every case, so "a new floor" must end on 201 and all the others on
    // 200.
    EXPECT_EQ(m.floor, e.floorId) << c.what << ": its effects follow the snapshot's floor";
    EXPECT_EQ(m.hp, 4) << c.what << ": the vitals come in every case";
    EXPECT_EQ(m.owner, e.disposition) << c.what << ": and whom it belongs to";
  }
}

TEST(BridgeDispatch, DrainNoticesByRemainingSeconds) {
  // Only certain values get a text with a time: 300 is told as 5 minutes and 60 as a single
  // minute. A value in between such as 299 is not rounded, it gets the plain sentence.
  const std::pair<int64_t, const char*> cases[] = {
      {300, "This world is closing in 5 minutes. You will be moved to another world."},
      {60, "This world is closing in 1 minute."},
      {30, "This world is closing in 30 seconds."},
      {299, "This world is closing."},
  };
  for (const auto& [seconds, text] : cases) {
    BridgeRig r;
    r.b().applyEvents({ev(WorldDrainNoticeEvent{.remainingSeconds = seconds})});
    ASSERT_EQ(r.hud.banners.size(), 1u);
    EXPECT_EQ(r.hud.banners[0], text);
  }
}

TEST(BridgeCombat, CrowdControlOfAHitOnThePlayer) {
  struct Case {
    const char* kind;
    double statusSeconds, slowSeconds, slowFactor;
    std::vector<std::string> expected;
  };
  // A stun of 0.05 s is dropped while the slow beside it still counts, and one of 45 s is cut to
  // 30. A "slow" without slow seconds lasts its status seconds, here 2, and a factor of 0 becomes
  // 0.85. The last kind shows that a factor that is given, 0.4, is kept.
  const Case cases[] = {
      {"stun", 0.05, 2, 0.5, {"slow 2 0.5"}},
      {"stun", 1, 2, 0.5, {"stun 1", "slow 2 0.5"}},
      {"stun", 45, 0, 0, {"stun 30"}},
      {"slow", 2, 0, 0, {"slow 2 0.85"}},
      {"shard_ice_slow", 3, 0, 0.4, {"slow 3 0.4"}},
  };
  for (const auto& c : cases) {
    BridgeRig r;
    ActorDamagedEvent e;
    e.actorId = "local";
    e.hp = 90;
    e.maxHp = 100;
    e.statusKind = c.kind;
    e.statusSeconds = c.statusSeconds;
    e.slowSeconds = c.slowSeconds;
    e.slowFactor = c.slowFactor;
    r.b().applyEvents({ev(e)});
    EXPECT_EQ(r.character.cc, c.expected) << c.kind << " " << c.statusSeconds;
    EXPECT_EQ(r.character.hp, 90);
  }
}

// The slow fields are filled in on purpose. On the player they add a slow next to a stun, but on a
// monster with one of these kinds they must not slow anything.
TEST(BridgeCombat, MonsterHitAppliesOnlySlowsFreezesAndStuns) {
  for (const char* kind : {"confusion", "snare", "bleeding"}) {
    BridgeRig r;
    FakeMonster& m = r.creatures.add(7, 200, 16, 16);
    r.b().applyEvents({ev(EntityDamagedEvent{
        .entityId = 7, .damageDealt = 1, .statusKind = kind, .statusSeconds = 2, .slowSeconds = 2, .slowFactor = 0.5})});
    EXPECT_TRUE(m.cc.empty()) << kind;
  }
}

// Every shown hit on a monster asks the character's drains, with the
// monster's spot, or its last origin once it is gone; hits off the viewed
// floor or dealing nothing do not.
TEST(BridgeCombat, ShownMonsterHitsReachTheDrainsWithTheirPoint) {
  BridgeRig r;
  // Monster 7 stands on the viewed floor and 8 on another. 9 is gone but has a last origin, and 10
  // is unknown in both places, so its hit is passed on without a point.
  r.creatures.add(7, 200, 40, 24);
  r.creatures.add(8, 300, 10, 10);
  r.creatures.lastOrigins[9] = {64, 80};
  r.b().applyEvents({ev(EntityDamagedEvent{.entityId = 7, .damageDealt = 4, .element = "blood", .spellId = 9010,
                                           .sourceActorId = "someone"}),
                     ev(EntityDamagedEvent{.entityId = 8, .damageDealt = 4}),
                     ev(EntityDamagedEvent{.entityId = 7, .damageDealt = 0}),
                     ev(EntityDamagedEvent{.entityId = 9, .damageDealt = 2, .element = "fire"}),
                     ev(EntityDamagedEvent{.entityId = 10, .damageDealt = 2})});
  // Three of the five hits remain, in list order. A hit without an element counts as physical, and
  // a dash stands for a missing spell or point. The first hit came from "someone", yet its line
  // starts with "local" like the others.
  EXPECT_EQ(r.character.drainHits,
            (std::vector<std::string>{"local blood 9010 40,24", "local fire - 64,80", "local physical - -"}));
}

// Only the player's own leech heal is held for its swarm, with the gains of
// this heal; the landing notifies the vitals views.
TEST(BridgeCombat, OwnLeechHealsAreHeldUntilTheSwarmLands) {
  // `held` tells whether the heal waits for the swarm. `item` marks a heal that came from an item,
  // which is not held even when the player is its own source.
  struct Case {
    std::optional<std::string> source;
    std::optional<int64_t> spell, item;
    bool held;
  };
  // A heal by the player with neither spell nor item is held, and so are four spell ids; 9001 is
  // not. A leech spell from another source and a heal without any source go through at once.
  for (const Case& c : {Case{"local", std::nullopt, std::nullopt, true}, Case{"local", 9010, std::nullopt, true},
                        Case{"local", 9060, std::nullopt, true}, Case{"local", 9045, std::nullopt, true},
                        Case{"local", 9056, std::nullopt, true}, Case{"local", 9001, std::nullopt, false},
                        Case{"other", 9010, std::nullopt, false}, Case{std::nullopt, std::nullopt, std::nullopt, false},
                        Case{"local", std::nullopt, 301, false}}) {
    BridgeRig r;
    r.character.hp = 40;
    r.character.mp = 10;
    r.b().applyEvents({ev(ActorHealedEvent{.actorId = "local", .hp = 55, .maxHp = 100, .mana = 13, .maxMana = 50,
                                           .sourceActorId = c.source, .spellId = c.spell, .itemClassId = c.item})});
    const std::string what = c.source.value_or("-") + " " + std::to_string(c.spell.value_or(0));
    EXPECT_EQ(r.character.hp, 55) << what << ": the true value is set at once";
    if (!c.held) {
      EXPECT_TRUE(r.character.leechHolds.empty()) << what;
      continue;
    }
    // The gains are differences from the values set above: 55 - 40 = 15 health and 13 - 10 = 3
    // mana. They have to be taken before the new values overwrite the old ones.
    EXPECT_EQ(r.character.leechHolds, (std::vector<std::string>{"local 15 3"})) << what;
    // Read after the heal, so that notes made while it was applied don't count as the landing's.
    const int before = r.hud.vitalsNotes;
    // Calling an empty function would throw, so the test stops here if no release was handed over.
    ASSERT_TRUE(r.character.leechRelease);
    r.character.leechRelease();
    EXPECT_EQ(r.hud.vitalsNotes, before + 1) << what;
  }
  // A landing after the bridge is gone touches nothing.
  std::function<void()> late;
  {
    BridgeRig r;
    r.b().applyEvents({ev(ActorHealedEvent{.actorId = "local", .hp = 100, .maxHp = 100, .sourceActorId = "local"})});
    // The copy outlives the whole rig, as a swarm still in flight may outlive the bridge.
    late = r.character.leechRelease;
    r.bridge.reset();
  }
  ASSERT_TRUE(late);
  // The bridge, the hud and the character are all destroyed by now. The callback has to notice
  // this by itself; the test passes if the call returns without harm.
  late();
}

// The event's maximum of 80 is below the hero's 100 and is not taken over, while its health of 60
// is. It carries no mana, which must read as "unchanged" and not as 0, so the 7 stays.
TEST(BridgeCombat, AHealNeverLowersTheMaximumsAndKeepsManaItDoesNotCarry) {
  BridgeRig r;
  r.character.hp = 10;
  r.character.mp = 7;
  r.b().applyEvents({ev(ActorHealedEvent{.actorId = "local", .hp = 60, .maxHp = 80})});
  EXPECT_EQ(r.character.maxHp, 100);
  EXPECT_EQ(r.character.hp, 60);
  EXPECT_EQ(r.character.mp, 7);
  EXPECT_EQ(r.character.maxMp, 50);
}

TEST(BridgeCombat, LocalPlayerDeathOnTheLastHitAndItsClaimGoes) {
  BridgeRig r;
  // The claim is made first, so that its absence at the end means the death released it and not
  // that it was never there.
  r.b().collisionIndex().reconcileActor("local", 200, 3, 3);
  r.b().applyEvents(
      {ev(ActorDamagedEvent{.actorId = "local", .damageDealt = 100, .hp = 0, .maxHp = 100, .sourceEntityId = 7})});
  EXPECT_EQ(r.character.deaths, 1);
  EXPECT_EQ(r.character.hp, 0);
  // The blow is read through on the next line, so a missing one must end the test here.
  ASSERT_TRUE(r.character.killingBlow) << "the death names its blow";
  EXPECT_EQ(r.character.killingBlow->sourceEntityId, 7) << "the monster that dealt it is the killer";
  EXPECT_EQ(r.b().collisionIndex().claimOf("actor:local"), nullptr);
}

// Online a lethal hit of the revive's batch or older is stale; a later one kills.
TEST(BridgeCombat, OnlineALethalHitAtOrBeforeTheLastReviveIsIgnored) {
  BridgeRig r;
  r.session.isConnectedFlag = true;
  r.session.id = "a-1";
  // The tick stands for the batch being applied. The revive arrives at 50, so lethal hits at 50
  // and 49 are ignored and the one at 51 counts.
  r.session.tick = 50;
  r.b().applyEvents({ev(ActorDamagedEvent{.actorId = "a-1", .damageDealt = 30, .hp = 70, .maxHp = 100})});
  EXPECT_EQ(r.character.hp, 70) << "online the server's hits reach the hero";
  r.b().applyEvents({ev(ActorRevivedEvent{.actorId = "a-1", .hp = 100, .maxHp = 100, .floorId = 200})});
  r.b().applyEvents({ev(ActorDamagedEvent{.actorId = "a-1", .damageDealt = 100, .hp = 0, .maxHp = 100})});
  r.session.tick = 49;
  r.b().applyEvents({ev(ActorDamagedEvent{.actorId = "a-1", .damageDealt = 100, .hp = 0, .maxHp = 100})});
  EXPECT_EQ(r.character.deaths, 0);
  // The stale hits are dropped whole: they would otherwise have left the health at 0 even without
  // a death.
  EXPECT_EQ(r.character.hp, 100);
  r.session.tick = 51;
  r.b().applyEvents({ev(ActorDamagedEvent{.actorId = "a-1", .damageDealt = 100, .hp = 0, .maxHp = 100})});
  EXPECT_EQ(r.character.deaths, 1);
}

// ---- rejected moves ------------------------------------------------------------------

TEST(BridgeMoves, ThreeDeadRejectionsWithinTheWindowKillTheCharacter) {
  // The bridge reads the rig's clock, so each rejection gets its time from `nowMicros`. At 0 and 1
  // s the character lives on, and the third at 2 s kills it.
  BridgeRig r;
  auto reject = [&](int64_t atMicros, const std::string& actor = "local") {
    r.nowMicros = atMicros;
    r.b().applyEvents({ev(MoveRejectedEvent{.actorId = actor, .floorId = 200, .tileX = 2, .tileY = 2, .reason = "dead"})});
  };
  reject(0);
  reject(1'000'000);
  EXPECT_EQ(r.character.deaths, 0);
  reject(2'000'000);
  EXPECT_EQ(r.character.deaths, 1);
  EXPECT_EQ(r.character.hp, 0);
  EXPECT_FALSE(r.character.killingBlow) << "no blow: the character is its own killer";
  EXPECT_TRUE(r.character.snaps.empty()) << "a dead rejection of a living player never snaps it";
}

// The third rejection comes at 5 s, 4 s after the second, and starts a new count as its first. 6 s
// makes two, so the death comes only with 7 s. Without the restart the character would have died
// at 5 s.
TEST(BridgeMoves, AFourSecondGapRestartsTheCount) {
  BridgeRig r;
  for (int64_t t : {0LL, 1'000'000LL, 5'000'000LL, 6'000'000LL}) {
    r.nowMicros = t;
    r.b().applyEvents({ev(MoveRejectedEvent{.actorId = "local", .floorId = 200, .reason = "dead"})});
  }
  EXPECT_EQ(r.character.deaths, 0);
  r.nowMicros = 7'000'000;
  r.b().applyEvents({ev(MoveRejectedEvent{.actorId = "local", .floorId = 200, .reason = "dead"})});
  EXPECT_EQ(r.character.deaths, 1);
}

TEST(BridgeMoves, OnlyTheLocalPlayersOwnRejectionsMoveIt) {
  BridgeRig r;
  // Each case fails on one point: another actor, a step that only came too early, or a floor that
  // isn't the viewed one.
  const MoveRejectedEvent cases[] = {
      {.actorId = "vp-3", .floorId = 200, .tileX = 4, .tileY = 4, .reason = "occupied"},
      {.actorId = "local", .floorId = 200, .tileX = 4, .tileY = 4, .reason = "step_cooldown"},
      {.actorId = "local", .floorId = 201, .tileX = 4, .tileY = 4, .reason = "occupied"},
  };
  for (const auto& c : cases) r.b().applyEvents({ev(c)});
  EXPECT_TRUE(r.character.snaps.empty());
  r.b().applyEvents({ev(MoveRejectedEvent{.actorId = "local", .floorId = 200, .tileX = 4, .tileY = 5,
                                          .reason = "level_required:25"})});
  // The snap gets the reason as it came, while the banner takes the number behind the colon. As
  // the banner list holds just this one line, the three cases before it raised none.
  EXPECT_EQ(r.character.snaps, (std::vector<std::string>{"200:4,5 level_required:25"}));
  EXPECT_EQ(r.hud.banners, (std::vector<std::string>{"Level 25 required"}));
  // A way a quest master has not opened yet names its keeper.
  for (const char* reason : {"passage_sealed:passage.warp_rift", "passage_sealed:passage.elsewhere"})
    r.b().applyEvents({ev(MoveRejectedEvent{.actorId = "local", .floorId = 200, .tileX = 4, .tileY = 5,
                                            .reason = reason})});
  // Banners add up over the whole test, so the first line is still the one from above. A passage
  // the bridge knows names its keeper; an unknown one falls back to the general sentence.
  EXPECT_EQ(r.hud.banners, (std::vector<std::string>{"Level 25 required",
                                                     "Moss has not opened the Warp Rift for you yet.",
                                                     "This way is sealed."}));
}

TEST(BridgeMoves, OnlineARefusalOnAnotherFloorTakesTheHeroThere) {
  BridgeRig r;
  // A reference and not a copy, so that it also shows the floor changes made later in the test.
  const std::vector<std::string>& changes = r.floorChanges;
  r.b().applyEvents({ev(MoveRejectedEvent{.actorId = "local", .floorId = 201, .tileX = 4, .tileY = 4,
                                          .reason = "instance_cooldown"})});
  EXPECT_TRUE(changes.empty()) << "offline the hero stands where this program put it";
  EXPECT_EQ(r.hud.banners, (std::vector<std::string>{"That dungeon is not ready yet."}));
  r.session.isConnectedFlag = true;
  r.session.id = "a-1";
  r.b().applyEvents({ev(MoveRejectedEvent{.actorId = "a-1", .floorId = 201, .tileX = 4, .tileY = 6,
                                          .reason = "occupied"})});
  EXPECT_EQ(changes, (std::vector<std::string>{"201:4,6"}));
  // The change of floor already puts the hero on the refused move's tile (4, 6), so no snap may
  // come on top of it.
  EXPECT_TRUE(r.character.snaps.empty());
}

// Both others differ from the last event in one field only, the actor or the floor, so each
// condition is tested alone.
TEST(BridgeMoves, OnlyTheLocalPlayerPulledOnTheViewedFloorSlides) {
  BridgeRig r;
  const ActorPulledEvent others[] = {
      {.actorId = "vp-3", .floorId = 200, .fromX = 1, .fromY = 1, .toX = 3, .toY = 1},
      {.actorId = "local", .floorId = 201, .fromX = 1, .fromY = 1, .toX = 3, .toY = 1},
  };
  for (const auto& e : others) r.b().applyEvents({ev(e)});
  EXPECT_TRUE(r.character.pulls.empty());
  r.b().applyEvents({ev(ActorPulledEvent{.actorId = "local", .floorId = 200, .fromX = 1, .fromY = 1, .toX = 3, .toY = 1})});
  EXPECT_EQ(r.character.pulls, (std::vector<std::string>{"1,1>3,1"}));
}

// ---- doors ---------------------------------------------------------------------------

TEST(BridgeDoors, OpeningKeepsWalkableMarkersAndClosingRespectsFixedCells) {
  // `oldObstacle` is what the cell held before the door event, and `gid` is the door tile that the
  // event puts there.
  struct Case {
    int64_t oldObstacle, gid, expectedObstacle, expectedOverlay;
  };
  // An opening gid such as 6102 is drawn on the overlay and frees the cell: -3 or 6101 becomes 0,
  // while -1 and -2 stay as they are. A closing gid such as 6101 clears the overlay and becomes
  // the obstacle itself where the cell held 0, -3 or -4; -5 and 77 stay.
  const Case cases[] = {
      {-1, 6102, -1, 6102}, {-2, 6113, -2, 6113}, {-3, 6102, 0, 6102}, {6101, 6102, 0, 6102},
      {-5, 6101, -5, 0},    {77, 6101, 77, 0},    {-3, 6101, 6101, 0}, {-4, 6112, 6112, 0},
      {0, 6101, 6101, 0},
  };
  for (const auto& c : cases) {
    BridgeRig r;
    r.map.obstacles->writeAt(3, 3, c.oldObstacle);
    // A closed door lies in the items layer in every case, so that the last check sees it taken
    // out by opening and closing alike.
    r.map.items->writeAt(3, 3, 6101);
    r.b().applyEvents({ev(DoorToggledEvent{.floorId = 200, .tileX = 3, .tileY = 3, .gid = c.gid})});
    EXPECT_EQ(r.map.obstacles->tryValueAt(3, 3), c.expectedObstacle) << c.oldObstacle << " " << c.gid;
    EXPECT_EQ(r.map.overlay->tryValueAt(3, 3), c.expectedOverlay) << c.oldObstacle << " " << c.gid;
    EXPECT_EQ(r.map.items->tryValueAt(3, 3), 0) << "a door gid leaves the items layer";
  }
}

TEST(BridgeDoors, AnotherFloorsDoorIsOnlyRecordedUntilThatFloorShows) {
  BridgeRig r;
  // The rig doesn't show floor 7 yet, so the overlay of the shown map must stay empty at that
  // cell.
  r.b().applyEvents({ev(DoorToggledEvent{.floorId = 7, .tileX = 2, .tileY = 2, .gid = 6102})});
  EXPECT_EQ(r.map.overlay->tryValueAt(2, 2), 0);
  // Changing the floor draws nothing by itself. The recorded doors come onto the map with the call
  // that follows.
  r.floor = 7;
  r.b().applyLiveDoorsToCurrentMap();
  EXPECT_EQ(r.map.overlay->tryValueAt(2, 2), 6102);
  // A key is floor, x and y with slashes between them, and the floor may be negative. Too few or
  // too many parts, an empty part or a letter give no result.
  EXPECT_EQ(GameWorldSimBridge::parseDoorOverlayKey("-1001/4/9"), (std::array<int64_t, 3>{-1001, 4, 9}));
  for (const char* bad : {"1/2", "1/2/3/4", "a/2/3", "", "1//3"})
    EXPECT_FALSE(GameWorldSimBridge::parseDoorOverlayKey(bad)) << bad;
}

// An NPC the world presents follows its snapshots; any other id claims no
// tile, so a stream of made-up ids cannot grow the collision index.
struct RecordingNpc final : BridgeNpcProxy {
  explicit RecordingNpc(std::string id) : id(std::move(id)) {}
  std::string npcId() const override { return id; }
  // Adds one entry for each snapshot passed on, so the size of `tiles` also counts the snapshots
  // that were let through.
  void applySnapshot(const NpcSnapshotEvent& e) override { tiles.emplace_back(e.tileX, e.tileY); }
  bool walkOnToTalk() override { return false; }
  std::string id;
  std::vector<std::pair<int64_t, int64_t>> tiles;
};

NpcSnapshotEvent npcAt(std::string id, int64_t x, int64_t y) {
  NpcSnapshotEvent e;
  e.npcId = std::move(id);
  e.floorId = 100;
  e.tileX = x;
  e.tileY = y;
  return e;
}

// The claim count is compared with its value after the registration, so only claims made by
// snapshots are measured.
TEST(BridgeNpcSnapshots, OnlyRegisteredNpcsClaimTheirTile) {
  BridgeRig r;
  auto ulf = std::make_shared<RecordingNpc>("ulf");
  r.b().registerNpcProxy(ulf);
  auto& index = r.b().collisionIndex();
  const size_t before = index.claimCount();

  r.b().applyEvents({ev(npcAt("ulf", 92, 109))});
  EXPECT_EQ(ulf->tiles, (std::vector<std::pair<int64_t, int64_t>>{{92, 109}}));
  EXPECT_TRUE(index.isTileBlocked(100, 92, 109));
  EXPECT_EQ(index.claimCount(), before + 1);

  // A thousand ids nobody registered: dropped, nothing claimed.
  std::vector<SimEventPtr> flood;
  // The ids all differ but share 50 tiles, (10, 0) to (10, 49). Tile (10, 3), checked below, is
  // named by 20 of them, the first being ghost_3.
  for (int i = 0; i < 1000; ++i) flood.push_back(ev(npcAt("ghost_" + std::to_string(i), 10, i % 50)));
  r.b().applyEvents(flood);
  EXPECT_EQ(index.claimCount(), before + 1);
  EXPECT_FALSE(index.isTileBlocked(100, 10, 3));

  // A registered NPC's broken snapshot is still dropped, its tile kept.
  NpcSnapshotEvent broken = npcAt("ulf", 93, 109);
  // Only the speed is broken; id, floor and tile are valid. A snapshot with a speed that is not a
  // number must be refused before any of it is used, or the claim would move on to (93, 109).
  broken.speed = std::numeric_limits<double>::quiet_NaN();
  r.b().applyEvents({ev(broken)});
  EXPECT_EQ(ulf->tiles.size(), 1u);
  EXPECT_TRUE(index.isTileBlocked(100, 92, 109));
}

}  // namespace
}  // namespace vorthune::bridge_test
