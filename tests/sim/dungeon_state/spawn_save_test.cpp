/*
 * Drives monster spawning end to end: spawn lists parsed from map JSON become nodes, a
 * HeadlessDungeonState ticks them into living monsters and respawn timers, and a SavedMonsterWorld
 * carries both across a restart. The tests read results from the returned events and from the
 * world's own tables, chiefly monsters and pendingSpawnNodeRespawns. A node is tied to its monster
 * and its timer by a key of floor and list index, such as "103:0". The creature catalogue is
 * static, so tests that need the rat use a fixture that loads it beforehand and empties it
 * afterwards.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "dungeon/dungeon_random.h"
#include "imports/creature_balance.h"
#include "sim/protocol/event_presence.h"
#include "sim/world/headless_dungeon_state.h"
#include "sim/monsters/saved_monster.h"
#include "sim/monsters/spawn_nodes.h"
#include "sim/npcs/pinned_calendar.h"

using namespace vorthune;

namespace spawn_save_test {

// The node keys below spell this number out as text ("103:0"), so a new value here has to be
// carried into those strings as well.
constexpr int64_t kFloor = 103;
namespace bj = boost::json;

// A creature catalogue of one rat (id 5) for the duration of a test.
struct CreatureCatalogue : ::testing::Test {
  void SetUp() override {
    CreatureBalanceData::loadFromDecoded(
        bj::parse(R"({"creatures":[{"id":5,"class_name":"rat","hp":20,"experience":3}]})"));
  }
  // Loading an empty list replaces the rat, since the catalogue outlives the fixture object and
  // would otherwise leak into later tests.
  void TearDown() override { CreatureBalanceData::loadFromDecoded(bj::parse(R"({"creatures":[]})")); }
};

// Takes the text of the spawn array alone and wraps it into a map document. Malformed JSON throws
// from the parser, while well-formed but useless entries reach parseMapSpawnNodes, which is what
// the tests want to exercise.
std::vector<MapSpawnNode> nodes(const char* spawns) {
  return parseMapSpawnNodes(bj::parse(std::string(R"({"spawns":)") + spawns + "}"));
}

TEST(SpawnNodeParseTest, CooldownsAndThinning) {
  struct Case {
    const char* cooldown;
    // The cooldown is divided by three and rounded down, but not below one second: 240 gives 80,
    // 10 gives 3, 241 gives 80, and 1 would give 0 but is raised to 1. Zero or a negative number
    // drops the whole node, which nullopt stands for.
    std::optional<int64_t> expected;
  } cases[] = {{"240", 80}, {"10", 3}, {"1", 1}, {"0", std::nullopt}, {"-5", std::nullopt}, {"241", 80}};
  for (const Case& c : cases) {
    auto parsed = nodes((std::string(R"([{"x":1,"y":2,"creatureId":5,"cooldownSeconds":)") + c.cooldown + "}]").c_str());
    // Has to be an ASSERT: the element access below would read past the end if the node had been
    // dropped.
    ASSERT_EQ(parsed.size(), c.expected ? 1u : 0u) << c.cooldown;
    if (c.expected) {
      EXPECT_EQ(parsed[0].cooldownSeconds, *c.expected) << c.cooldown;
    }
  }
  // A node that names no cooldown ends up at 80 s, the same as one that asks for 240.
  EXPECT_EQ(nodes(R"([{"x":1,"y":2,"creatureId":5}])")[0].cooldownSeconds, 80);
  // Four plain nodes keep the first and the third; 241 s is never thinned;
  // evented nodes count apart; fullPack keeps all.
  auto plain = nodes(R"([{"x":1,"y":0,"creatureId":5},{"x":2,"y":0,"creatureId":5},
                         {"x":3,"y":0,"creatureId":5},{"x":4,"y":0,"creatureId":5},
                         {"x":5,"y":0,"creatureId":5,"event":"lantern_night"},
                         {"x":6,"y":0,"creatureId":5,"cooldownSeconds":241},
                         {"x":7,"y":0,"creatureId":5,"fullPack":true},
                         {"x":8,"y":0,"creatureId":5,"event":""}, "junk", {"x":9,"creatureId":5}])");
  std::vector<int64_t> xs;
  for (const auto& n : plain) xs.push_back(n.x);
  // Map order is kept. With its empty event, x=8 counts as plain, so the plain run 1, 2, 3, 4, 8
  // keeps its first, third and fifth entries. The bare string and the entry without y vanish
  // without failing the list.
  EXPECT_EQ(xs, (std::vector<int64_t>{1, 3, 5, 6, 7, 8}));
  EXPECT_FALSE(plain.back().event);  // "" is no event
  // A spawns value that is not a list yields no nodes instead of an exception.
  EXPECT_TRUE(parseMapSpawnNodes(bj::parse(R"({"spawns":7})")).empty());
}

TEST(SpawnNodeParseTest, KeysAndFloorRules) {
  using namespace spawn_node_rules;
  EXPECT_EQ(spawnNodeIndexFromKey("103:7"), 7);
  // The index lookup does not need a numeric floor part, only a single colon with the index behind
  // it. parseSpawnNodeKey is stricter and refuses the same "x:1" below.
  EXPECT_EQ(spawnNodeIndexFromKey("x:1"), 1);
  EXPECT_FALSE(spawnNodeIndexFromKey("103:7:1"));
  EXPECT_FALSE(parseSpawnNodeKey("x:1"));
  EXPECT_FALSE(parseSpawnNodeKey("103"));
  EXPECT_TRUE(spawnSpriteAllowedOnFloor(std::nullopt, {}, -999, 5));
  // This call and the next differ only in the first argument. Sprite 5 is not in the list {4} and
  // is refused, until the first argument names it and overrides the list.
  EXPECT_FALSE(spawnSpriteAllowedOnFloor(std::nullopt, {4}, -1000, 5));
  EXPECT_TRUE(spawnSpriteAllowedOnFloor(5, {4}, -1000, 5));
  // Floor -1000 is sealed even with the flag set. On floor 100 the flag decides between topping up
  // and populating in full.
  EXPECT_EQ(floorPopulationFor(-1000, true), FloorPopulation::sealed);
  EXPECT_EQ(floorPopulationFor(100, true), FloorPopulation::topUp);
  EXPECT_EQ(floorPopulationFor(100, false), FloorPopulation::full);
}

TEST_F(CreatureCatalogue, NodesSpawnRespawnAndNeverTickGeneratedFloors) {
  HeadlessDungeonState w;
  w.setSpawnNodes(kFloor, nodes(R"([{"x":1,"y":1,"creatureId":5,"cooldownSeconds":30}])"));
  // Floor -1001 gets a valid node too, so its empty monster list further down shows that ticking
  // passes the floor by, not that there was nothing to spawn.
  w.setSpawnNodes(-1001, nodes(R"([{"x":1,"y":1,"creatureId":5}])"));
  // A fresh node has no timer to wait for, so even a 0.05 s tick fills it.
  auto first = w.tickSpawnNodes(0.05);
  ASSERT_EQ(first.size(), 1u);
  const int64_t id = eventAs<EntitySnapshotEvent>(first[0])->entityId;
  EXPECT_EQ(*w.monster(id)->spawnNodeKey, "103:0");
  EXPECT_EQ(w.monster(id)->hp, 20);
  EXPECT_TRUE(w.monstersOnFloor(-1001).empty());
  // The living rat occupies its node, so the next tick has nothing to add.
  EXPECT_TRUE(w.tickSpawnNodes(0.05).empty());
  // Death queues the node's cooldown (30 / 3 = 10 s).
  w.applyMonsterDamage(id, 100);
  ASSERT_EQ(w.pendingSpawnNodeRespawns.size(), 1u);
  EXPECT_EQ(w.pendingSpawnNodeRespawns[0].remainingSeconds, 10);
  // A player on the node's tile holds it: retry one second later.
  w.unregisterMonster(id);
  // The actor is placed in world units, 16 to a tile, so 16,16 is tile 1,1, exactly where the node
  // sits.
  w.addActor(HeadlessActor("p", kFloor, 16, 16));
  // Ten seconds use up the whole cooldown, so only the player's presence can hold the rat back
  // here.
  EXPECT_TRUE(w.tickSpawnNodes(10).empty());
  EXPECT_EQ(w.pendingSpawnNodeRespawns[0].remainingSeconds, 1);
  w.removeActor("p");
  EXPECT_EQ(w.tickSpawnNodes(1).size(), 1u);
  EXPECT_TRUE(w.pendingSpawnNodeRespawns.empty());
}

TEST_F(CreatureCatalogue, SpawnStatusNamesTheLivingOrTheSoonestRespawn) {
  HeadlessDungeonState w;
  // fullPack exempts the nodes from thinning. Without it the second would be dropped and the
  // indices used in the timers below would no longer match this list.
  w.setSpawnNodes(kFloor, nodes(R"([{"x":1,"y":1,"creatureId":5,"fullPack":true},
                                    {"x":3,"y":1,"creatureId":5,"fullPack":true},
                                    {"x":5,"y":1,"creatureId":6,"fullPack":true}])"));
  using Status = HeadlessDungeonState::SpawnStatus;
  EXPECT_EQ(w.spawnStatusOf(kFloor, 5), (Status{false, std::nullopt}));
  // Two nodes of the rat wait: the sooner one is reported; the other
  // creature's node, another floor's and an index past the list are not.
  w.pendingSpawnNodeRespawns.push_back({"103:0", kFloor, 0, 30});
  // The fields are key, floor, node index and seconds left. Of the five timers only 30 and 12
  // belong to creature 5 on this floor. The shorter 4, 2 and 1 are there to catch a lookup that
  // forgets to filter by creature, floor or list length.
  w.pendingSpawnNodeRespawns.push_back({"103:1", kFloor, 1, 12});
  w.pendingSpawnNodeRespawns.push_back({"103:2", kFloor, 2, 4});
  w.pendingSpawnNodeRespawns.push_back({"104:0", 104, 0, 2});
  w.pendingSpawnNodeRespawns.push_back({"103:9", kFloor, 9, 1});
  EXPECT_EQ(w.spawnStatusOf(kFloor, 5), (Status{false, 12.0}));
  EXPECT_EQ(w.spawnStatusOf(kFloor, 7), (Status{false, std::nullopt}));
  EXPECT_EQ(w.spawnStatusOf(104, 5), (Status{false, std::nullopt}));  // no nodes there
  // A living rat on the floor wins; a dead one does not count.
  auto spawn = HeadlessDungeonState::spawnFromBalance(CreatureBalanceData::entryFor(5), 5);
  // This rat is placed directly and away from the node tiles, so the status has to look at the
  // floor's monsters and not just at node occupants.
  spawn.floorId = kFloor;
  spawn.tileX = 7;
  spawn.tileY = 7;
  const int64_t rat = w.spawnMonster(spawn);
  EXPECT_EQ(w.spawnStatusOf(kFloor, 5), (Status{true, std::nullopt}));
  w.applyMonsterDamage(rat, 1000);
  // With the rat dead the answer falls back to the waiting timers, and 12 is still the soonest.
  EXPECT_EQ(w.spawnStatusOf(kFloor, 5), (Status{false, 12.0}));
}

TEST_F(CreatureCatalogue, OutOfSeasonNodesWaitAndSweep) {
  HeadlessDungeonState w;
  test::PinnedCalendar calendar("2026-10-30T20:00:00Z");
  w.setSpawnNodes(kFloor, nodes(R"([{"x":1,"y":1,"creatureId":5,"event":"lantern_night"}])"));
  EXPECT_EQ(w.tickSpawnNodes(0.05).size(), 1u);
  // Moving the pinned date past the event's season must do more than stop new spawns: the monster
  // already standing there is removed on the next tick.
  calendar.at("2026-11-10T20:00:00Z");
  auto swept = w.tickSpawnNodes(60);
  ASSERT_EQ(swept.size(), 1u);
  EXPECT_TRUE(eventAs<EntityDespawnedEvent>(swept[0]));
  EXPECT_TRUE(w.monsters.empty());
}

TEST(SpawnPlanTest, SameSeedSamePlanAndTheStartAreaStaysEmpty) {
  std::vector<int64_t> zones(20 * 20, 0);
  SpawnPlanFloor floor;
  floor.width = 20;
  floor.height = 20;
  // Zero counts as no obstacle, which leaves the whole 20 by 20 floor open.
  floor.obstacleAt = [](int64_t, int64_t) { return std::optional<int64_t>(0); };
  floor.zoneMap = &zones;
  floor.startX = 10;
  floor.startY = 10;
  // Planning advances its generator, so comparing two plans takes two generators started from the
  // same seed.
  RngDungeonRandom a(42), b(42);
  const auto planA = planFloor({5}, floor, 1000, {}, a);
  EXPECT_EQ(planA, planFloor({5}, floor, 1000, {}, b));
  // The request for 1000 exceeds the room, so the plan fills each tile it may use. The start at
  // 10,10 clears the tiles 6 to 14 both ways, 9 x 9 = 81 of 400, leaving 319.
  EXPECT_EQ(planA.size(), 400u - 81u);
  for (const PlannedMonster& m : planA) EXPECT_FALSE(std::abs(m.tileX - 10) <= 4 && std::abs(m.tileY - 10) <= 4);
  RngDungeonRandom c(42);
  EXPECT_EQ(planFloor({5}, floor, 3, {{0, 0}}, c).size(), 3u);
  // No creatures to choose from means an empty plan, even though three were asked for.
  EXPECT_TRUE(planFloor({}, floor, 3, {}, c).empty());
}

TEST_F(CreatureCatalogue, SavedWorldRestoresOnce) {
  SavedMonsterWorld saved;
  saved.live.push_back(
      SavedMonsterSnapshot{.spriteId = 5, .floorId = kFloor, .worldX = 101, .worldY = 40, .hp = 20, .maxHp = 20});
  saved.pendingRespawns.push_back({"103:3", 30});
  saved.spawnContentVersion = SavedMonsterWorld::kSpawnContentVersion;
  saved.savedAtEpochMs = 1'000'000;
  const bj::object json = saved.toJson();
  EXPECT_EQ(SavedMonsterWorld::fromJson(json), saved);
  // Written as a literal on purpose to pin the stored format: raising kSpawnContentVersion fails
  // here until this number is raised too.
  EXPECT_EQ(json.at("spawnContentVersion").as_int64(), 5);

  struct Case {
    int64_t loadedAfterMs;
    // Time spent away counts against the timer. Clock values are milliseconds and timers seconds:
    // 30 s less 10 000 ms leaves 20, while 40 000 ms outlasts the timer and the entry is dropped.
    std::optional<double> remaining;
  } cases[] = {{10'000, 20.0}, {40'000, std::nullopt}};
  for (const Case& c : cases) {
    HeadlessDungeonState fresh;
    fresh.restoreMonsterWorld(saved, 1'000'000 + c.loadedAfterMs);
    ASSERT_EQ(fresh.monsters.size(), 1u);
    for (const auto& [mid, mon] : fresh.monsters) {
      // World units are divided by 16 and rounded down: 101 gives tile 6 and 40 gives tile 2.
      EXPECT_EQ(mon.tileX(), 6);
      EXPECT_EQ(mon.tileY(), 2);
    }
    ASSERT_EQ(fresh.pendingSpawnNodeRespawns.size(), c.remaining ? 1u : 0u);
    if (c.remaining) {
      EXPECT_DOUBLE_EQ(fresh.pendingSpawnNodeRespawns[0].remainingSeconds, *c.remaining);
    }
    // A second restore adds nothing.
    fresh.restoreMonsterWorld(saved, 1'000'000 + c.loadedAfterMs);
    // Restoring must be repeatable, or a second load would double the population.
    EXPECT_EQ(fresh.monsters.size(), 1u);
  }
}

TEST(SavedMonsterWorldTest, BadEntriesAreSkippedNotFatal) {
  const SavedMonsterWorld w = SavedMonsterWorld::fromJson(bj::parse(R"({
      "live":[{"spriteId":5,"floorId":1,"worldX":1,"worldY":2,"hp":3,"maxHp":4},{"spriteId":"x"},7],
      "pendingRespawns":[{"nodeKey":"1:2","remainingSeconds":3},{"nodeKey":4}],
      "floorsCaptured":[-1001, "x"], "spawnContentVersion":5})").as_object());
  // Of the three entries one has a text sprite id and one is a bare number. Both are left out and
  // the good one stays.
  EXPECT_EQ(w.live.size(), 1u);
  EXPECT_EQ(w.pendingRespawns.size(), 1u);
  EXPECT_EQ(w.floorsCaptured, (std::vector<int64_t>{-1001}));
  EXPECT_TRUE(isSavedMonsterWorldCompatible(&w));
  EXPECT_FALSE(isSavedMonsterWorldCompatible(nullptr));
  // Merging works per key: "a" ends at 7, "b" survives although only the first list has it, and
  // "c" is dropped because no time is left on it.
  EXPECT_EQ(mergeSpawnCooldowns({{"a", 5}, {"b", 2}}, {{"a", 7}, {"c", 0}}),
            (std::vector<SavedSpawnCooldown>{{"a", 7}, {"b", 2}}));
}

TEST_F(CreatureCatalogue, ClientMonsterTakesOverTheRestoredOne) {
  HeadlessDungeonState w;
  w.setSpawnNodes(kFloor, nodes(R"([{"x":1,"y":1,"creatureId":5}])"));
  SavedMonsterWorld saved;
  saved.spawnContentVersion = 5;
  // Hit points of 7 out of 20 mark this monster, so the check after the handover can tell a
  // carried-over value from a fresh one.
  saved.live.push_back({5, kFloor, 16, 16, 7, 20, std::string("103:0")});
  HeadlessDungeonState::MonsterSpawn other;
  other.floorId = kFloor;
  other.spriteId = 5;
  other.tileX = 8;
  const int64_t stray = w.spawnMonster(other);
  w.restoreMonsterWorld(saved, 0);
  ASSERT_EQ(w.monsters.size(), 2u);
  // Read before the seeds are registered, because the handover removes this monster and its id is
  // needed for the checks afterwards.
  const int64_t restored = w.spawnNodeOccupants.find("103:0") ? *w.spawnNodeOccupants.find("103:0") : 0;
  LiveMonsterSeed seed;
  seed.entityId = 9000;
  seed.floorId = kFloor;
  seed.worldX = 20;
  seed.worldY = 16;
  seed.spriteId = 5;
  // The shared node key is what pairs the client's monster 9000 with the restored one. Their
  // positions differ slightly, 20 against 16.
  seed.spawnNodeKey = "103:0";
  w.registerLiveMonsters({seed});
  EXPECT_TRUE(w.liveMonstersRegistered);
  ASSERT_TRUE(w.monster(9000));
  EXPECT_EQ(w.monster(9000)->hp, 7);
  EXPECT_FALSE(w.monster(restored));
  EXPECT_FALSE(w.monster(stray));  // unseen on a seeded floor
  std::vector<int64_t> gone;
  for (const auto& e : w.takePendingDespawnEvents()) gone.push_back(eventAs<EntityDespawnedEvent>(e)->entityId);
  // Both removals are queued for clients, the replaced monster first and the unseen one after it.
  EXPECT_EQ(gone, (std::vector<int64_t>{restored, stray}));
  // Seeds on the event floor never create monsters.
  seed.entityId = 9001;
  seed.floorId = 104;
  w.registerLiveMonsters({seed});
  EXPECT_FALSE(w.monster(9001));
}

}  // namespace spawn_save_test
