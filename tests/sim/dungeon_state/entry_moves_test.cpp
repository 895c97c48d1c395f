/*
 * Drives a headless world through summons into instances, logins and single steps, then checks the
 * refusal reason or the events each request returns and where the actor ends up. The entry cases
 * put actors on the floors of hand-built shards, so the floor an actor stands on decides which
 * instance it is in. The movement cases keep one player on the city floor and send it step after
 * step: each step has to start on the tile the last one reached, and the world clock moves only
 * when the test advances it. The last case draws small maps and asks whether a straight line
 * crosses a tile that feet cannot take but shots can.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <algorithm>
#include <functional>

#include "imports/dungeon_class_import.h"
#include "sim/progression/character_progress.h"
#include "sim/protocol/events.h"
#include "sim/dungeon_state/world_fixture.h"
#include "sim/character_build/unique_item_rules.h"
#include "sim/character_build/wing_catalog.h"
#include "sim/forge/forge_rites_recorder.h"
#include "sim/forge/rite_gear.h"
#include "sim/step/build_step_rules.h"
#include "sim/world/world_neighbours.h"

#include "dungeon_state_support.h"

using namespace vorthune;
using namespace vorthune::test;

namespace {

using test::kCity;
constexpr int64_t kCrypt = -1000;
constexpr int64_t kOther = -1016;

// Claims an arena match for one actor id and ignores the world it is asked about. The world holds
// a pointer to this object, so a test may set the id after the world is built and the next summon
// sees it.
struct ArenaFor : WorldNeighbours {
  std::string fighter;
  bool hasActiveArenaMatch(const HeadlessDungeonState&, const std::string& id) const override { return id == fighter; }
};

// Builds a shard with a single floor. The floor id goes into both the shard and its generated
// instance, and the entrance start {2, 3} is where the tile row 3 expected of an admitted player
// comes from.
HeadlessInstanceShard shardOf(const std::string& id, const std::string& classId, int64_t floor, int64_t capacity) {
  HeadlessInstanceShard s;
  s.shard.instanceId = id;
  s.shard.floorIds = {floor};
  s.shard.state.instanceId = id;
  s.shard.state.classId = classId;
  s.shard.state.maxCapacity = capacity;
  s.shard.state.cityFloorId = kCity;
  TravelGeneratedInstance g;
  g.floorIds = {floor};
  g.entranceStart = {2, 3};
  s.generated = g;
  return s;
}

class EntryTest : public ::testing::Test {
 protected:
  // The class catalogue is shared by the whole process, so the old one is kept and put back
  // afterwards. Only "deep" is bound, with minimum level 20; "crypt" has no entry, which lets
  // low-level actors get as far as the combat and capacity checks there.
  void SetUp() override {
    saved_ = DungeonClasses::all();
    DungeonClasses::bind({DungeonClassDef::fromJson(
        boost::json::parse(R"({"id":"deep","minimumLevel":20,"levels":[{"creatureIds":[1]}]})").as_object())});
  }
  // Runs even when an ASSERT ends the test early, so the one-class catalogue does not leak into
  // the next test.
  void TearDown() override { DungeonClasses::bind(saved_); }
  std::vector<DungeonClassDef> saved_;
};

// Pins which refusal wins when several apply. The crypt holds one player and is full from the
// start, yet "elsewhere" is told "busy" and the fighting actor "in_combat"; only "ready", with
// nothing else against it, hears "instance_full".
TEST_F(EntryTest, SummonsRefusalsInTheirOrder) {
  ArenaFor arena;
  HeadlessDungeonState::Options o;
  // The arena is declared before the world and so is destroyed after it, which keeps this pointer
  // valid for the world's whole life.
  o.neighbours = &arena;
  WorldFixture world(o);
  world.floor(kCity);
  world.floor(kCrypt);
  world.floor(kOther);
  world.w->activateShard(shardOf("inst_crypt_1", "crypt", kCrypt, 1));
  world.w->activateShard(shardOf("inst_deep_1", "deep", kOther, 5));
  world.add("inside", kCrypt, 4, 4);  // fills the crypt
  world.add("elsewhere", kOther, 4, 4);
  world.add("fighter", kCity, 5, 5);
  world.add("novice", kCity, 6, 6);
  world.add("busy", kCity, 7, 7).fightStatusRemaining = 3;
  world.add("ready", kCity, 8, 8);
  arena.fighter = "fighter";

  struct Case {
    std::string actor, instance;
    std::optional<std::string> reason;
  };
  const Case cases[] = {
      {"ready", "inst_none", "activity_closed"},
      {"ghost", "inst_crypt_1", "unavailable"},
      {"inside", "inst_crypt_1", "already_inside"},  // even though the crypt is full
      {"elsewhere", "inst_deep_1", "already_inside"},
      {"elsewhere", "inst_crypt_1", "busy"},
      {"fighter", "inst_deep_1", "busy"},           // busy comes before the level check
      {"novice", "inst_deep_1", "level_required"},
      {"busy", "inst_crypt_1", "in_combat"},
      {"ready", "inst_crypt_1", "instance_full"},
  };
  // All cases share one world, so they rely on a refused summon moving nobody: "elsewhere" and
  // "ready" are each asked twice and must still stand where they were added.
  for (const Case& c : cases) {
    EXPECT_EQ(world.w->teleportIntoActivityInstance(c.actor, "host", c.instance).reason, c.reason)
        << c.actor << " -> " << c.instance;
  }
  // Exactly the experience of level 20 is enough, so the minimum is inclusive. Nothing else about
  // the novice changes between its refusal and this summon.
  world.actor("novice").experience = CharacterProgress::experienceForLevel(20);
  const auto joined = world.w->teleportIntoActivityInstance("novice", "host", "inst_deep_1");
  EXPECT_EQ(joined.reason, std::nullopt);
  EXPECT_EQ(typesOf(joined.events)[0], "activity_summon_accepted");
  EXPECT_TRUE(first<TravelEvent>(joined.events));
  EXPECT_EQ(world.actor("novice").floorId, kOther);
  EXPECT_EQ(world.actor("novice").tileY(), 3);
  // The first admitted player marks the shard as entered.
  EXPECT_TRUE(world.w->shardById("inst_deep_1")->entered);
}

TEST_F(EntryTest, LockedEntryTilesRefuseStepsAndPushLoginsOff) {
  DungeonFloor city;
  city.id = kCity;
  DungeonStair portal;
  portal.x = 5;
  portal.y = 5;
  portal.toFloor = kCrypt;
  portal.opensInstance = "deep";
  city.stairs = {portal};
  HeadlessDungeonState::Options o;
  // The stair comes from the floor registry, not from the drawn map; it is what ties tile (5, 5)
  // to the class "deep".
  o.staticFloorRegistry = std::vector<DungeonFloor>{city};
  WorldFixture world(o);
  world.floor(kCity);
  EXPECT_EQ(world.w->instanceEntryClassAt(kCity, 5, 5), "deep");

  // The player stands one tile above the portal, and dirY = 1 aims the step from (5, 4) at (5, 5).
  HeadlessActor& p = world.add("p", kCity, 5, 4);
  MoveStartIntent step;
  step.actorId = "p";
  step.floorId = kCity;
  step.fromX = 5;
  step.fromY = 4;
  step.dirY = 1;
  auto refused = first<MoveRejectedEvent>(world.w->applyMoveStart(step));
  ASSERT_TRUE(refused);
  // A refused step carries the needed level after a colon, unlike the bare "level_required" of a
  // summon. The tile in the event is the one the player stays on, row 4, not the one it aimed for.
  EXPECT_EQ(refused->reason, "level_required:20");
  EXPECT_EQ(refused->tileY, 4);

  // Logging in on the locked tile moves the player to the first free tile, (0, +1) first.
  p.worldY = 5 * 16;
  // The position was written straight into the actor in world units, 16 to a tile, so 5 * 16 is
  // row 5, the portal itself. The occupancy check below makes sure the index follows the login's
  // move to (5, 6).
  world.w->applyLoginSpawnIfInstanceGone("p");
  EXPECT_EQ(std::make_pair(world.actor("p").tileX(), world.actor("p").tileY()),
            std::make_pair(int64_t{5}, int64_t{6}));
  EXPECT_EQ(world.w->occupancy.occupantAt(kCity, 5, 6), "p");
}

// Three logins that differ only in their floor: -1032 has no shard and 104 is neither loaded nor
// part of one, so both go home, while the crypt's shard is active and its player stays on its
// tile.
TEST_F(EntryTest, LoginOnAClosedInstanceGoesHome) {
  WorldFixture world;
  world.floor(kCity);
  world.floor(101, 120);
  world.floor(kCrypt);
  world.add("gone", -1032, 3, 3);
  world.w->activateShard(shardOf("inst_crypt_1", "crypt", kCrypt, 4));
  world.add("open", kCrypt, 3, 3);
  world.add("event", 104, 3, 3);
  world.w->applyLoginSpawnIfInstanceGone("gone");
  world.w->applyLoginSpawnIfInstanceGone("open");
  world.w->applyLoginSpawnIfInstanceGone("event");
  // Home depends on story flags; the empty set here stands for actors that were added without any.
  const RespawnDestination home = RespawnDestinationAuthority::home(StoryFlags{});
  EXPECT_EQ(world.actor("gone").floorId, home.floorId);
  EXPECT_EQ(world.actor("gone").tileX(), home.x);
  EXPECT_EQ(world.actor("event").floorId, home.floorId);
  EXPECT_EQ(world.actor("open").floorId, kCrypt);
  EXPECT_EQ(world.actor("open").tileX(), 3);
}

struct MovesTest : ::testing::Test {
  MovesTest() : world(HeadlessDungeonState::Options{.neighbours = &rules}) {
    world.floor(kCity);
    world.add("p", kCity, 5, 5);
  }
  // Steps along row 5 only, east unless told otherwise. The caller has to pass the column the
  // player is really on, because the intent names its own starting tile.
  SimEvents step(int64_t fromX, int64_t dirX = 1) {
    MoveStartIntent i;
    i.actorId = "p";
    i.floorId = kCity;
    i.fromX = fromX;
    i.fromY = 5;
    i.dirX = dirX;
    return world.w->applyMoveStart(i);
  }
  // Reads the first event only: a refusal gives its reason, anything else its type name, and an
  // empty list gives "none".
  std::string outcome(const SimEvents& events) {
    if (events.empty()) return "none";
    if (auto r = eventAs<MoveRejectedEvent>(events[0])) return r->reason;
    return std::string(events[0]->type());
  }
  // The build rules' answers, as every world the game runs has them.
  BuildWorldNeighbours rules;
  // Declared after the rules whose address the constructor hands over: members are built in this
  // order and destroyed in reverse, so the rules outlast the world.
  WorldFixture world;
};

TEST_F(MovesTest, TheWorldClockHoldsTheClientToItsPace) {
  EXPECT_EQ(outcome(step(5)), "move_started");
  // The step's duration is read back from the world, so the test keeps working when walking speeds
  // change.
  const double d = world.actor("p").lastStepSeconds;
  ASSERT_GT(d, 0);
  EXPECT_EQ(outcome(step(6)), "move_started");  // one step ahead is latency
  EXPECT_EQ(outcome(step(7)), "too_fast");       // two is a speed hack
  // Two steps were taken, 5 to 6 to 7, and the refused third left the player on 7. The next step
  // therefore starts from 7 again.
  EXPECT_EQ(world.actor("p").tileX(), 7);
  world.w->worldSeconds += d;
  EXPECT_EQ(outcome(step(7)), "move_started");
  world.w->worldSeconds += 10 * d;  // a pause banks nothing: still one step ahead at most
  EXPECT_EQ(outcome(step(8)), "move_started");
  EXPECT_EQ(outcome(step(9)), "move_started");
  EXPECT_EQ(outcome(step(10)), "too_fast");
}

// A step is timed and sent at the player's natural pace under its slows: a
// dash, a learned light foot, a worn unique or wings quicken it, a slow or
// stone skin holds it back, as the player's own client walks; gear taken
// off takes its pace along.
TEST_F(MovesTest, AStepGoesAtTheNaturalPaceUnderTheSlows) {
  // A ring forged with the windstep pact (+20 %) and the real wings.
  const rite_gear::RiteGear forged;
  const auto swiftRing = [](HeadlessActor& a) { rite_gear::RiteGear::wear(a, {"windstepPact"}, 4); };
  BuildForgePort forge;
  ForgeRitesRecorder rites;
  rites.give.wingBonuses = [](const HeadlessActor& a) { return WingCatalog::bonusesForActor(a); };
  forge.rites = &rites;
  // The scope points at the forge and the forge at the recorder. Declared in this order, the scope
  // ends first, before either of them is gone.
  BuildForgePort::Scope inForce(&forge);
  const auto wear = [](HeadlessActor& a, int64_t slot, int64_t classId, int64_t enhance = 0) {
    HeadlessInventoryEntry e;
    e.itemClassId = classId;
    e.count = 1;
    e.enhanceLevel = enhance;
    a.equipment[slot] = e;
  };
  const double base = world.w->naturalWalkSpeedOf(world.actor("p"));
  // The expected speeds are clamped to 8 at the bottom, so a base at or below 8 would hide the
  // slowing cases. A base of 60 under stone skin, for example, gives 6 and is held at 8.
  ASSERT_GT(base, 8);
  struct Case {
    const char* what;
    std::function<void(HeadlessActor&)> set;
    double factor;
  };
  const std::vector<Case> cases = {
      {"plain", [](HeadlessActor&) {}, 1.0},
      {"night dash", [](HeadlessActor& a) { a.nightDashRemaining = 3; }, 1.3},
      {"slowed by half", [](HeadlessActor& a) { a.slowRemaining = 2, a.slowFactor = 0.5; }, 0.5},
      {"dash under an ice shard",
       [](HeadlessActor& a) { a.nightDashRemaining = 3, a.iceShardSlowRemaining = 2, a.iceShardSlowFactor = 0.6; },
       1.3 * 0.6},
      {"stone skin", [](HeadlessActor& a) { a.stoneSkinActive = true; }, 0.1},
      {"an archer's light feet",
       [](HeadlessActor& a) {
         a.hunterClassId = "archer";
         a.skillPoints.set("light_feet", 1);
       },
       1.3},
      {"a swift ring", swiftRing, 1.2},
      // The first utility wings: +6 % at +0, +6.6 % at +4 (2.5 % a level).
      {"utility wings", [&](HeadlessActor& a) { wear(a, WingCatalog::kSlot, 12362); }, 1.06},
      {"enhanced utility wings", [&](HeadlessActor& a) { wear(a, WingCatalog::kSlot, 12362, 4); }, 1.066},
      {"offensive wings", [&](HeadlessActor& a) { wear(a, WingCatalog::kSlot, 12360); }, 1.0},
      // The percents add up before they scale the pace; a dash multiplies.
      {"ring, wings and a dash",
       [&](HeadlessActor& a) {
         // The ring's 0.20 and the wings' 0.06 make 1.26, and the dash brings that to 1.638.
         // Multiplying all three would give 1.6536, well outside the tolerance.
         swiftRing(a);
         wear(a, WingCatalog::kSlot, 12362);
         a.nightDashRemaining = 3;
       },
       1.26 * 1.3},
      {"ring and wings slowed by half",
       [&](HeadlessActor& a) {
         swiftRing(a);
         wear(a, WingCatalog::kSlot, 12362);
         a.slowRemaining = 2, a.slowFactor = 0.5;
       },
       1.26 * 0.5},
      // Taken off again: the pace the gear gave goes with it.
      {"gear taken off", [](HeadlessActor&) {}, 1.0},
  };
  // Follows the player east by one tile a case. A refused step would leave the player behind this
  // count, which is why the loop stops at the first one.
  int64_t x = 5;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HeadlessActor& a = world.actor("p");
    // Undoes whatever the previous case set, so each factor comes from its own case alone. The
    // last case depends on it: it sets nothing and expects the plain pace after the gear is
    // cleared.
    a.nightDashRemaining = a.slowRemaining = a.iceShardSlowRemaining = 0;
    a.stoneSkinActive = false;
    a.hunterClassId.reset();
    a.skillPoints = {};
    a.equipment.clear();
    c.set(a);
    world.w->worldSeconds += 10;  // the last step's pace has run out
    const SimEvents events = step(x++);
    ASSERT_FALSE(events.empty());
    const auto started = eventAs<MoveStartedEvent>(events[0]);
    ASSERT_TRUE(started) << outcome(events);
    EXPECT_NEAR(started->speed, std::clamp(base * c.factor, 8.0, 500.0), 1e-6);
  }
}

// Each status is cleared before the next is set, and a refused step moves nobody, so all three
// steps start from column 5.
TEST_F(MovesTest, StunnedOrFrozenPlayersDoNotWalk) {
  world.actor("p").stunnedSeconds = 1;
  EXPECT_EQ(outcome(step(5)), "stunned");
  world.actor("p").stunnedSeconds = 0;
  world.actor("p").freezeRemainingSeconds = 0.5;
  EXPECT_EQ(outcome(step(5)), "frozen");
  world.actor("p").freezeRemainingSeconds = 0;
  EXPECT_EQ(outcome(step(5)), "move_started");
  EXPECT_EQ(world.actor("p").tileX(), 6);
}

// Obstacle -1 is a marker: feet cannot take it, shots cross it (a pit).
TEST(FootGapTest, OnlyTilesShotsCrossButFeetCannotCount) {
  // Each case puts obstacle values on open 10 x 10 ground. The two end tiles do not count, so a
  // pit under the target is no gap. A line that passes exactly through a corner does count the
  // tiles beside it: (1, 1) to (3, 3) finds the pit at (2, 1).
  struct Case {
    const char* what;
    std::vector<std::pair<TileXY, int64_t>> cells;
    TileXY from, to;
    bool gap;
  } cases[] = {
      {"open ground", {}, {1, 1}, {6, 1}, false},
      {"a pit between", {{{3, 1}, -1}}, {1, 1}, {6, 1}, true},
      {"a wall between", {{{3, 1}, 1}}, {1, 1}, {6, 1}, false},
      {"a pit under the target", {{{6, 1}, -1}}, {1, 1}, {6, 1}, false},
      {"a pit on the diagonal", {{{3, 3}, -1}}, {1, 1}, {5, 5}, true},
      {"a pit beside a corner", {{{2, 1}, -1}}, {1, 1}, {3, 3}, true},
      {"the same tile", {{{1, 1}, -1}}, {1, 1}, {1, 1}, false},
      {"an open door between", {{{3, 1}, 6102}}, {1, 1}, {6, 1}, false},
  };
  // A new world for each case, so no obstacle carries over into the next.
  for (const Case& c : cases) {
    WorldFixture world;
    LayerMatrix ground(10, 10), obstacles(10, 10);
    for (int64_t y = 0; y < 10; ++y)
      for (int64_t x = 0; x < 10; ++x) ground.set(x, y, 1);
    for (const auto& [tile, value] : c.cells) obstacles.set(tile.x, tile.y, value);
    world.w->ensureFloorMap(kCity, CachedFloorMap(10, 10, {{"ground", ground}, {"obstacles", obstacles}}), {},
                            &noTileOverrides());
    EXPECT_EQ(world.w->lineCrossesFootGap(kCity, c.from.x, c.from.y, c.to.x, c.to.y), c.gap) << c.what;
  }
  // A magic wall stops shots, so the tile it stands on is no gap either.
  WorldFixture world;
  LayerMatrix ground(10, 10), obstacles(10, 10);
  for (int64_t x = 0; x < 10; ++x) ground.set(x, 1, 1);
  // The same pit and line as the "a pit between" case, which reports a gap; only the magic wall
  // added below turns the answer to false.
  obstacles.set(3, 1, -1);
  world.w->ensureFloorMap(kCity, CachedFloorMap(10, 10, {{"ground", ground}, {"obstacles", obstacles}}), {},
                          &noTileOverrides());
  world.w->magicWallOverlays.set(FloorTile{kCity, 3, 1}, 5);
  EXPECT_FALSE(world.w->lineCrossesFootGap(kCity, 1, 1, 6, 1));
}

}  // namespace
