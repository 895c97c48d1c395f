// Bots in the world model: who may spawn them, where they land, sparring
// pairs, removal, the per-tick pass and its path budget, and the brain's
// main choices on small walled floors.
#include <gtest/gtest.h>

#include "../monsters/monster_fixture.h"
#include "sim/bots/virtual_player_authority.h"
#include "sim/bots/virtual_player_loadout.h"
#include "sim/combat/reputation_authority.h"
#include "sim/progression/character_progress.h"
#include "sim/protocol/event_social.h"
#include "sim/protocol/intent_combat.h"
#include "sim/protocol/intent_movement.h"
#include "sim/step/mutable_world_sim.h"
#include "sim/step/world_step_rules.h"

namespace vorthune {
namespace {

using monster_test::all;
using monster_test::kFloor;

// Tests bots at three depths. Some cases call the authority directly to spawn, remove or poll
// bots; some ask the brain for a single decision about a hand-placed bot; others submit intents to
// a full world simulation and watch the events. The fixture's helpers serve all three, and they
// share the world, its actor records and a path budget that decisions draw down. Positions are
// tiles of 16 world units, and an actor moved by hand needs its occupancy synced before the next
// decision. Spell tests also swap the shared spell catalogue.
class VirtualPlayers : public monster_test::MonsterWorld {
 protected:
  // Most cases run under one of these two policies: in a solo world the local player may spawn
  // without further rights, while the default policy, used as the shared world, asks for a host or
  // an admin.
  VirtualPlayerSpawnPolicy solo{.soloWorld = true};
  VirtualPlayerSpawnPolicy shared{};

  // Goes straight to the authority without a simulation, so the returned events are the whole
  // answer. The level is not set, which leaves the default; the first test shows it to be 20.
  SimEvents spawn(const std::string& by, const std::string& cls, const VirtualPlayerSpawnPolicy& policy,
                  std::optional<int64_t> summon = std::nullopt) {
    SpawnVirtualPlayerIntent i;
    i.actorId = by;
    i.classId = cls;
    i.summonCreatureId = summon;
    return VirtualPlayerAuthority::applySpawn(i, w, policy);
  }
  // For steps where the spawn has to work: a refusal is recorded as a failure, along with the type
  // of event that came instead, and the returned id is empty.
  std::string spawned(const std::string& by, const std::string& cls = "tank") {
    const SimEvents e = spawn(by, cls, solo);
    EXPECT_EQ(e.size(), 1u);
    const auto joined = eventAs<ActorJoinedEvent>(e.front());
    EXPECT_TRUE(joined) << e.front()->type();
    return joined ? joined->actorId : "";
  }
  // Any outcome other than a single refusal comes back as descriptive text, so a failed comparison
  // prints what really happened.
  static std::string refusalOf(const SimEvents& e) {
    if (e.size() != 1) return "events: " + std::to_string(e.size());
    const auto r = eventAs<ChatRejectedEvent>(e.front());
    return r ? r->reason : std::string(e.front()->type());
  }
  // A bot placed by hand, for the brain's cases.
  HeadlessActor& bot(const std::string& id, const std::string& cls, int64_t x, int64_t y,
                     const std::string& owner = "local") {
    HeadlessActor& a = player(id, x, y);
    // Equipping comes before the mana is cleared, and the bot is registered last, with its owner
    // passed twice. Tests that want another sparring partner set the opponent afterwards.
    VirtualPlayerLoadout::equip(a, w, cls, std::nullopt, 20, std::nullopt, std::nullopt);
    a.mana = 0;  // no spell passes the gate: the cases watch swings and steps
    w.registerVirtualPlayer(id, owner, owner);
    return a;
  }
};

TEST_F(VirtualPlayers, SpawnNamesPlacesAndPairsTheBots) {
  openFloor(12, 12);
  player("local", 5, 5);
  const SimEvents e = spawn("unknown-in-solo", "/ignored", solo);
  // The spawner does not exist either, yet the class is what gets refused, because a solo world
  // serves the local player whoever asks.
  EXPECT_EQ(refusalOf(e), "virtual_player_unknown_class");

  // The class name is matched without regard to case, and "tank" is another word for the brawler.
  const SimEvents first = spawn("nobody", "TANK", solo);  // solo: served for "local"
  ASSERT_EQ(first.size(), 1u);
  const auto joined = eventAs<ActorJoinedEvent>(first.front());
  ASSERT_TRUE(joined);
  EXPECT_EQ(joined->actorId, "vp-1");
  EXPECT_EQ(joined->name, "[Bot] Brawler");
  EXPECT_EQ(joined->floorId, kFloor);
  // The larger of the two axis distances is 1, so the bot stands on one of the eight neighbouring
  // tiles.
  EXPECT_EQ(std::max(std::abs(joined->toX - 5), std::abs(joined->toY - 5)), 1);
  ASSERT_TRUE(joined->appearance);
  EXPECT_EQ(joined->appearance->bodyId, "barbarian");
  EXPECT_EQ(*w.virtualPlayerOpponents.find("vp-1"), "local");
  EXPECT_EQ(*w.virtualPlayerOwners.find("vp-1"), "local");
  const HeadlessActor& b1 = actor("vp-1");
  EXPECT_EQ(b1.experience, CharacterProgress::experienceForLevel(20));
  EXPECT_TRUE(b1.pvpEnabled);
  EXPECT_EQ(b1.hp, b1.maxHp);

  // The second bot spars with the first, and the first with it.
  EXPECT_EQ(spawned("local"), "vp-2");
  // Pairing works on both sides: the newcomer takes the first bot as its foe, and the first bot's
  // opponent changes from the owner to the newcomer.
  EXPECT_EQ(*w.virtualPlayerOpponents.find("vp-2"), "vp-1");
  EXPECT_EQ(*w.virtualPlayerOpponents.find("vp-1"), "vp-2");

  // A necromancer needs a creature to summon, and this request names none.
  EXPECT_EQ(refusalOf(spawn("local", "necro", solo)), "virtual_player_summon_required");
  // These two bring the owner to four bots, the limit tested below.
  spawned("local");
  spawned("local");
  // Dead bots still count toward the four.
  actor("vp-3").hp = 0;
  actor("vp-4").hp = 0;
  EXPECT_EQ(refusalOf(spawn("local", "tank", solo)), "virtual_player_too_many");
  EXPECT_EQ(w.nextVirtualPlayerNumber, 5);  // a refusal takes no id
}

TEST_F(VirtualPlayers, OnlyTheHostOrAnAdminSpawnsOnASharedWorld) {
  openFloor(20, 20);
  player("p1", 2, 2);
  EXPECT_EQ(refusalOf(spawn("p1", "tank", shared)), "virtual_player_not_allowed");
  // At this point no actor called "local" exists; the same request is repeated once one does, to
  // show that the answer stays the same.
  EXPECT_EQ(refusalOf(spawn("ghost", "tank", shared)), "virtual_player_no_spawner");  // no "local" fallback
  player("local", 10, 10);
  EXPECT_EQ(refusalOf(spawn("ghost", "tank", shared)), "virtual_player_no_spawner");
  // The host right goes by actor id: p1, refused a moment ago, may now spawn without being an
  // admin.
  VirtualPlayerSpawnPolicy host{.soloWorld = false, .coopHostActorId = "p1"};
  EXPECT_TRUE(eventAs<ActorJoinedEvent>(spawn("p1", "tank", host).front()));
  actor("local").admin = true;
  EXPECT_TRUE(eventAs<ActorJoinedEvent>(spawn("local", "fire", shared).front()));
}

TEST_F(VirtualPlayers, TheWorldHoldsAtMostThirtyTwoBots) {
  openFloor(40, 40);
  // Eight owners with four bots each make 32 without anyone passing the limit of four. Each is an
  // admin, since this is a shared world.
  for (int p = 0; p < 8; ++p) {
    player("p" + std::to_string(p), 4 + 4 * p, 4 + 4 * p).admin = true;
  }
  // The ninth player owns no bot, so the refusal at the end can only come from the limit for the
  // whole world.
  player("p8", 36, 4).admin = true;
  for (int p = 0; p < 8; ++p)
    for (int k = 0; k < 4; ++k)
      ASSERT_TRUE(eventAs<ActorJoinedEvent>(spawn("p" + std::to_string(p), "tank", shared).front()));
  EXPECT_EQ(w.virtualPlayerIds.size(), 32u);
  EXPECT_EQ(refusalOf(spawn("p8", "tank", shared)), "virtual_player_too_many");
}

TEST_F(VirtualPlayers, SpawnTileAvoidsProtectedGroundAndWalls) {
  // The player stands on protected ground two tiles deep: the bot lands on
  // the first ring off it.
  floor({
      ".......",
      ".ooooo.",
      ".ooooo.",
      ".ooooo.",
      ".ooooo.",
      ".ooooo.",
      ".......",
  });
  player("local", 3, 3);
  const auto joined = eventAs<ActorJoinedEvent>(spawn("local", "tank", solo).front());
  ASSERT_TRUE(joined);
  EXPECT_FALSE(w.isNonPvpTile(kFloor, joined->toX, joined->toY));
  // From (3, 3) the rings at distance 1 and 2 lie wholly in the protected block, which spans 1 to
  // 5 both ways. Distance 3 reaches row or column 0 or 6, the first open ground.
  EXPECT_EQ(std::max(std::abs(joined->toX - 3), std::abs(joined->toY - 3)), 3);

  reset();
  floor({
      "#####",
      "#...#",
      "#####",
  });
  // The walled room has exactly three free tiles and each holds a player, so the search finds no
  // place and the spawn is refused.
  player("local", 1, 1);
  player("friend", 2, 1);
  player("other", 3, 1);
  EXPECT_EQ(refusalOf(spawn("local", "tank", solo)), "virtual_player_no_tile");
}

TEST_F(VirtualPlayers, DespawnRemovesOnlyOwnBots) {
  openFloor(20, 20);
  player("a", 3, 3).admin = true;
  player("b", 15, 15).admin = true;
  // Spawning in turn gives "a" the ids vp-1 and vp-3 and "b" the ids vp-2 and vp-4, so the owner's
  // bots are not next to each other in the list.
  for (int k = 0; k < 2; ++k) {
    spawn("a", "tank", shared);
    spawn("b", "tank", shared);
  }
  DespawnVirtualPlayerIntent d;
  d.actorId = "vp-2";  // b's bot
  d.requestingActorId = "a";
  // Asking for someone else's bot yields no events at all, not a refusal.
  EXPECT_TRUE(VirtualPlayerAuthority::applyDespawn(d, w, shared).empty());
  // Without a bot id the request means all the bots of the requester.
  d.actorId.clear();
  d.requestingActorId.clear();  // an empty requester owns nothing on a shared world
  EXPECT_TRUE(VirtualPlayerAuthority::applyDespawn(d, w, shared).empty());
  d.requestingActorId = "a";
  const SimEvents left = VirtualPlayerAuthority::applyDespawn(d, w, shared);
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(eventAs<ActorLeftEvent>(left[0])->actorId, "vp-1");
  EXPECT_EQ(eventAs<ActorLeftEvent>(left[1])->actorId, "vp-3");
  EXPECT_FALSE(w.actorState("vp-1"));
  EXPECT_EQ(w.virtualPlayerIds.size(), 2u);
  d.requestingActorId.clear();  // solo: the host's own request
  // On a solo world the blank requester removes the two bots left, even though "b" spawned them.
  EXPECT_EQ(VirtualPlayerAuthority::applyDespawn(d, w, solo).size(), 2u);
}

TEST(VirtualPlayerBudget, SharesFollowWhatIsLeft) {
  struct Case {
    int64_t remaining, left, cap;
  };
  // The cap is an even share of what remains, held between 8 and 96: 384 over 10 bots gives 38,
  // 384 over 2 would give 192 and is cut to 96, 20 over 5 would give 4 and is raised to 8. With
  // nothing left, or less than nothing, it is 0, so the lower bound does not hand out budget that
  // is gone.
  for (const Case c : {Case{384, 10, 38}, Case{384, 1, 96}, Case{50, 1, 50}, Case{0, 5, 0}, Case{20, 5, 8},
                       Case{384, 2, 96}, Case{-3, 1, 0}}) {
    EXPECT_EQ(VirtualPlayerAuthority::expansionCap(c.remaining, c.left), c.cap) << c.remaining << "/" << c.left;
  }
}

TEST_F(VirtualPlayers, ThePassPutsEveryAttackBeforeAnyMove) {
  openFloor(30, 30);
  player("local", 1, 1);
  // Pair 1 far apart (they walk), pair 2 side by side (they swing).
  bot("vp-1", "swordsman", 5, 5);
  bot("vp-2", "swordsman", 15, 15);
  bot("vp-3", "brawler", 25, 5);
  bot("vp-4", "brawler", 26, 5);
  // Hand-placed bots start out paired with their owner, so both pairs have to be set in both
  // directions.
  w.virtualPlayerOpponents.set("vp-1", "vp-2");
  w.virtualPlayerOpponents.set("vp-2", "vp-1");
  w.virtualPlayerOpponents.set("vp-3", "vp-4");
  w.virtualPlayerOpponents.set("vp-4", "vp-3");
  const auto intents = VirtualPlayerAuthority::decideAll(w, budget, solo);
  ASSERT_EQ(intents.size(), 4u);
  bool sawMove = false;
  for (const auto& i : intents) {
    const bool move = i->kind() == SimIntentKind::moveStart;
    EXPECT_FALSE(sawMove && !move) << "an attack after a move";
    sawMove = sawMove || move;
  }
  // The walking pair was registered first; plain registration order would put a move at the front.
  // Finding an attack first and a move last shows that the pass sorts its result.
  EXPECT_EQ(intents[0]->kind(), SimIntentKind::attackActor);
  EXPECT_EQ(intents[3]->kind(), SimIntentKind::moveStart);
}

TEST_F(VirtualPlayers, SpentBudgetLeavesGreedyStepsAndBotsLeaveWithTheirOwner) {
  openFloor(30, 30);
  player("owner", 1, 1);
  bot("vp-1", "swordsman", 5, 5, "owner");
  bot("vp-2", "swordsman", 9, 5, "owner");
  // With nothing left to spend no path can be searched, yet each bot still has to produce a step.
  budget.remaining = 0;
  const auto intents = VirtualPlayerAuthority::decideAll(w, budget, solo);
  ASSERT_EQ(intents.size(), 2u);
  const auto step = std::static_pointer_cast<const MoveStartIntent>(intents[0]);
  EXPECT_EQ(step->dirX, 1);  // the greedy step toward the nearest peer
  EXPECT_EQ(budget.remaining, 0);

  // The budget is filled again so that the change to removal requests comes from the missing owner
  // alone.
  w.removeActor("owner");
  budget.remaining = PathFrameBudget::kSimStep;
  const auto leaving = VirtualPlayerAuthority::decideAll(w, budget, shared);
  ASSERT_EQ(leaving.size(), 2u);
  for (const auto& i : leaving) EXPECT_EQ(i->kind(), SimIntentKind::despawnVirtualPlayer);
}

TEST_F(VirtualPlayers, OnASharedWorldBotsLeaveStrangersAlone) {
  openFloor(20, 20);
  player("owner", 1, 1).pvpEnabled = true;
  HeadlessActor& stranger = player("stranger", 6, 5);
  stranger.pvpEnabled = true;
  // A recent attack of his own takes away the stranger's protection, so what separates the two
  // decisions below is only the shared-world flag in the context.
  stranger.lastPlayerAttackAt = codec::WireTime::fromEpochMs(w.utcNowMs());  // no peaceful shield
  bot("vp-1", "swordsman", 5, 5, "owner");
  const HeadlessActor& b = actor("vp-1");
  w.virtualPlayerOpponents.set("vp-1", "stranger");
  VirtualPlayerBrainContext solo{nullptr, false}, sharedWorld{nullptr, true};
  // The stranger stands on the next tile and is the set opponent, so without the flag the bot
  // swings.
  const SimIntentPtr hit = VirtualPlayerBrain::decide(b, budget, 96, w, solo);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->kind(), SimIntentKind::attackActor);
  const SimIntentPtr walk = VirtualPlayerBrain::decide(b, budget, 96, w, sharedWorld);
  ASSERT_TRUE(walk);
  ASSERT_EQ(walk->kind(), SimIntentKind::moveStart);  // toward its owner instead
  // The owner is at (1, 1) and the bot at (5, 5), so stepping toward the owner means -1, while the
  // stranger at x 6 would give +1.
  EXPECT_EQ(std::static_pointer_cast<const MoveStartIntent>(walk)->dirX, -1);
}

TEST_F(VirtualPlayers, RangedBotsKeepTheirDistanceAndHeldBotsDoNothing) {
  openFloor(30, 30);
  player("local", 1, 28);
  bot("vp-1", "fireMage", 10, 10);
  bot("vp-2", "swordsman", 13, 10);
  HeadlessActor& mage = actor("vp-1");
  auto dirX = [&](const SimIntentPtr& i) {
    EXPECT_TRUE(i);
    // 99 is no possible direction, so a wrong kind of intent fails the comparison and is never
    // cast to a move.
    if (!i || i->kind() != SimIntentKind::moveStart) return int64_t(99);
    return std::static_pointer_cast<const MoveStartIntent>(i)->dirX;
  };
  // Distance 3 flees (away: -x), distance 4 chases.
  EXPECT_EQ(dirX(VirtualPlayerBrain::decide(mage, budget, 96, w)), -1);
  // The foe moves from tile 13 to 14, which makes the distance 4. The sync must follow, or the
  // tile map would still have it at the old place.
  w.actorState("vp-2")->worldX = 14 * 16;
  w.syncActorOccupancy("vp-2");
  EXPECT_EQ(dirX(VirtualPlayerBrain::decide(mage, budget, 96, w)), 1);

  // Each hold is set alone and cleared before the next, so every empty decision has one cause.
  mage.stunnedSeconds = 1;
  EXPECT_FALSE(VirtualPlayerBrain::decide(mage, budget, 96, w));
  mage.stunnedSeconds = 0;
  mage.freezeRemainingSeconds = 1;
  EXPECT_FALSE(VirtualPlayerBrain::decide(mage, budget, 96, w));
  mage.freezeRemainingSeconds = 0;
  mage.ready = false;
  EXPECT_FALSE(VirtualPlayerBrain::decide(mage, budget, 96, w));
  mage.ready = true;
  mage.stepContactRemaining = 0.1;  // mid-step: no new step
  EXPECT_FALSE(VirtualPlayerBrain::decide(mage, budget, 96, w));
}

TEST_F(VirtualPlayers, AWalledTargetIsReachedRoundTheWall) {
  floor({
      "..........",
      ".....#....",
      ".....#....",
      ".....#....",
      "..........",
  });
  player("local", 0, 0);
  bot("vp-1", "swordsman", 3, 2);
  bot("vp-2", "swordsman", 7, 2);
  const HeadlessActor& a = actor("vp-1");
  const int64_t before = budget.remaining;
  // The cap of 40 limits this one search, whatever the frame's budget still holds.
  const SimIntentPtr step = VirtualPlayerBrain::decide(a, budget, 40, w);
  ASSERT_TRUE(step);
  ASSERT_EQ(step->kind(), SimIntentKind::moveStart);
  const auto m = std::static_pointer_cast<const MoveStartIntent>(step);
  EXPECT_EQ(m->dirX, 1);
  // The wall fills column 5 in rows 1 to 3 and both bots stand in row 2, so the way leads through
  // row 0 or row 4. A straight step would have no y part.
  EXPECT_NE(m->dirY, 0);  // round the wall's end, not into it
  EXPECT_GT(before, budget.remaining);
  // The search must spend something, which shows a path was looked for, but never more than its
  // cap.
  EXPECT_LE(before - budget.remaining, 40);
}

TEST(VirtualPlayerSpellPriority, ScoresOfTheDamageTable) {
  EXPECT_EQ(VirtualPlayerSpellPriority::damageScore(9069, true), 120);
  // The flag nearly doubles this spell's score, from 64 to 120, which still leaves it below the
  // 140 of 9004.
  EXPECT_EQ(VirtualPlayerSpellPriority::damageScore(9069, false), 64);
  EXPECT_EQ(VirtualPlayerSpellPriority::damageScore(9004, false), 140);
  EXPECT_EQ(VirtualPlayerSpellPriority::damageScore(9022, false), 60);
  EXPECT_EQ(VirtualPlayerSpellPriority::damageScore(9017, false), 40);
  EXPECT_EQ(VirtualPlayerSpellPriority::damageScore(9051, false), 6);
  EXPECT_EQ(VirtualPlayerSpellPriority::damageScore(1, false), 1);
  EXPECT_EQ(VirtualPlayerSpellPriority::castRangeTiles(123456), 10);
}

TEST(VirtualPlayerLoadout, LevelsGroupsAndProficiency) {
  struct G {
    int64_t level, group;
  };
  // The levels sit on both sides of the steps: 29 is still group 1 and 30 already group 3, so no
  // default falls in group 2. Likewise 74 and 75, and 999 and 1000.
  for (const G g : {G{1, 1}, G{29, 1}, G{30, 3}, G{74, 3}, G{75, 5}, G{150, 6}, G{400, 8}, G{999, 8}, G{1000, 9}})
    EXPECT_EQ(VirtualPlayerLoadout::defaultGearGroup(g.level), g.group) << g.level;
  EXPECT_EQ(VirtualPlayerLoadout::skillLevelForProficiencyRating(100), 20);
  // A rating of 100 gives 20, but a small positive one still gives at least 1; only 0 gives 0. The
  // largest integer ends at the cap of 10000 and must not overflow on the way.
  EXPECT_EQ(VirtualPlayerLoadout::skillLevelForProficiencyRating(1), 1);
  EXPECT_EQ(VirtualPlayerLoadout::skillLevelForProficiencyRating(0), 0);
  EXPECT_EQ(VirtualPlayerLoadout::skillLevelForProficiencyRating(INT64_MAX), 10000);
  EXPECT_EQ(VirtualPlayerLoadout::equippedWeaponSkill("brawler"), CombatSkill::club);
  EXPECT_EQ(VirtualPlayerLoadout::equippedWeaponSkill("archer"), CombatSkill::distance);
  EXPECT_EQ(VirtualPlayerLoadout::appearanceFor("iceMage").hairId, "mage");
}

TEST_F(VirtualPlayers, LevelOneSpawnsALevelThreeBrawlerWithItsClub) {
  openFloor(10, 10);
  player("local", 5, 5);
  SpawnVirtualPlayerIntent i;
  i.actorId = "local";
  i.classId = "brawler";
  i.level = 1;
  i.weaponProficiency = 100;
  ASSERT_TRUE(eventAs<ActorJoinedEvent>(VirtualPlayerAuthority::applySpawn(i, w, solo).front()));
  const HeadlessActor& b = actor("vp-1");
  // Level 1 was asked for, but the experience is that of level 3, the lowest a spawned bot gets
  // here.
  EXPECT_EQ(b.experience, CharacterProgress::experienceForLevel(3));
  // A proficiency of 100 becomes skill 20. The club shows as a trained skill only: no item is worn
  // or carried.
  EXPECT_EQ(b.combatSkills.levelOf(CombatSkill::club), 20);
  EXPECT_EQ(b.hunterClassId, "brawler");
  EXPECT_TRUE(b.equipment.empty());
  EXPECT_TRUE(b.inventory.empty());
}

}  // namespace
}  // namespace vorthune

namespace vorthune {
namespace {

using monster_test::all;

// Bots through the world step: the chat's spawn intent joins two bots that
// then trade blows every tick; a shared world refuses a stranger's spawn.
TEST_F(VirtualPlayers, TheWorldStepSpawnsBotsThatSpar) {
  openFloor(12, 12);
  player("local", 5, 5);
  BuiltWorldStepRules rules;
  rules.bots().spawnPolicy().soloWorld = true;
  MutableWorldSim sim(w, ports, rules.families());
  // Both spawns are answered on submission, which is why the two joins can be read below before
  // the first tick.
  for (int k = 0; k < 2; ++k) sim.submitIntent(makeIntent(SpawnVirtualPlayerIntent{.actorId = "local", .classId = "tank"}));
  ASSERT_EQ(all<ActorJoinedEvent>(sim._takeEvents()).size(), 2u);
  SimEvents out;
  // Sixty ticks of 0.05 s make three seconds of play.
  for (int i = 0; i < 60; ++i) {
    sim._tick(0.05);
    SimEvents e = sim._takeEvents();
    out.insert(out.end(), e.begin(), e.end());
  }
  const auto hits = all<ActorDamagedEvent>(out);
  ASSERT_FALSE(hits.empty());
  // The second spawn made the bots each other's opponents, so no blow may land on the player
  // beside them.
  for (const auto& h : hits) EXPECT_TRUE(VirtualPlayerAuthority::isVirtualPlayerId(h->actorId)) << h->actorId;

  reset();
  openFloor(12, 12);
  player("p1", 5, 5);
  BuiltWorldStepRules server;  // a new family serves a shared world
  // The second simulation gets its own rules with the spawn policy left untouched, and that
  // default refuses p1.
  MutableWorldSim shared(w, ports, server.families());
  shared.submitIntent(makeIntent(SpawnVirtualPlayerIntent{.actorId = "p1", .classId = "tank"}));
  const auto refused = all<ChatRejectedEvent>(shared._takeEvents());
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused.front()->reason, "virtual_player_not_allowed");
}

// A lone sparring bot goes for the peaceful player who spawned it (his
// standing shields him from strangers, not from the partner he asked for)
// and stamps nobody's standing; a peaceful stranger stays shielded until his
// own attack makes him fair game.
TEST_F(VirtualPlayers, ALoneBotSparsWithItsPeacefulOwnerButNotWithAPeacefulStranger) {
  // The simulation's events are taken after every tick and gathered, so a check can look at the
  // whole run at once.
  auto run = [&](MutableWorldSim& sim, int ticks) {
    SimEvents out;
    for (int i = 0; i < ticks; ++i) {
      sim._tick(0.05);
      SimEvents e = sim._takeEvents();
      out.insert(out.end(), e.begin(), e.end());
    }
    return out;
  };
  auto hitsOn = [](const SimEvents& out, const std::string& id) {
    size_t n = 0;
    for (const auto& h : all<ActorDamagedEvent>(out)) n += h->actorId == id;
    return n;
  };
  openFloor(12, 12);
  player("local", 5, 5);
  BuiltWorldStepRules rules;
  rules.bots().spawnPolicy().soloWorld = true;
  rules.installRuleHooks(w, ports);
  ASSERT_TRUE(ReputationAuthority::protectsFromOpenWorldPvp(w, "local")) << "a new hero is peaceful";
  MutableWorldSim sim(w, ports, rules.families());
  sim.submitIntent(makeIntent(SpawnVirtualPlayerIntent{.actorId = "local", .classId = "tank"}));
  ASSERT_EQ(all<ActorJoinedEvent>(sim._takeEvents()).size(), 1u);
  const SimEvents spar = run(sim, 60);
  EXPECT_GT(hitsOn(spar, "local"), 0u) << "the bot never struck its owner";
  // The spar must leave no attack time on either side. A stamp on the owner would end his peaceful
  // standing and open him to strangers.
  EXPECT_FALSE(actor("local").lastPlayerAttackAt);
  EXPECT_FALSE(actor("vp-1").lastPlayerAttackAt);
  EXPECT_TRUE(ReputationAuthority::protectsFromOpenWorldPvp(w, "local")) << "the spar leaves the owner peaceful";

  reset();
  openFloor(12, 12);
  openFloor(12, 12, kFloor + 1);
  player("local", 5, 5, kFloor + 1);  // the owner is away: the bot looks round its own floor
  player("p2", 6, 6);
  BuiltWorldStepRules rules2;
  rules2.bots().spawnPolicy().soloWorld = true;  // on a shared world the owner rule alone keeps it off
  rules2.installRuleHooks(w, ports);
  MutableWorldSim sim2(w, ports, rules2.families());
  bot("vp-1", "brawler", 5, 5);
  // Three seconds next to the stranger without a blow; the same simulation then runs on, so the
  // stamp below is the only thing that changes.
  EXPECT_EQ(hitsOn(run(sim2, 60), "p2"), 0u) << "a peaceful stranger was struck";
  actor("p2").lastPlayerAttackAt = UtcTime::fromEpochMs(w.utcNowMs());
  EXPECT_GT(hitsOn(run(sim2, 60), "p2"), 0u) << "a stranger who attacked is no longer shielded";
}

// On protected ground a bot may harm nobody and so picks no target: the
// chase goes round such ground instead of stopping on it for good, and the
// blows land once the bot reaches its owner.
TEST_F(VirtualPlayers, TheChaseGoesRoundProtectedGround) {
  floor({
      ".........",
      "...ooo...",
      "...ooo...",
      "...ooo...",
      ".........",
  });
  player("local", 7, 2);
  BuiltWorldStepRules rules;
  rules.bots().spawnPolicy().soloWorld = true;
  rules.installRuleHooks(w, ports);
  MutableWorldSim sim(w, ports, rules.families());
  bot("vp-1", "brawler", 1, 2);
  size_t hits = 0;
  // Up to ten seconds for the walk, ending with the first hit on the owner.
  for (int i = 0; i < 200 && hits == 0; ++i) {
    sim._tick(0.05);
    const HeadlessActor& b = actor("vp-1");
    // Checked after each tick, so even a short crossing fails. The straight way along row 2 would
    // pass through the protected columns 3 to 5.
    ASSERT_FALSE(w.isNonPvpTile(kFloor, b.tileX(), b.tileY())) << "stepped onto " << b.tileX() << "," << b.tileY();
    for (const auto& h : all<ActorDamagedEvent>(sim._takeEvents())) hits += h->actorId == "local";
  }
  EXPECT_GT(hits, 0u) << "the bot never reached its owner";
}

// In a live arena match a bot with no foe wanders one tile at a time and
// never leaves the arena's rectangle.
TEST_F(VirtualPlayers, ArenaBotsRoamInsideTheArena) {
  openFloor(112, 112, VirtualPlayerBrain::kArenaFloorId);
  // Tile (77, 87) is the corner of the allowed rectangle, so from the start two of the four
  // directions would lead outside.
  w.addActor(HeadlessActor("vp-1", VirtualPlayerBrain::kArenaFloorId, 77 * 16, 87 * 16));
  w.syncActorOccupancy("vp-1");
  w.registerVirtualPlayer("vp-1", "nobody", "nobody");
  // A live match in which the bot is on the bots' team and may strike nobody.
  struct Arena final : VirtualPlayerArena {
    // These answers hold for any actor and any state, so the bot is always in a live match and
    // never finds a foe, which leaves roaming as its only choice.
    bool inLiveMatch(const HeadlessDungeonState&, const std::string&) const override { return true; }
    bool onBotTeam(const HeadlessDungeonState&, const std::string&) const override { return true; }
    bool pvpPairAllowed(const HeadlessDungeonState&, const std::string&, const std::string&) const override {
      return false;
    }
    bool held() const override { return false; }
  } arena;
  const VirtualPlayerBrainContext context{&arena, true};
  for (int i = 0; i < 40; ++i) {
    // Every decision comes half a second after the last on the world's clock, twenty seconds in
    // all.
    w.simClockSeconds = 0.5 * i;
    HeadlessActor& b = actor("vp-1");
    const SimIntentPtr step = VirtualPlayerBrain::decide(b, budget, 96, w, context);
    ASSERT_TRUE(step);
    ASSERT_EQ(step->kind(), SimIntentKind::moveStart);
    const auto m = std::static_pointer_cast<const MoveStartIntent>(step);
    // The sum of both parts is 1, so a diagonal step or standing still fails.
    EXPECT_EQ(std::abs(m->dirX) + std::abs(m->dirY), 1);
    const int64_t x = b.tileX() + m->dirX, y = b.tileY() + m->dirY;
    ASSERT_TRUE(x >= 77 && x <= 108 && y >= 87 && y <= 109) << x << "," << y;
    // No simulation runs here, so the test carries out the step itself; the next decision then
    // starts from the new tile and the walk can reach the arena's edges.
    b.worldX = double(x * 16);
    b.worldY = double(y * 16);
    w.syncActorOccupancy("vp-1");
  }
}

}  // namespace
}  // namespace vorthune

#include "imports/spell_balance.h"
#include "sim/items/gear_classes.h"
#include "sim/protocol/event_items.h"

namespace vorthune {
namespace {

// An archer's spells, with the heavy shot stunning, so the brain's order of
// locks, the self heal and the gap spells shows in one small catalogue.
class BotSpellChoice : public VirtualPlayers {
 protected:
  // The four entries fill the roles the tests need: 9001 heals, 9048 stuns, 9058 is the strongest
  // attack and 9052 is the push.
  void SetUp() override {
    SpellBalanceData::loadFromJsonString(R"({"spells": [
        {"id": 9001, "range": 1},
        {"id": 9048, "range": 7, "ccKind": "stun", "ccDurationSeconds": 1},
        {"id": 9058, "range": 7},
        {"id": 9052, "range": 7}]})");
  }
  void TearDown() override { SpellBalanceData::reset(); }
  // No decision and a decision that is not a cast both give an empty value, so swings and steps
  // never pass for spells.
  static std::optional<int64_t> castOf(const SimIntentPtr& i) {
    if (!i || i->kind() != SimIntentKind::castSpell) return std::nullopt;
    return std::static_pointer_cast<const CastSpellIntent>(i)->spellId;
  }
  HeadlessActor& archerAgainstBrawler(int64_t distance) {
    player("local", 1, 18);
    bot("vp-1", "archer", 5, 5);
    bot("vp-2", "brawler", 5 + distance, 5);
    HeadlessActor& a = actor("vp-1");  // placed last: the map may move its records
    // The bot helper leaves mana at 0 to keep spells out; here it is given back, as the spell
    // choice is the subject. The local player stands far off, at (1, 18).
    a.mana = a.maxMana = 1000;
    return a;
  }
};

TEST_F(BotSpellChoice, LowHealthHealsBeforeEverythingButALockOnAFreeFoe) {
  openFloor(20, 20);
  HeadlessActor& a = archerAgainstBrawler(2);
  // At 34 percent the bot wants to heal, but the foe is free and within range of the stun, so the
  // lock comes first.
  a.hp = a.maxHp * 34 / 100;
  EXPECT_EQ(castOf(VirtualPlayerBrain::decide(a, budget, 96, w)), 9048) << "the stun first";
  // Once the foe is held, a second stun gains nothing and the heal moves up, aimed at the bot
  // itself.
  actor("vp-2").stunnedSeconds = 1;
  const SimIntentPtr heal = VirtualPlayerBrain::decide(a, budget, 96, w);
  ASSERT_EQ(castOf(heal), 9001);
  EXPECT_EQ(std::static_pointer_cast<const CastSpellIntent>(heal)->targetActorId, "vp-1");
  a.hp = a.maxHp;  // healthy: the best damage spell on the held foe
  EXPECT_EQ(castOf(VirtualPlayerBrain::decide(a, budget, 96, w)), 9058);
}

// The push scores 6 + 40 from two tiles on: over the heavy shot's 16, under
// the arrow rain's 72; against a neighbour it is never cast.
TEST_F(BotSpellChoice, ThePushIsAGapSpellNeverCastOnANeighbour) {
  struct Case {
    std::string name;
    int64_t distance;
    std::vector<int64_t> castable;
    std::optional<int64_t> cast;
  };
  // The first two rows set the push at 46 against 16 and against 72. The last row shows that the
  // push is barred beside a foe, not merely scored low: even with no other spell it is not chosen.
  const Case cases[] = {
      {"push over the shot at 2", 2, {9052, 9048}, 9052},
      {"rain over the push at 2", 2, {9052, 9058}, 9058},
      {"shot, not the push, when adjacent", 1, {9052, 9048}, 9048},
      {"nothing when the push is all there is, adjacent", 1, {9052}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    std::string spells;
    // Entries carry only an id, such as {"id": 9052},{"id": 9048}. Without the stun data the heavy
    // shot is no lock here and competes by its damage score alone.
    for (int64_t id : c.castable) spells += std::string(spells.empty() ? "" : ",") + R"({"id": )" + std::to_string(id) + "}";
    // Replaces the fixture's catalogue, so only the row's spells can be cast.
    SpellBalanceData::loadFromJsonString(R"({"spells": [)" + spells + "]}");
    openFloor(20, 20);
    HeadlessActor& a = archerAgainstBrawler(c.distance);
    EXPECT_EQ(castOf(VirtualPlayerBrain::decide(a, budget, 96, w)), c.cast);
  }
}

TEST_F(BotSpellChoice, WithoutAClearLineNoAttackSpellIsCast) {
  floor({
      "..........",
      "..........",
      ".....#....",
      "..........",
  });
  player("local", 0, 0);
  bot("vp-1", "archer", 4, 2);
  bot("vp-2", "brawler", 6, 2);
  HeadlessActor& a = actor("vp-1");
  a.mana = a.maxMana = 1000;
  // The wall tile (5, 2) lies exactly between the two at distance 2. Mana is full and the foe is
  // in range, so the blocked line is what stops the attack spells; any other intent is accepted.
  const SimIntentPtr i = VirtualPlayerBrain::decide(a, budget, 96, w);
  EXPECT_FALSE(castOf(i)) << "cast " << castOf(i).value_or(0);
  a.hp = a.maxHp / 4;  // the self heal needs no line
  EXPECT_EQ(castOf(VirtualPlayerBrain::decide(a, budget, 96, w)), 9001);
}

// A bot killed by the hero leaves no pile, gives no experience and no
// player-kill credit; its owner's world goes on without it.
TEST_F(VirtualPlayers, ABotsDeathGivesNoLootExperienceOrKill) {
  openFloor(12, 12);
  player("local", 5, 5).pvpEnabled = true;
  actor("local").ready = true;
  BuiltWorldStepRules rules;
  rules.bots().spawnPolicy().soloWorld = true;
  MutableWorldSim sim(w, ports, rules.families());
  sim.submitIntent(makeIntent(SpawnVirtualPlayerIntent{.actorId = "local", .classId = "swordsman"}));
  const auto joined = all<ActorJoinedEvent>(sim._takeEvents());
  ASSERT_EQ(joined.size(), 1u);
  // Both references are taken after the bot has joined, as adding an actor may move the records.
  HeadlessActor& hero = actor("local");
  HeadlessActor& b = actor("vp-1");
  // Worn gear gives the bot something to drop; with nothing on it, the check for loot would prove
  // little.
  HeadlessInventoryEntry sword;
  sword.itemClassId = 101;
  b.equipment[int64_t(items::EquipSlot::leftHand)] = sword;  // the gear a catalogue would give
  b.rebirths = 1;  // a player like it would lose experience to its killer
  // With a single hit point the first blow that lands kills.
  b.hp = 1;
  // Thirty seconds outlast the whole test, which runs at most 60 ticks, or three seconds.
  b.stunnedSeconds = 30;  // the bot does not strike back
  const int64_t xp = hero.experience;
  SimEvents out;
  // The attack is submitted anew each tick, since a swing may miss or not be ready. The loop also
  // ends if the bot's record is gone.
  for (int i = 0; i < 40 && w.actorState("vp-1") && w.actorState("vp-1")->hp > 0; ++i) {
    sim.submitIntent(makeIntent(AttackActorIntent{.actorId = "local", .targetActorId = "vp-1"}));
    sim._tick(0.05);
    SimEvents e = sim._takeEvents();
    out.insert(out.end(), e.begin(), e.end());
  }
  ASSERT_FALSE(all<ActorDamagedEvent>(out).empty()) << "the hero's blows land";
  const HeadlessActor* dead = w.actorState("vp-1");
  // The dead bot may be removed already or may still lie there without health; both count.
  EXPECT_TRUE(!dead || dead->hp < 1);
  // One more second of play, so that loot or credit given out after the death would still be
  // caught.
  for (int i = 0; i < 20; ++i) {
    sim._tick(0.05);
    SimEvents e = sim._takeEvents();
    out.insert(out.end(), e.begin(), e.end());
  }
  // Neither an event nor the ground itself may show a pile.
  EXPECT_TRUE(all<GroundLootSpawnedEvent>(out).empty());
  EXPECT_EQ(w.groundLoot.length(), 0u);
  EXPECT_EQ(hero.experience, xp);
  EXPECT_EQ(hero.pvpWeeklyKills.kills, 0);
}

}  // namespace
}  // namespace vorthune
