/*
 * Exercises the world model through its public methods and fields: entity ids, actors and the
 * tiles they hold, monster snapshots, instance shards, floor maps, and the data a world shares
 * with or copies from the process. Tile occupancy is recorded separately from actor positions, so
 * a test that writes a position by hand must sync the actor before it asks who holds a tile. Many
 * tests put actors on floors without registering a map, which works because an unknown floor
 * counts as walkable. Time moves only when a test sets the simulation clock.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "sim/protocol/event_instance.h"
#include "sim/protocol/event_presence.h"
#include "sim/world/headless_dungeon_state.h"

#include "dungeon_state_support.h"

using namespace vorthune;

namespace world_model_test {

using test::kFloor;

// Converts tiles to world units at 16 per tile, so tile (3, 4) becomes (48, 64). The actor is not
// in any world until it is passed to addActor.
HeadlessActor at(const std::string& id, int64_t floor, int64_t tx, int64_t ty) {
  return HeadlessActor(id, floor, static_cast<double>(tx * 16), static_cast<double>(ty * 16));
}

DungeonStair stair(int64_t x, int64_t y, int64_t toFloor, std::optional<std::string> opens = std::nullopt) {
  DungeonStair l;
  l.x = x;
  l.y = y;
  l.toFloor = toFloor;
  l.opensInstance = std::move(opens);
  return l;
}

// The id is derived from class and seed, so "crypt" with seed 1 becomes "inst_crypt_1", the form
// the lookups below compare against. Two shards of one class need different seeds to stay
// distinct.
HeadlessInstanceShard shard(const std::string& classId, int64_t seed, std::vector<int64_t> floors,
                            int64_t cityFloor = kFloor, int64_t cityX = 0, int64_t cityY = 0) {
  HeadlessInstanceShard s;
  s.shard.instanceId = InstanceMiniShard::idFor(classId, seed);
  s.shard.floorIds = std::move(floors);
  s.shard.state.classId = classId;
  s.shard.state.cityFloorId = cityFloor;
  s.shard.state.cityX = cityX;
  s.shard.state.cityY = cityY;
  return s;
}

// Treats just the class "story" as a story dungeon, which lets one world hold both kinds of shard.
// The world options take its address, so it is declared before the world.
struct StoryOnly : StoryDungeonCatalog {
  bool isStoryDungeon(std::string_view classId) const override { return classId == "story"; }
  int64_t floorsToBuild(std::string_view, int64_t requested) const override { return requested; }
};

TEST(WorldModelTest, EntityIdsStartAtThousandAndOnlyGrow) {
  HeadlessDungeonState w;
  // Without a registry in the options the lookup is a null pointer, not an empty map, so callers
  // have to test for it.
  EXPECT_EQ(w.staticFloorsById(), nullptr);
  EXPECT_EQ(w.reserveEntityId(), 1000);
  EXPECT_EQ(w.reserveEntityId(), 1001);
  // Reserving through 5000 makes 5001 the next id. The later call with 10 lies below the counter
  // and must not pull it back, or ids would be handed out twice.
  w.reserveEntityIdsThrough(5000);
  EXPECT_EQ(w.reserveEntityId(), 5001);
  w.reserveEntityIdsThrough(10);
  EXPECT_EQ(w.reserveEntityId(), 5002);
  w.reserveEntityIdsThrough(INT64_MAX);  // no signed overflow
  // The counter stops at the largest value; adding one to it would be signed overflow, which is
  // undefined behaviour in C++.
  EXPECT_EQ(w.peekNextEntityId(), INT64_MAX);
}

TEST(WorldModelTest, RegistryKeepsLaterDuplicateAndActorSnapshotsAreCopies) {
  DungeonFloor a;
  a.id = 100;
  a.map = "first";
  DungeonFloor b = a;
  b.map = "second";
  DungeonFloor c;
  c.id = 101;
  HeadlessDungeonState::Options o;
  // The ids arrive as 100, 101, 100. The second 100 replaces the first, leaving two entries, with
  // "second" as the map of floor 100.
  o.staticFloorRegistry = std::vector<DungeonFloor>{a, c, b};
  HeadlessDungeonState w(o);
  ASSERT_NE(w.staticFloorsById(), nullptr);
  EXPECT_EQ(w.staticFloorsById()->size(), 2u);
  EXPECT_EQ(w.staticFloorEntry(100)->map, "second");
  EXPECT_EQ(w.staticFloors().size(), 2u);

  w.addActor(at("p", 100, 3, 4));
  // actor() returns a copy and actorState() a pointer to the live actor. Setting hp to 5 through
  // the pointer therefore leaves the earlier copy at 100, and only a new call to actor() sees the
  // change.
  auto snap = w.actor("p");
  ASSERT_TRUE(snap);
  w.actorState("p")->hp = 5;
  EXPECT_EQ(snap->hp, 100);
  EXPECT_EQ(w.actor("p")->hp, 5);
  EXPECT_FALSE(w.actor("nobody"));
  EXPECT_EQ(w.actorState("nobody"), nullptr);
}

// Taking the list also empties it, so each queued event is delivered to one caller only. A list
// that was never filled simply comes back empty.
TEST(WorldModelTest, PendingListsDrainOnce) {
  HeadlessDungeonState w;
  w.pendingDoorEvents.push_back(makeEvent(DoorToggledEvent{}));
  w.pendingDoorEvents.push_back(makeEvent(DoorToggledEvent{}));
  EXPECT_EQ(w.takePendingDoorEvents().size(), 2u);
  EXPECT_TRUE(w.takePendingDoorEvents().empty());
  EXPECT_TRUE(w.takePendingDeathEvents().empty());
}

TEST(ActorsOnFloorsTest, ParkedLootFilterIsConsumedOnJoin) {
  HeadlessDungeonState w;
  LootFilterConfig parked;
  parked.minGroup = 4;
  // The filter must be parked before addActor, because joining is the moment it is applied and
  // removed. Actor "q" has nothing parked and so keeps the filter it brought along.
  w.parkedLootFilters.set("p", parked);
  w.addActor(at("p", kFloor, 1, 1));
  EXPECT_EQ(w.actorState("p")->lootFilter.minGroup, 4);
  EXPECT_FALSE(w.parkedLootFilters.contains("p"));
  HeadlessActor q = at("q", kFloor, 2, 2);
  q.lootFilter.minGroup = 2;
  w.addActor(q);
  EXPECT_EQ(w.actorState("q")->lootFilter.minGroup, 2);
}

TEST(ActorsOnFloorsTest, SecondActorOnATileTakesItAndDeadOrInvisibleHoldNone) {
  HeadlessDungeonState w;
  w.addActor(at("a", kFloor, 5, 5));
  w.addActor(at("b", kFloor, 5, 5));
  // The newcomer "b" takes over the tile. Actor "a" keeps its coordinates but holds no tile, so
  // position and occupancy can disagree.
  EXPECT_EQ(w.occupancy.occupantAt(kFloor, 5, 5), "b");
  EXPECT_FALSE(w.occupancy.locationOf("a"));
  EXPECT_EQ(w.actorState("a")->tileX(), 5);

  HeadlessActor dead = at("d", kFloor, 7, 7);
  dead.hp = 0;
  w.addActor(dead);
  HeadlessActor ghost = at("g", kFloor, 8, 8);
  ghost.invisible = true;
  w.addActor(ghost);
  EXPECT_FALSE(w.occupancy.occupantAt(kFloor, 7, 7));
  EXPECT_FALSE(w.occupancy.occupantAt(kFloor, 8, 8));

  w.removeActor("b");
  // Removing "b" leaves the tile empty; it is not handed back to "a", which still stands there.
  EXPECT_FALSE(w.occupancy.occupantAt(kFloor, 5, 5));
  EXPECT_EQ(w.actorState("b"), nullptr);
}

TEST(ActorsOnFloorsTest, VirtualPlayers) {
  HeadlessDungeonState w;
  // Allocating only hands out the next name. The id counts as a virtual player once
  // registerVirtualPlayer is called, and removing the actor clears it from the id set and the
  // opponent table.
  EXPECT_EQ(w.allocateVirtualPlayerId(), "vp-1");
  EXPECT_EQ(w.allocateVirtualPlayerId(), "vp-2");
  w.registerVirtualPlayer("vp-1", "p", "owner");
  w.addActor(at("vp-1", kFloor, 1, 1));
  EXPECT_TRUE(w.virtualPlayerIds.contains("vp-1"));
  EXPECT_EQ(*w.virtualPlayerOwners.find("vp-1"), "owner");
  w.removeActor("vp-1");
  EXPECT_FALSE(w.virtualPlayerIds.contains("vp-1"));
  EXPECT_FALSE(w.virtualPlayerOpponents.contains("vp-1"));
  w.unregisterVirtualPlayer("plain");  // harmless
}

TEST(ActorsOnFloorsTest, PoseUpsertCreatesOrSnapsBackWhenBlocked) {
  HeadlessDungeonState w;
  // An unknown id creates the actor. Position (32, 48) divided by 16 gives tile (2, 3), which it
  // then holds.
  w.upsertActorPose("new", kFloor, 32, 48);
  ASSERT_NE(w.actorState("new"), nullptr);
  EXPECT_EQ(w.occupancy.occupantAt(kFloor, 2, 3), "new");

  w.addActor(at("wall", kFloor, 4, 3));
  w.actorState("new")->stepContactRemaining = 0.2;
  // Position (64, 48) is tile (4, 3). The move is dropped: the actor stays at (32, 48) and its
  // step contact timer is cleared.
  w.upsertActorPose("new", kFloor, 64, 48);  // held by "wall"
  const HeadlessActor& a = *w.actorState("new");
  EXPECT_EQ(a.worldX, 32);
  EXPECT_EQ(a.worldY, 48);
  EXPECT_EQ(a.stepContactRemaining, 0);
  EXPECT_EQ(w.occupancy.occupantAt(kFloor, 4, 3), "wall");

  w.upsertActorPose("new", kFloor, 80, 48);  // free tile
  EXPECT_EQ(w.occupancy.occupantAt(kFloor, 5, 3), "new");
  // A successful move must also release the old tile, or it would stay blocked with nobody on it.
  EXPECT_FALSE(w.occupancy.occupantAt(kFloor, 2, 3));
}

TEST(ActorsOnFloorsTest, InterestSnapshotsByDistanceAndVisibleFloors) {
  DungeonFloor f;
  f.id = kFloor;
  // Two stairs lead to floor 101 and one back to the same floor. The neighbour list drops both the
  // repeat and the floor itself, leaving just 101.
  f.stairs = {stair(0, 0, 101), stair(1, 0, 101), stair(2, 0, kFloor)};
  HeadlessDungeonState::Options o;
  o.staticFloorRegistry = std::vector<DungeonFloor>{f};
  HeadlessDungeonState w(o);
  EXPECT_EQ(w.neighboringFloorIdsFor(kFloor), (std::vector<int64_t>{101}));

  w.addActor(at("p", kFloor, 0, 0));
  // The last argument is hit points, not a tile row, so monster 5 with 0 is a dead one. The
  // vertical position is left at its default, and the cases differ in horizontal distance alone.
  auto monster = [&](int64_t id, int64_t floor, int64_t tx, int64_t hp = 10) {
    HeadlessMonsterSnapshot m;
    m.entityId = id;
    m.floorId = floor;
    m.worldX = static_cast<double>(tx * 16);
    m.hp = hp;
    m.alive = hp > 0;
    w.monsters.set(id, m);
  };
  // The limit is 768 units, inclusive. Tile 47 is at 752 and seen, tile 48 at exactly 768 and
  // seen, and tile 49 at 784 and left out.
  monster(1, kFloor, 47);
  monster(2, kFloor, 49);
  monster(3, 555, 2);      // unrelated floor
  monster(4, 101, 2);      // a floor the stairs lead to
  monster(5, kFloor, 1, 0);  // dead
  monster(6, kFloor, 48);  // exactly 768 units
  std::vector<int64_t> seen;
  for (const auto& e : w.interestSnapshotsFor("p")) seen.push_back(eventAs<EntitySnapshotEvent>(e)->entityId);
  EXPECT_EQ(seen, (std::vector<int64_t>{1, 4, 6}));
  EXPECT_TRUE(w.interestSnapshotsFor("nobody").empty());
}

TEST(ActorsOnFloorsTest, EntitySnapshotMovesOnlyWithOrigin) {
  HeadlessMonsterSnapshot m;
  m.entityId = 9;
  // Time left on the step is not enough: with only the horizontal origin known, the monster is
  // reported as still, without an origin and with speed 0 instead of 3. Once the vertical origin
  // is set as well, the same monster counts as moving.
  m.stepRemaining = 0.1;
  m.stepFromX = 16;
  m.stepSpeed = 3;
  auto still = eventAs<EntitySnapshotEvent>(HeadlessDungeonState::entitySnapshotEvent(m));
  EXPECT_FALSE(still->moving);
  EXPECT_FALSE(still->fromX);
  EXPECT_EQ(still->speed, 0);
  m.stepFromY = 32;
  auto moving = eventAs<EntitySnapshotEvent>(HeadlessDungeonState::entitySnapshotEvent(m));
  EXPECT_TRUE(moving->moving);
  EXPECT_EQ(moving->fromY, 32);
  EXPECT_EQ(moving->speed, 3);
}

TEST(ActorsOnFloorsTest, IdlePassThroughCycle) {
  HeadlessDungeonState w;
  w.addActor(at("p", kFloor, 1, 1));
  w.addActor(at("q", kFloor, 3, 1));
  EXPECT_TRUE(w.tickIdlePassThrough().empty());
  // The idle limit is 60 seconds, inclusive: 59.9 changes nothing, while 60 turns both actors
  // pass-through in one tick.
  w.simClockSeconds = 59.9;
  EXPECT_TRUE(w.tickIdlePassThrough().empty());
  w.simClockSeconds = 60;
  auto events = w.tickIdlePassThrough();
  ASSERT_EQ(events.size(), 2u);
  auto e = eventAs<ActorPassThroughEvent>(events[0]);
  EXPECT_EQ(e->actorId, "p");
  EXPECT_TRUE(e->passThrough);
  EXPECT_TRUE(w.occupancy.isPassThrough("p"));
  // A pass-through actor gives up its tile, so others can walk onto it. The next tick is silent
  // because only changes are reported.
  EXPECT_FALSE(w.occupancy.occupantAt(kFloor, 1, 1));
  EXPECT_TRUE(w.tickIdlePassThrough().empty());

  // p steps onto q's pass-through tile: stays pass-through; then to a free tile.
  w.actorState("p")->worldX = 48;
  // Writing worldX does not touch occupancy, so the sync has to follow. Position 48 is tile 3,
  // where "q" stands.
  w.trySyncActorOccupancy("p");
  w.simClockSeconds = 61;
  events = w.tickIdlePassThrough();
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(w.actorState("p")->passThrough);
  w.actorState("p")->worldX = 80;
  w.trySyncActorOccupancy("p");
  events = w.tickIdlePassThrough();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_FALSE(eventAs<ActorPassThroughEvent>(events[0])->passThrough);
  // Position 80 is tile 5, which is free, so "p" becomes solid again and holds the tile.
  EXPECT_EQ(w.occupancy.occupantAt(kFloor, 5, 1), "p");

  // A dead pass-through actor reports once and holds nothing.
  w.actorState("q")->hp = 0;
  w.syncActorOccupancy("q");
  events = w.tickIdlePassThrough();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(eventAs<ActorPassThroughEvent>(events[0])->actorId, "q");
  EXPECT_FALSE(w.actorState("q")->passThrough);
  EXPECT_FALSE(w.occupancy.locationOf("q"));
  EXPECT_TRUE(w.tickIdlePassThrough().empty());
}

TEST(ShardsTest, LookupsWithNoneOneAndTwoShards) {
  HeadlessDungeonState w;
  EXPECT_EQ(w.focusShard(), nullptr);
  EXPECT_EQ(w.activeInstance(), nullptr);
  EXPECT_TRUE(w.instanceFloorIds().empty());
  EXPECT_EQ(w.shardForFloor(-1000), nullptr);

  w.activateShard(shard("crypt", 1, {-1000, -1001}));
  EXPECT_EQ(w.focusShard()->id(), "inst_crypt_1");
  EXPECT_EQ(w.activeInstance()->classId, "crypt");
  w.activateShard(shard("crypt", 2, {-1016}));
  // With two shards and no focused id there is no single answer, so both lookups return null.
  // Lookup by floor still works, because the floor identifies its shard.
  EXPECT_EQ(w.focusShard(), nullptr);
  EXPECT_EQ(w.activeInstance(), nullptr);
  EXPECT_EQ(w.shardForFloor(-1016)->id(), "inst_crypt_2");
  EXPECT_EQ(w.shardForClass("crypt")->id(), "inst_crypt_2");
  // Without a focus the class lookup gave the later crypt; naming the first one as focused makes
  // it win.
  w.focusedShardId = "inst_crypt_1";
  EXPECT_EQ(w.shardForClass("crypt")->id(), "inst_crypt_1");
  w.instanceShards.erase("inst_crypt_2");
  // A focused id that matches no shard gives no focus shard, yet activeInstance still finds the
  // one instance that remains.
  w.focusedShardId = "gone";
  EXPECT_EQ(w.focusShard(), nullptr);
  ASSERT_NE(w.activeInstance(), nullptr);
  EXPECT_EQ(w.activeInstance()->classId, "crypt");
}

TEST(ShardsTest, CityPadReachAndActorShard) {
  StoryOnly story;
  HeadlessDungeonState::Options o;
  o.storyCatalog = &story;
  HeadlessDungeonState w(o);
  w.activateShard(shard("story", 1, {-1000}, kFloor, 10, 10));
  w.activateShard(shard("crypt", 1, {-1016}, kFloor, 20, 20));
  w.activateShard(shard("crypt", 2, {-1032}, kFloor, 20, 20));
  // This actor is two tiles from the story pad and is matched. "near-crypt" is also two tiles from
  // its pads but is not, so an ordinary dungeon has a shorter reach than a story one.
  w.addActor(at("near-story", kFloor, 12, 10));
  w.addActor(at("near-crypt", kFloor, 22, 20));
  w.addActor(at("on-crypt", kFloor, 20, 20));
  EXPECT_EQ(w.shardForActor("near-story")->id(), "inst_story_1");
  EXPECT_EQ(w.shardForActor("near-crypt"), nullptr);
  EXPECT_EQ(w.shardForActor("on-crypt")->id(), "inst_crypt_2");  // the later one

  // Opener match also for an actor the world does not hold.
  w.instanceShards.find("inst_crypt_1")->shard.openedByActorId = "ghost";
  EXPECT_EQ(w.shardForActor("ghost")->id(), "inst_crypt_1");
  w.addActor(at("inside", -1016, 1, 1));
  EXPECT_EQ(w.instanceFloorIdsFor("inside"), (std::vector<int64_t>{-1016}));
  // The shard counts as entered once an actor has been put on one of its floors.
  EXPECT_TRUE(w.instanceShards.find("inst_crypt_1")->entered);
}

TEST(ShardsTest, PlayerCountAndScopeOnInstanceFloors) {
  HeadlessDungeonState w;
  HeadlessInstanceShard s = shard("crypt", 1, {-1000, -1001, -1002});
  s.stairsByFloor[-1000] = {stair(1, 1, -1001)};
  // The shard is copied into the world, so the count has to be read from the stored one, fetched
  // again below.
  w.activateShard(s);
  HeadlessActor dead = at("dead", -1001, 1, 1);
  dead.hp = 0;
  w.addActor(dead);
  w.registerVirtualPlayer("vp-1", "", "");
  w.addActor(at("vp-1", -1000, 2, 2));
  w.addActor(at("p", -1000, 3, 3));
  const HeadlessInstanceShard& live = *w.shardForFloor(-1000);
  // Three actors stand on the shard's floors, but the count is 2. The figure kept in the shard's
  // state must agree with the computed one.
  EXPECT_EQ(w.playerCountOn(live), 2);
  EXPECT_EQ(live.state().playersInside, 2);
  // The scope covers the whole shard in ascending order, including -1002, to which no stair here
  // leads.
  EXPECT_EQ(w.deriveFloorInterestScopeFor("p"), (std::vector<int64_t>{-1002, -1001, -1000}));
  EXPECT_TRUE(w.deriveFloorInterestScopeFor("nobody").empty());
  EXPECT_EQ(w.stairsOnFloor(-1001).size(), 0u);  // no list and no static entry
}

TEST(ShardsTest, RelocationReportsTravelCapacityAndClosing) {
  HeadlessDungeonState w;
  w.activateShard(shard("crypt", 1, {-1000}));
  w.addActor(at("p", -1000, 1, 1));
  w.actorState("p")->stepContactRemaining = 0.3;
  // The order of events matters: first the travel, then the new head count of 0, then the closing.
  // The last actor leaving removes the shard from the world, so a pointer to it taken before the
  // move is no longer valid.
  auto events = w.relocateActorTo("p", kFloor, 9, 8);
  ASSERT_EQ(events.size(), 3u);
  auto travel = eventAs<TravelEvent>(events[0]);
  ASSERT_TRUE(travel);
  EXPECT_EQ(travel->toX, 9);
  EXPECT_EQ(travel->floorId, kFloor);
  EXPECT_EQ(eventAs<InstanceCapacityChangedEvent>(events[1])->playersInside, 0);
  auto closed = eventAs<InstanceClosedEvent>(events[2]);
  ASSERT_TRUE(closed);
  EXPECT_EQ(closed->instanceId, "inst_crypt_1");
  EXPECT_TRUE(w.instanceShards.empty());
  EXPECT_EQ(w.occupancy.occupantAt(kFloor, 9, 8), "p");
  EXPECT_EQ(w.actorState("p")->stepContactRemaining, 0);
  EXPECT_TRUE(w.relocateActorTo("nobody", kFloor, 1, 1).empty());
}

TEST(FloorsTest, EnsureFloorMapRegistersOnceAndRefusesMapsWithoutObstacles) {
  HeadlessDungeonState w;
  LayerMap layers;
  LayerMatrix obstacles(3, 3);
  obstacles.set(1, 1, 1);
  layers.emplace(std::string(layer_names::obstacles), obstacles);
  CachedFloorMap map(3, 3, layers);
  EXPECT_TRUE(w.isStaticWalkable(kFloor, 1, 1));  // unknown floor
  EXPECT_TRUE(w.ensureFloorMap(kFloor, map));
  // The revision shows whether a second registration did any work. It returns true again, but the
  // revision stays the same, so the existing floor was kept.
  const int64_t revision = w.authority().floorRevision(kFloor);
  EXPECT_TRUE(w.authorityHasFloor(kFloor));
  EXPECT_TRUE(w.ensureFloorMap(kFloor, map));
  EXPECT_EQ(w.authority().floorRevision(kFloor), revision);
  // A known floor answers from its layer; outside the layer nothing walks.
  const ObstacleLayer* layer = w.floorObstacles(kFloor);
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(w.isStaticWalkable(kFloor, 1, 1), layer->isWalkable(1, 1));
  EXPECT_FALSE(w.isStaticWalkable(kFloor, 9, 9));
  // A map without an obstacles layer is refused, since walkability is answered from that layer.
  EXPECT_FALSE(w.ensureFloorMap(7, CachedFloorMap(3, 3, {})));
}

namespace {

TEST(WorldModelFieldsTest, RatesAreStoredSanitisedAndCombineWithTheBonus) {
  HeadlessDungeonState w;
  EXPECT_EQ(w.worldRates(), WorldRates());
  const WorldRates& stored = w.setWorldRates(WorldRates::fromJson(boost::json::parse(R"({"xp": 40, "xpRate": 1.5})")));
  // The requested 40 is cut to 10, while the fractional 1.5 is kept. The returned reference shows
  // what was stored, not what was asked for.
  EXPECT_EQ(stored.xp(), 10);
  EXPECT_EQ(w.worldRates().xpRate(), 1.5);
  w.xpBonusPercent = 30;
  EXPECT_EQ(w.experienceBonusPercent(), 95);  // (30 + 100) x 1.5 - 100
}

TEST(WorldModelFieldsTest, PerFloorTablesAreCopiesOfTheSharedOnes) {
  HeadlessGameData& shared = HeadlessGameData::shared();
  // The entries must be in the shared tables before the worlds are built, because they are copied
  // at construction. Erasing them straight afterwards proves the copies are independent and leaves
  // the shared data as other tests expect it.
  shared.signsByFloor.set(900, {MapSign{1, 1, "hello"}});
  shared.hiddenPocketsByFloor.set(900, {HiddenPocket{"p", "Pocket", 900}});
  HeadlessDungeonState a, b;
  shared.signsByFloor.erase(900);
  shared.hiddenPocketsByFloor.erase(900);
  ASSERT_NE(a.signsByFloor.find(900), nullptr);
  // Clearing the list in one world must not reach the other, so the lists themselves are copied
  // too.
  a.signsByFloor.find(900)->clear();
  EXPECT_EQ(b.signsByFloor.find(900)->size(), 1u);
  EXPECT_EQ(b.hiddenPocketsByFloor.find(900)->front().id, "p");
  EXPECT_TRUE(a.groundLoot.keys().empty());
}

TEST(WorldModelFieldsTest, RandomSourcesAreOwnAndInjectable) {
  HeadlessDungeonState::Options o;
  o.randomSeed = 11;
  o.combatRandomSeed = 11;
  HeadlessDungeonState a(o), b(o);
  // Worlds with equal seeds draw equal numbers from each source. The unseeded pair below is
  // expected to differ, which rests on a repeated 64-bit draw being extremely unlikely.
  EXPECT_EQ(a.random.nextU64(), b.random.nextU64());
  EXPECT_EQ(a.combatRandom.nextU64(), b.combatRandom.nextU64());
  HeadlessDungeonState c, d;  // production: drawn apart
  EXPECT_NE(c.random.nextU64(), d.random.nextU64());
}

TEST(WorldModelFieldsTest, AWorldOnTheSharedStoreUsesTheSharedMap) {
  HeadlessDungeonState::Options o;
  o.collision = HeadlessGameData::shared().collision;
  HeadlessDungeonState w(o);
  // Compares addresses, not contents: a world given the shared store must use the very same map
  // object.
  EXPECT_EQ(&w.authority(), HeadlessGameData::shared().authority.get());
  EXPECT_EQ(w.authority().collisionStore(), nullptr);  // the shared pair stays unlinked

  // A store with floors gets a companion map that already knows them.
  auto store = std::make_shared<FloorCollisionStore>();
  LayerMap layers;
  layers.emplace("obstacles", LayerMatrix(2, 2));
  // The floor is registered before the world exists. The world must therefore pick it up while
  // being built, as ensureFloorMap is never called on it.
  store->registerFloor(31, CachedFloorMap(2, 2, layers));
  HeadlessDungeonState::Options own;
  own.collision = store;
  HeadlessDungeonState v(own);
  EXPECT_TRUE(v.authorityHasFloor(31));
  EXPECT_EQ(v.authority().collisionStore(), store.get());
}

TEST(WorldModelFieldsTest, FloorDynamicsListRegisteredFloorsInScopeOrder) {
  HeadlessDungeonState w;
  LayerMap layers;
  LayerMatrix obstacles(3, 1);
  // This is the only filled cell in the row, and it has to come out as the floor's single door.
  obstacles.set(1, 0, 6101);
  layers.emplace("obstacles", obstacles);
  ASSERT_TRUE(w.ensureFloorMap(5, CachedFloorMap(3, 1, layers)));
  ASSERT_TRUE(w.ensureFloorMap(6, CachedFloorMap(3, 1, layers)));
  EXPECT_TRUE(w.floorDynamicsWireFor({}).empty());
  EXPECT_TRUE(w.floorDynamicsWireFor({77}).empty());
  // The result follows the order of the request, not of registration, and skips 77, which has no
  // map. Entry 0 is thus floor 6 and entry 1 is floor 5.
  auto list = w.floorDynamicsWireFor({6, 77, 5});
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->at("floorId").as_int64(), 6);
  EXPECT_EQ(list[1]->at("revision").as_int64(), 1);  // a fresh floor projects revision 1
  EXPECT_EQ(list[1]->at("doors").as_array().size(), 1u);
}

}  // namespace
}  // namespace world_model_test
