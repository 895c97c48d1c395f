// The Arena Master's matches through the real world step: the start and its
// refusals, mirror bots on team B, the teams' PvP pairs, moves out of the
// arena, warps and logouts lost, the timer and the three ends of a match
// with the victory's reward, and the admin clear command.
#include <gtest/gtest.h>

#include <cmath>

#include "sim/combat/world_combat_ports.h"
#include "sim/dungeon_state/world_fixture.h"
#include "sim/progression/character_progress.h"
#include "sim/progression/experience_rules.h"
#include "sim/protocol/events.h"
#include "sim/protocol/intents.h"
#include "sim/quests/arena_authority.h"
#include "sim/step/mutable_world_sim.h"
#include "sim/step/world_step_rules.h"
#include "sim/world/world_neighbours.h"
#include "sim/listed_party.h"

namespace vorthune {
namespace arena_test {

using test::countOf;
using test::first;
using C = ArenaConstants;

// A fixed start for the wall clock, in milliseconds, so that cooldowns can be compared exactly.
// Ticks don't move it; a test would change nowMs.
constexpr int64_t kStartMs = 1'800'000'000'000;

// The world with its step, floors 101 to 103 and a clock the test moves.
struct ArenaSetup {
  // The world's clock reads this member through a captured this pointer, so an ArenaSetup must
  // stay where it was built.
  int64_t nowMs = kStartMs;
  // Declared before the world because the world is given a pointer to its neighbours; members are
  // built in this order and destroyed in reverse.
  BuiltWorldStepRules rules;
  HeadlessDungeonState w{HeadlessDungeonState::Options{.randomSeed = 11,
                                                       .combatRandomSeed = 12,
                                                       .neighbours = &rules.worldNeighbours(),
                                                       .utcClock = [this] { return nowMs; }}};
  HeadlessWorldCombatPorts ports{w};
  // Optional so that it can be built in the constructor body, after the rule hooks are installed
  // and the floor maps exist.
  std::optional<MutableWorldSim> sim;
  std::vector<std::string> party;  // empty: everyone plays alone
  // Looks at party on each call, so a test can change the group after setup, and a player alone is
  // a list of one.
  test::ListedParty roster{
      [this](const std::string& id) { return party.empty() ? std::vector<std::string>{id} : party; }};

  ArenaSetup() {
    rules.installRuleHooks(w, ports);
    for (int64_t f : {C::kExitFloorId, C::kMasterFloorId, C::kArenaFloorId})
      w.ensureFloorMap(f, test::openFloor(200, 200), {}, &test::noTileOverrides());
    sim.emplace(w, ports, rules.families());
    w.parties = &roster;
  }

  // A player at the Arena Master, `dx` tiles east of her approach tile.
  HeadlessActor& player(const std::string& id, int64_t dx = 0) {
    // The number of actors already present picks the row, so newcomers cycle through tile rows 99,
    // 100 and 101.
    const int64_t n = int64_t(w.actors.size());
    w.addActor(HeadlessActor(id, C::kMasterFloorId, double((101 + dx) * 16), double((99 + n % 3) * 16)));
    HeadlessActor& a = *w.actorState(id);
    a.worldX = double((101 + dx) * 16);
    // worldX was written directly, so the occupancy is brought up to date with the actor's final
    // position.
    w.syncActorOccupancy(id);
    return a;
  }
  // The intent is handled on submission: the events are taken without a tick in between.
  SimEvents start(const std::string& id) {
    sim->submitIntent(makeIntent(StartArenaMatchIntent{.actorId = id}));
    return sim->_takeEvents();
  }
  SimEvents tick(double dt = 0.05) {
    sim->_tick(dt);
    return sim->_takeEvents();
  }
  // "<started>" means that no refusal was among the events. Tests that need the match itself also
  // look it up.
  std::string refusal(const SimEvents& e) {
    auto r = first<ArenaStartRejectedEvent>(e);
    return r ? r->reason : "<started>";
  }
  // Dereferences the lookup, so it is for actors still in the world. To check that a bot has gone,
  // compare w.actorState with nullptr.
  HeadlessActor& a(const std::string& id) { return *w.actorState(id); }
  const ArenaMatchRecord* match(const std::string& id) { return ArenaAuthority::activeMatchFor(w, id); }
};

// The setup is a separate base so that the refusal table can build a new world for each row
// without a gtest fixture.
struct ArenaWorld : ::testing::Test, ArenaSetup {};

TEST_F(ArenaWorld, AStartMovesThePlayersAndMakesOneMirrorBotEach) {
  party = {"p1", "p2", "p3", "p4", "p5"};
  for (const auto& id : party) player(id);
  const SimEvents e = start("p1");
  ASSERT_EQ(refusal(e), "<started>");
  ASSERT_EQ(countOf<ArenaMatchStartedEvent>(e), 5u);
  // Looked up through the third member, not the one who started, to show that the whole party
  // shares the record.
  const ArenaMatchRecord* m = match("p3");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->playerIds, party);
  ASSERT_EQ(m->botIds.size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    const HeadlessActor& bot = a(m->botIds[i]);
    EXPECT_EQ(bot.floorId, C::kArenaFloorId);
    EXPECT_EQ(bot.name.rfind("[Bot] ", 0), 0u) << bot.name;
    EXPECT_TRUE(bot.pvpEnabled);
    // Bot i is paired with player i, while the owner of each bot is the player who started the
    // match.
    EXPECT_EQ(*w.virtualPlayerOpponents.find(bot.id), party[i]);
    EXPECT_EQ(*w.virtualPlayerOwners.find(bot.id), "p1");
    const HeadlessActor& p = a(party[i]);
    EXPECT_EQ(p.floorId, C::kArenaFloorId);
    EXPECT_EQ((TileXY{p.tileX(), p.tileY()}), C::teamASpawnTiles()[i]);
    EXPECT_EQ((TileXY{bot.tileX(), bot.tileY()}), C::teamBSpawnTiles()[i]);
    EXPECT_TRUE(p.pvpEnabled);
    // The cooldown stamp is set when the match starts, not when it ends.
    EXPECT_EQ(p.arenaLastMatchAt->epochMs(), kStartMs);
  }
  // The acknowledgements and fight statuses first, then three events a player.
  EXPECT_EQ(e[0]->type(), std::string("pvp_enabled_ack"));
  EXPECT_EQ(e[1]->type(), std::string("fight_status"));
  const auto started = std::find_if(e.begin(), e.end(), [](auto& x) { return eventAs<ArenaMatchStartedEvent>(x); });
  ASSERT_NE(started, e.end());
  // Five players with two events each, an acknowledgement and a fight status, come before the
  // first start event.
  EXPECT_EQ(std::distance(e.begin(), started), 10);
  EXPECT_EQ((*(started + 1))->type(), std::string("travel"));
  EXPECT_EQ((*(started + 2))->type(), std::string("actor_joined"));
}

TEST_F(ArenaWorld, StartRefusalsChangeNothing) {
  struct Case {
    const char* name;
    std::function<void(ArenaSetup&)> setup;
    const char* reason;
  };
  // The cooldown rows pin a wait of 20 minutes: 19 minutes after a match leaves 60 seconds, and
  // 1000 seconds after one leaves 1200 - 1000 = 200. Three tiles is the last distance that may
  // start and four the first refused.
  const std::vector<Case> cases{
      {"three tiles away may start", [](ArenaSetup& t) { t.player("p1", 3); }, "<started>"},
      {"four tiles away", [](ArenaSetup& t) { t.player("p1", 4); }, "out_of_range"},
      {"another floor", [](ArenaSetup& t) { t.player("p1").floorId = C::kExitFloorId; }, "wrong_floor"},
      {"dead", [](ArenaSetup& t) { t.player("p1").hp = 0; }, "no_actor"},
      {"a member list of six",
       [](ArenaSetup& t) {
         t.party = {"p1", "p2", "p3", "p4", "p5", "p6"};
         for (const auto& id : t.party) t.player(id);
       },
       "party_full"},
      {"a member far from the Arena Master",
       [](ArenaSetup& t) {
         t.party = {"p1", "p2"};
         t.player("p1");
         t.player("p2", 10);
       },
       "party_unavailable"},
      {"a dead member",
       [](ArenaSetup& t) {
         t.party = {"p1", "p2"};
         t.player("p1");
         t.player("p2").hp = 0;
       },
       "party_unavailable"},
      {"19 minutes after the last match",
       [](ArenaSetup& t) { t.player("p1").arenaLastMatchAt = codec::WireTime::fromEpochMs(kStartMs - 19 * 60000); },
       "cooldown"},
      {"a member in cooldown",
       [](ArenaSetup& t) {
         t.party = {"p1", "p2"};
         t.player("p1");
         t.player("p2").arenaLastMatchAt = codec::WireTime::fromEpochMs(kStartMs - 1000 * 1000);
       },
       "party_cooldown"},
  };
  for (const Case& c : cases) {
    // A new world for each row, so that actors, stamps and gold from one case can't affect the
    // next.
    ArenaSetup t;
    c.setup(t);
    const int64_t gold = t.a("p1").gold;
    const SimEvents e = t.start("p1");
    EXPECT_EQ(t.refusal(e), c.reason) << c.name;
    // The one row that starts a match has nothing more to check; the rest must show an unchanged
    // world.
    if (std::string(c.reason) == "<started>") continue;
    // The refusal is the single event: no acknowledgement or travel may have gone out before the
    // check failed.
    EXPECT_EQ(e.size(), 1u) << c.name;
    EXPECT_EQ(t.match("p1"), nullptr) << c.name;
    EXPECT_TRUE(t.w.virtualPlayerIds.empty()) << c.name;
    EXPECT_EQ(t.a("p1").gold, gold) << c.name;
    const double cooldown = first<ArenaStartRejectedEvent>(e)->cooldownRemainingSeconds;
    // Refusals that have nothing to do with waiting must report zero seconds.
    const double expected = std::string(c.reason) == "cooldown" ? 60 : std::string(c.reason) == "party_cooldown" ? 200 : 0;
    EXPECT_NEAR(cooldown, expected, 0.5) << c.name;
  }
}

TEST_F(ArenaWorld, AStrangerOnATeamATileTakesItOut) {
  // Strangers stand on every team A tile but the first.
  for (size_t i = 1; i < C::teamASpawnTiles().size(); ++i) {
    const TileXY tile = C::teamASpawnTiles()[i];
    const std::string id = "stranger" + std::to_string(i);
    w.addActor(HeadlessActor(id, C::kArenaFloorId, double(tile.x * 16), double(tile.y * 16)));
    // Placing the stranger is not enough by itself for the test; its tile is also entered in the
    // occupancy.
    w.syncActorOccupancy(id);
  }
  party = {"p1", "p2"};
  player("p1");
  player("p2");
  // Two players need two free team A tiles and one is left, so the whole party is refused instead
  // of being split.
  EXPECT_EQ(refusal(start("p1")), "arena_blocked");
  // With the party emptied p1 plays alone. That this start works also shows that the refused one
  // left no cooldown behind.
  party = {};
  ASSERT_EQ(refusal(start("p1")), "<started>") << "one free tile is enough for one player";
  EXPECT_EQ((TileXY{a("p1").tileX(), a("p1").tileY()}), C::teamASpawnTiles()[0]);
}

TEST_F(ArenaWorld, TeamsPairsAndMovesOutOfTheArena) {
  party = {"p1", "p2"};
  player("p1");
  player("p2");
  player("outsider");
  ASSERT_EQ(refusal(start("p1")), "<started>");
  // Copied as strings, so the ids don't depend on the match record.
  const std::string b1 = match("p1")->botIds[0], b2 = match("p1")->botIds[1];
  struct Pair {
    std::string x, y;
    bool allowed;
  };
  // Both of a player's possible opponents are allowed, not just the mirror. Teammates are not, nor
  // is a fighter with someone outside the match. The last pair has nobody in a match, so the
  // arena's rule does not stand in its way.
  for (const Pair& p : {Pair{"p1", b1, true}, Pair{"p1", b2, true}, Pair{"p1", "p2", false}, Pair{b1, b2, false},
                        Pair{"p1", "outsider", false}, Pair{"outsider", "nobody", true}})
    EXPECT_EQ(ArenaAuthority::pvpPairAllowed(w, p.x, p.y), p.allowed) << p.x << " " << p.y;
  EXPECT_FALSE(ArenaAuthority::blocksMoveDestination(w, "p1", 103, 80, 90));
  EXPECT_TRUE(ArenaAuthority::blocksMoveDestination(w, "p1", 101, 80, 90));
  // This tile is on the arena's floor too, so being on that floor is not enough: the destination
  // must lie inside the arena's bounds.
  EXPECT_TRUE(ArenaAuthority::blocksMoveDestination(w, "p1", 103, 76, 97));
  // The same rule through a real travel intent: it must be refused with its own reason and leave
  // the player on the arena floor.
  sim->submitIntent(makeIntent(TravelIntent{.actorId = "p1", .floorId = 101, .toX = 111, .toY = 100}));
  const auto refused = first<MoveRejectedEvent>(sim->_takeEvents());
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->reason, "arena_locked");
  EXPECT_EQ(a("p1").floorId, C::kArenaFloorId);
  // Someone who is in no match may go where the match's players may not.
  EXPECT_FALSE(ArenaAuthority::blocksMoveDestination(w, "outsider", 101, 5, 5));
  // Hits between a match's players and its bots are no open-world encounter.
  EXPECT_FALSE(w.neighbours().hasActiveArenaMatch(w, "outsider"));
  // A bot counts as part of the match, just as a player does.
  EXPECT_TRUE(w.neighbours().hasActiveArenaMatch(w, b1));
}

TEST_F(ArenaWorld, AWarpHomeLosesTheMatchAndRevivesAtTheWayOut) {
  player("p1");
  ASSERT_EQ(refusal(start("p1")), "<started>");
  // Taken before the warp, because the match record is gone once the match is lost.
  const std::string bot = match("p1")->botIds[0];
  // Low health makes the heal visible: leaving must restore hp to maxHp, not carry the 3 out.
  a("p1").hp = 3;
  sim->submitIntent(makeIntent(TeleportToRespawnIntent{.actorId = "p1"}));
  const SimEvents e = sim->_takeEvents();
  const auto defeat = first<ArenaDefeatEvent>(e);
  ASSERT_TRUE(defeat);
  EXPECT_EQ(defeat->reason, "warp");
  EXPECT_FALSE(defeat->botClassId.empty());
  const auto revived = first<ActorRevivedEvent>(e);
  ASSERT_TRUE(revived);
  // The revive event and the actor's real position must agree on the way out, floor 101 at tile
  // 101, 107.
  EXPECT_EQ(std::tuple(revived->floorId, revived->tileX, revived->tileY), std::tuple(101, 101, 107));
  EXPECT_EQ(a("p1").hp, a("p1").maxHp);
  EXPECT_EQ(std::tuple(a("p1").floorId, a("p1").tileX(), a("p1").tileY()), std::tuple(101, 101, 107));
  EXPECT_FALSE(a("p1").pvpEnabled);
  EXPECT_EQ(w.actorState(bot), nullptr);
  EXPECT_EQ(countOf<ActorLeftEvent>(e), 1u);
  EXPECT_TRUE(w.arenaMatches.empty());
  // A second way out in the same step settles nothing twice.
  EXPECT_TRUE(ArenaAuthority::settleIfEscaping("p1", 101, 5, 5, w).empty());
}

TEST_F(ArenaWorld, ALogoutLosesTheMatchBeforeTheSheetIsSaved) {
  player("p1");
  ASSERT_EQ(refusal(start("p1")), "<started>");
  // Called through the neighbours, with the way out as destination and the reason passed in. The
  // player has to be on the exit floor when the call returns, since no tick follows.
  const SimEvents e = w.neighbours().settleArenaIfEscaping(w, "p1", C::kExitFloorId, C::kExitTileX, C::kExitTileY,
                                                           "logout");
  ASSERT_TRUE(first<ArenaDefeatEvent>(e));
  EXPECT_EQ(first<ArenaDefeatEvent>(e)->reason, "logout");
  EXPECT_EQ(a("p1").floorId, C::kExitFloorId);
  EXPECT_TRUE(w.virtualPlayerIds.empty());
}

TEST_F(ArenaWorld, ATimedOutMatchTicksEverySecondThenEndsAtZero) {
  party = {"p1", "p2"};
  player("p1");
  player("p2");
  ASSERT_EQ(refusal(start("p1")), "<started>");
  // Nobody fights: the bots see no player who is in the world.
  a("p1").ready = a("p2").ready = false;
  std::map<std::string, std::vector<double>> timers;
  SimEvents last;
  // 2010 steps of 0.05 seconds make 100.5 seconds. The bound stops the loop if the match never
  // ends, and the check after it then fails.
  for (int i = 0; i < 2010 && !w.arenaMatches.empty(); ++i) {
    // Overwritten on each step, so after the loop it holds the events of the step that ended the
    // match.
    last = tick();
    for (const auto& ev : last)
      if (auto t = eventAs<ArenaTimerEvent>(ev)) timers[t->actorId].push_back(t->remainingSeconds);
  }
  ASSERT_TRUE(w.arenaMatches.empty());
  for (const std::string id : {"p1", "p2"}) {
    const auto& seen = timers[id];
    // Each player gets 101 readings: a hundred above or beside zero, then one zero at the very
    // end, which must not be sent twice.
    ASSERT_EQ(seen.size(), 101u) << id;
    EXPECT_EQ(seen.back(), 0) << id;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 0.0), 1) << id;
  }
  const auto defeat = first<ArenaDefeatEvent>(last);
  ASSERT_TRUE(defeat);
  EXPECT_EQ(defeat->reason, "timeout");
  EXPECT_EQ(a("p2").floorId, C::kExitFloorId);
}

TEST_F(ArenaWorld, TheLastBotAndTheLastPlayerFallingInOneStepIsAVictory) {
  player("p1");
  HeadlessActor& p = a("p1");
  // Level and rebirths are set before the start because the expected reward, 4050 experience and
  // 1666 gold, belongs to this level 50 character with 25 rebirths.
  p.experience = CharacterProgress::experienceForLevel(50);
  p.rebirths = 25;
  const int64_t gold = p.gold;
  const int64_t experience = p.experience;
  ASSERT_EQ(refusal(start("p1")), "<started>");
  const std::string bot = match("p1")->botIds[0];
  // Both are at zero before the same tick, so the step sees the two deaths together and has to
  // prefer the victory.
  a(bot).hp = 0;
  a("p1").hp = 0;
  const SimEvents e = tick();
  const auto victory = first<ArenaVictoryEvent>(e);
  ASSERT_TRUE(victory);
  EXPECT_EQ(victory->gainedExperience, 4050);
  EXPECT_EQ(victory->goldGained, 1666);
  // The gem is one of two classes, so later checks use the class id from the event instead of a
  // fixed one.
  EXPECT_TRUE(victory->gemItemClassId == 8504 || victory->gemItemClassId == 8505);
  EXPECT_EQ(a("p1").gold, gold + 1666);
  EXPECT_EQ(a("p1").experience, experience + 4050);
  const auto gem = std::find_if(a("p1").inventory.begin(), a("p1").inventory.end(),
                                [&](const auto& row) { return row.itemClassId == victory->gemItemClassId; });
  ASSERT_NE(gem, a("p1").inventory.end());
  // The event must name the very row in the bag, not just a gem of the same class.
  EXPECT_EQ(gem->itemInstanceId, victory->gemItemInstanceId);
  // The fallen winner walks out alive, never left dead at the way out.
  EXPECT_EQ(a("p1").hp, a("p1").maxHp);
  EXPECT_EQ(std::tuple(a("p1").floorId, a("p1").tileX(), a("p1").tileY()), std::tuple(101, 101, 107));
  EXPECT_TRUE(first<ActorRevivedEvent>(e));
  EXPECT_EQ(w.actorState(bot), nullptr);
  EXPECT_TRUE(w.arenaMatches.empty());
  // The lowest inputs give no experience at all, not a minimum amount.
  EXPECT_EQ(ArenaAuthority::victoryExperience(0, 0), 0);
}

TEST_F(ArenaWorld, AFullBagLeavesTheGemAtTheWinnersFeet) {
  player("p1");
  // Fills each slot with a row of its own class and instance id, up to the size of the bag, so no
  // slot is left for the gem.
  for (int64_t i = 0; i < a("p1").inventorySize(); ++i) {
    HeadlessInventoryEntry row;
    row.itemClassId = 1000 + i;
    row.count = 1;
    row.itemInstanceId = "row-" + std::to_string(i);
    a("p1").inventory.push_back(row);
  }
  ASSERT_EQ(refusal(start("p1")), "<started>");
  a(match("p1")->botIds[0]).hp = 0;
  const SimEvents e = tick();
  const auto victory = first<ArenaVictoryEvent>(e);
  ASSERT_TRUE(victory);
  // The bag must neither grow past its size nor lose a row to make room.
  EXPECT_EQ(a("p1").inventory.size(), size_t(a("p1").inventorySize()));
  for (const auto& row : a("p1").inventory) EXPECT_NE(row.itemClassId, victory->gemItemClassId);
  const auto piles = w.lootOnFloor(C::kExitFloorId);
  ASSERT_EQ(piles.size(), 1u);
  EXPECT_EQ(piles.front()->itemClassId, victory->gemItemClassId);
  // The gem lies on the exit floor, where the winner is put, within two tiles counted as steps
  // along both axes.
  EXPECT_LE(std::abs(piles.front()->tileX - C::kExitTileX) + std::abs(piles.front()->tileY - C::kExitTileY), 2);
}

TEST_F(ArenaWorld, APlayerWhoLeavesTheWorldEndsTheMatchForThePartner) {
  party = {"p1", "p2"};
  player("p1");
  player("p2");
  ASSERT_EQ(refusal(start("p1")), "<started>");
  const TileXY before{a("p2").tileX(), a("p2").tileY()};
  // Takes the player out of the world directly, without a warp or logout call, so the next tick
  // has to notice it.
  w.removeActor("p1");
  const SimEvents e = tick();
  // This end is neither lost nor won for the partner, so no result event is sent.
  EXPECT_FALSE(first<ArenaDefeatEvent>(e));
  EXPECT_FALSE(first<ArenaVictoryEvent>(e));
  // Both bots leave, including the one that mirrored the partner who is still there.
  EXPECT_EQ(countOf<ActorLeftEvent>(e), 2u);
  // Unlike a defeat, this end does not move the partner to the way out; it just switches PvP off
  // again.
  EXPECT_EQ((TileXY{a("p2").tileX(), a("p2").tileY()}), before);
  EXPECT_FALSE(a("p2").pvpEnabled);
  EXPECT_TRUE(w.arenaMatches.empty());
}

TEST_F(ArenaWorld, AFallenBotLeavesAtOnceAFallenPlayerWaits) {
  party = {"p1", "p2"};
  player("p1");
  player("p2");
  ASSERT_EQ(refusal(start("p1")), "<started>");
  const std::string bot = match("p1")->botIds[0];
  a(bot).hp = 0;
  // Calls the lethal hit directly with hp already at zero. The bot is removed inside the call,
  // with no tick needed.
  EXPECT_EQ(countOf<ActorLeftEvent>(ArenaAuthority::applyLethalHit(w, bot)), 1u);
  EXPECT_EQ(w.actorState(bot), nullptr);
  a("p1").hp = 0;
  // A running revival countdown must be cleared, so that the fallen player stays down while the
  // match goes on with the partner.
  a("p1").deathRevivalRemaining = 5;
  EXPECT_TRUE(ArenaAuthority::applyLethalHit(w, "p1").empty());
  EXPECT_EQ(a("p1").deathRevivalRemaining, 0);
  EXPECT_NE(match("p1"), nullptr);
}

// The blow that fells the bot is the player's own, through the world's
// combat: the bot leaves the world inside the hit, what the hit does after
// (its reflected damage, its procs) must not read the bot any more, and the
// next step wins the match.
TEST_F(ArenaWorld, APlayersBlowThatFellsTheBotWinsTheMatch) {
  player("p1");
  ASSERT_EQ(refusal(start("p1")), "<started>");
  const std::string bot = match("p1")->botIds[0];
  HeadlessActor& b = a(bot);
  // Gear on the bot, as its mirror of a hunter's bow gives it.
  HeadlessInventoryEntry bow;
  // The bot carries real equipment so that the killing blow runs with gear on its target.
  bow.itemClassId = 435;
  bow.count = 1;
  b.equipment[1] = bow;
  // One tile is 16 units, so this puts the bot on the tile next to the player, within reach of an
  // attack.
  b.worldX = a("p1").worldX + 16;
  b.worldY = a("p1").worldY;
  w.syncActorOccupancy(bot);
  // One point of health lets the first blow that does damage fell the bot.
  b.hp = 1;
  SimEvents hit;
  // A swing may fail to land, so up to 40 are tried, and the loop ends as soon as the bot has left
  // the world.
  for (int swing = 0; swing < 40 && w.actorState(bot); ++swing) {
    sim->submitIntent(makeIntent(AttackActorIntent{.actorId = "p1", .targetActorId = bot}));
    const SimEvents e = sim->_takeEvents();
    hit.insert(hit.end(), e.begin(), e.end());
    // Time passes just while the bot still stands. After the killing blow no tick is spent here,
    // so the victory is left for the last line to find.
    if (w.actorState(bot)) tick(0.5);  // the next swing
  }
  ASSERT_EQ(w.actorState(bot), nullptr) << "no blow landed";
  // Counted over all swings: the bot must leave once, not again in what the hit does afterwards.
  EXPECT_EQ(countOf<ActorLeftEvent>(hit), 1u);
  EXPECT_TRUE(first<ArenaVictoryEvent>(tick()));
}

TEST_F(ArenaWorld, TheClearCommandNeedsAnAdminAtTheArenaMaster) {
  HeadlessActor& p = player("p1");
  // Gives the command something to clear, so the last check can tell a cleared stamp from one that
  // was never set.
  p.arenaLastMatchAt = codec::WireTime::fromEpochMs(kStartMs);
  const auto chat = [&](const std::string& text) {
    sim->submitIntent(makeIntent(ChatIntent{.actorId = "p1", .channel = "say", .text = text}));
    return sim->_takeEvents();
  };
  // Spaces around the command and its case don't matter, but a further word makes it a different
  // text.
  EXPECT_TRUE(ArenaAuthority::isClearCommand("  /ArenaClear "));
  EXPECT_FALSE(ArenaAuthority::isClearCommand("/arenaclear now"));
  auto refused = first<ChatRejectedEvent>(chat("/arenaclear"));
  ASSERT_TRUE(refused);
  // The player stands at the Arena Master here, so the refusal comes from the admin flag alone.
  EXPECT_EQ(refused->reason, "admin_only");
  p.admin = true;
  // 120 is 19 tiles east of the approach tile, so an admin is refused for distance.
  p.worldX = 120 * 16;
  refused = first<ChatRejectedEvent>(chat("/arenaclear"));
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->reason, "arena_clear_need_master");
  p.worldX = 101 * 16;
  EXPECT_TRUE(first<ArenaCooldownClearedEvent>(chat(" /ARENACLEAR ")));
  // The stamp is removed altogether, not set back to an earlier time.
  EXPECT_FALSE(p.arenaLastMatchAt);
}

}  // namespace arena_test
}  // namespace vorthune
