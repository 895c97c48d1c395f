/*
 * Drives HeadlessDungeonState through travel and warp calls, then checks both the returned events
 * and what the world holds afterwards: actor floors, occupancy and instance shards. The travel
 * tests share a small two-floor world whose links decide where an actor lands, and some activate a
 * two-floor instance in it first. An actor must stand on a link's tile before its travel is
 * applied, because the link is found from the actor's position. The warp tests use a default world
 * and move actors without links.
 */
#include <gtest/gtest.h>

#include "imports/spell_balance.h"

#include "core/world_sim_log.h"
#include "sim/protocol/event_instance.h"
#include "sim/protocol/event_presence.h"
#include "sim/world/headless_dungeon_state.h"
#include "sim/lands.h"
#include "imports/tile_collision.h"

#include "dungeon_state_support.h"

using namespace vorthune;

namespace {

using test::kCity;
// The log test spells this id out as 101 in its expected text, so the two must change together.
constexpr int64_t kCellar = 101;

// The kind matters to the tests: travel over a "stair" link raises spell cooldowns, over a
// "teleport" link it does not.
DungeonStair link(int64_t x, int64_t y, int64_t toFloor, int64_t toX, int64_t toY, const char* kind = "stair") {
  DungeonStair l;
  l.x = x;
  l.y = y;
  l.dir = "down";
  l.toFloor = toFloor;
  l.toX = toX;
  l.toY = toY;
  l.kind = kind;
  return l;
}

// City 100: a stair at (2, 2) and a teleport at (4, 2) into the cellar, a
// teleport at (6, 2) onto safe ground of the cellar, a stair at (8, 2) into
// the instance floor -1000. Cellar 101: 8 x 8, non-PvP at (3, 3) and (0, 0).
struct TravelWorld {
  // The constructor hands this table's address to the world. Declared before w, it is destroyed
  // after it, so the pointer holds for the world's whole life.
  TileCollision table;
  std::unique_ptr<HeadlessDungeonState> w;
  TravelWorld() {
    DungeonFloor city;
    city.id = kCity;
    city.stairs = {link(2, 2, kCellar, 5, 5), link(4, 2, kCellar, 6, 6, "teleport"),
                   link(6, 2, kCellar, 3, 3, "teleport"), link(8, 2, -1000, 1, 1, "teleport")};
    DungeonFloor cellar;
    cellar.id = kCellar;
    HeadlessDungeonState::Options o;
    // The registry supplies the links of both floors, but only the cellar gets a tile map below;
    // the city has links and no terrain.
    o.staticFloorRegistry = std::vector<DungeonFloor>{city, cellar};
    w = std::make_unique<HeadlessDungeonState>(o);
    LayerMatrix ground(8, 8), obstacles(8, 8);
    for (int64_t y = 0; y < 8; ++y)
      for (int64_t x = 0; x < 8; ++x) ground.set(x, y, 1);
    // These come after the fill loop, which would overwrite them. (3, 3) is where the teleport at
    // (6, 2) lands, and (0, 0) is where the fight status test starts its second actor.
    ground.set(3, 3, 6110);
    ground.set(0, 0, 6110);
    w->ensureFloorMap(kCellar, CachedFloorMap(8, 8, {{"ground", ground}, {"obstacles", obstacles}}), {}, &table);
  }
  // Takes tile coordinates and scales them by 16, so tile (4, 2) becomes position (64, 32). The
  // reference is looked up in the world after the add, so changes made through it reach the stored
  // actor.
  HeadlessActor& add(const std::string& id, int64_t floor, int64_t x, int64_t y) {
    w->addActor(HeadlessActor(id, floor, static_cast<double>(x * 16), static_cast<double>(y * 16)));
    return *w->actorState(id);
  }
  // Over a link the landing tile comes from the link, not from x and y: "q" asks for (0, 0) and
  // lands on (6, 6).
  SimEvents travel(const std::string& id, int64_t floor, int64_t x = 0, int64_t y = 0) {
    TravelIntent t;
    t.actorId = id;
    t.floorId = floor;
    t.toX = x;
    t.toY = y;
    return w->applyTravel(t);
  }
};

// Looks at the first event only. Anything other than a rejection reads as travelled, including the
// event that leaves an actor where it was, so check the floor too where that matters.
std::string travelRejection(const SimEvents& events) {
  if (events.empty()) return "<none>";
  auto r = eventAs<MoveRejectedEvent>(events[0]);
  return r ? r->reason : "<travelled>";
}

TEST(TravelTest, StairWalkCoolsSpellsTeleportDoesNot) {
  // The stair cooldown raises the catalogue's spells.
  SpellBalanceData::loadFromJsonString(R"({"spells": [{"id": 9001}, {"id": 9002}]})");
  // The catalogue is global to the process. A destructor clears it even when a failed ASSERT
  // returns early, so later tests don't inherit these spells.
  struct Reset {
    ~Reset() { SpellBalanceData::reset(); }
  } reset;
  TravelWorld t;
  HeadlessActor& a = t.add("p", kCity, 2, 2);
  // The stair raises cooldowns to a floor of 1.0 and never shortens them: 0.2 becomes 1.0, while 4
  // stays 4.
  a.spellCooldowns.set(9001, 0.2);
  a.spellCooldowns.set(9002, 4);
  a.stepContactRemaining = 0.3;
  auto events = t.travel("p", kCellar);
  auto travel = eventAs<TravelEvent>(events.at(0));
  ASSERT_TRUE(travel);
  EXPECT_EQ(travel->floorId, kCellar);
  EXPECT_EQ(travel->spellCooldownSeconds, 1.0);
  const HeadlessActor& moved = *t.w->actorState("p");
  EXPECT_EQ(moved.floorId, kCellar);
  EXPECT_EQ(moved.tileX(), travel->toX);
  EXPECT_EQ(*moved.spellCooldowns.find(9001), 1.0);
  EXPECT_EQ(*moved.spellCooldowns.find(9002), 4.0);
  EXPECT_EQ(moved.stepContactRemaining, 0);
  EXPECT_EQ(t.w->occupancy.occupantAt(kCellar, travel->toX, travel->toY), "p");

  HeadlessActor& b = t.add("q", kCity, 4, 2);
  b.spellCooldowns.set(9001, 0.2);
  events = t.travel("q", kCellar);
  travel = eventAs<TravelEvent>(events.at(0));
  ASSERT_TRUE(travel);
  EXPECT_EQ(travel->spellCooldownSeconds, 0);
  EXPECT_EQ(travel->toX, 6);
  EXPECT_EQ(travel->toY, 6);
  EXPECT_EQ(*t.w->actorState("q")->spellCooldowns.find(9001), 0.2);
}

TEST(TravelTest, UnresolvedTravelStaysAndLogs) {
  TravelWorld t;
  // Tile (1, 1) carries no link. The answer is a travel event naming the actor's present place,
  // not a rejection.
  t.add("p", kCity, 1, 1);
  std::vector<std::string> lines;
  auto previous = WorldSimLog::setSink([&](const std::string& line) { lines.push_back(line); });
  auto events = t.travel("p", kCellar);
  // The sink captures a local vector by reference, so the old one goes back before any ASSERT can
  // leave the test.
  WorldSimLog::setSink(previous);
  ASSERT_EQ(events.size(), 1u);
  auto stay = eventAs<TravelEvent>(events[0]);
  ASSERT_TRUE(stay);
  EXPECT_EQ(stay->floorId, kCity);
  EXPECT_EQ(stay->toX, 1);
  EXPECT_EQ(t.w->actorState("p")->floorId, kCity);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("travel rejected actor=p from=100:1,1 to=101:0,0 reason=invalid_link"), std::string::npos);
  EXPECT_TRUE(t.travel("nobody", kCellar).empty());
}

TEST(TravelTest, FightStatusKeepsTravelOffSafeGround) {
  TravelWorld t;
  t.add("p", kCity, 6, 2).armFightStatus();
  EXPECT_EQ(travelRejection(t.travel("p", kCellar)), "fight_status");
  EXPECT_EQ(t.w->actorState("p")->floorId, kCity);
  t.w->actorState("p")->clearFightStatus();
  EXPECT_EQ(travelRejection(t.travel("p", kCellar)), "<travelled>");

  // Standing on safe ground with fight status, even a hop is refused.
  TravelWorld u;
  u.add("s", kCellar, 0, 0).armFightStatus();
  // The target (1, 0) is plain ground, so the refusal comes from the tile being left.
  EXPECT_EQ(travelRejection(u.travel("s", kCellar, 1, 0)), "fight_status");
}

// Floor -1000 leads from (1, 1) to (2, 2) on -1001, whose tile (3, 3) exits to the city. The
// city's link at (8, 2) lands on the entrance start.
HeadlessInstanceShard crypt(int64_t capacity) {
  HeadlessInstanceShard s;
  s.shard.instanceId = InstanceMiniShard::idFor("crypt", 1);
  s.shard.floorIds = {-1000, -1001};
  s.shard.state.classId = "crypt";
  s.shard.state.cityFloorId = kCity;
  s.shard.state.cityX = 30;
  s.shard.state.cityY = 30;
  s.shard.state.maxCapacity = capacity;
  s.stairsByFloor[-1000] = {link(1, 1, -1001, 2, 2, "teleport")};
  s.stairsByFloor[-1001] = {link(3, 3, kCity, 9, 9, "teleport")};
  TravelGeneratedInstance g;
  g.floorIds = s.shard.floorIds;
  g.entranceStart = {1, 1};
  s.generated = g;
  return s;
}

TEST(TravelTest, FullInstanceRefusesNewcomersButNotTheOnesInside) {
  TravelWorld t;
  t.w->activateShard(crypt(1));
  t.add("inside", -1000, 1, 1);
  t.add("late", kCity, 8, 2);
  EXPECT_EQ(travelRejection(t.travel("late", -1000)), "instance_full");
  EXPECT_EQ(t.w->actorState("late")->floorId, kCity);

  // The instance is still at its capacity of 1 here, so this passes only if the limit applies to
  // arrivals from outside.
  auto events = t.travel("inside", -1001);
  EXPECT_EQ(travelRejection(events), "<travelled>");
  // Moving between floors of one instance changes no head count.
  for (const auto& e : events) EXPECT_FALSE(eventAs<InstanceCapacityChangedEvent>(e));
}

TEST(TravelTest, CompletedExitGrantsOnceToEveryoneInside) {
  TravelWorld t;
  HeadlessInstanceShard s = crypt(5);
  s.shard.state.bossKilled = true;
  t.w->activateShard(s);
  t.add("a", -1001, 3, 3);
  t.add("dead", -1000, 4, 4).hp = 0;
  t.w->registerVirtualPlayer("vp-1", "", "");
  t.add("vp-1", -1001, 5, 5);
  t.add("b", -1001, 3, 3);  // both stand on the exit tile

  auto events = t.travel("a", kCity, 9, 9);
  ASSERT_GE(events.size(), 2u);
  auto travel = eventAs<TravelEvent>(events[0]);
  ASSERT_TRUE(travel);
  EXPECT_EQ(travel->floorId, kCity);
  auto done = eventAs<InstanceCompletedEvent>(events[1]);
  ASSERT_TRUE(done);
  EXPECT_EQ(done->classId, "crypt");
  // The list includes the leaver and the dead actor on the other floor but not the registered
  // virtual player, and its order is compared as well.
  EXPECT_EQ(done->actorIds, (std::vector<std::string>{"a", "dead", "b"}));
  // This mark outlasts the first exit, and "b", already in the first grant, then leaves without a
  // second one.
  EXPECT_TRUE(t.w->shardForFloor(-1000)->state().completionExitUsed);

  events = t.travel("b", kCity, 9, 9);
  ASSERT_FALSE(events.empty());
  EXPECT_TRUE(eventAs<TravelEvent>(events[0]));
  for (const auto& e : events) EXPECT_FALSE(eventAs<InstanceCompletedEvent>(e));
}

// Same exit as in the completed case; only the boss flag is left unset.
TEST(TravelTest, ExitWithoutBossKillGrantsNothing) {
  TravelWorld t;
  t.w->activateShard(crypt(5));
  t.add("a", -1001, 3, 3);
  auto events = t.travel("a", kCity, 9, 9);
  ASSERT_FALSE(events.empty());
  EXPECT_TRUE(eventAs<TravelEvent>(events[0]));
  for (const auto& e : events) EXPECT_FALSE(eventAs<InstanceCompletedEvent>(e));
}

}  // namespace

namespace {

TEST(WarpTest, TeleportToRespawnGoesHomeOrToTheMainlandHarbour) {
  HeadlessDungeonState w;
  const RespawnDestination home = RespawnDestinationAuthority::home(StoryFlags{});
  w.addActor(HeadlessActor("p", home.floorId, 0, 0));
  TeleportToRespawnIntent t;
  t.actorId = "p";
  auto events = w.applyTeleportToRespawn(t);
  auto travel = eventAs<TravelEvent>(events.at(0));
  ASSERT_TRUE(travel);
  EXPECT_EQ(travel->floorId, home.floorId);
  EXPECT_EQ(travel->toX, home.x);
  // A living actor's teleport carries no hp, unlike the warp home tested below, which reports it.
  EXPECT_FALSE(travel->hp);
  EXPECT_EQ(w.occupancy.occupantAt(home.floorId, home.x, home.y), "p");

  // From another land with the default home: the mainland harbour.
  const Land* other = Lands::byIndex(1);
  ASSERT_NE(other, nullptr);
  w.relocateActorTo("p", Lands::floorIdFor(*other), 3, 3);
  travel = eventAs<TravelEvent>(w.applyTeleportToRespawn(t).at(0));
  // The harbour is written out in numbers, so moving it means changing this test.
  EXPECT_EQ(travel->floorId, 100);
  EXPECT_EQ(travel->toX, 60);
  EXPECT_EQ(travel->toY, 112);

  // The dead are respawned, as by a respawn intent.
  w.actorState("p")->hp = 0;
  ASSERT_FALSE(w.applyTeleportToRespawn(t).empty());
  EXPECT_GT(w.actorState("p")->hp, 0);
  t.actorId = "nobody";
  EXPECT_TRUE(w.applyTeleportToRespawn(t).empty());
}

TEST(WarpTest, WarpHomeOutOfTheLastInstanceClosesIt) {
  HeadlessDungeonState w;
  HeadlessInstanceShard s;
  s.shard.instanceId = "inst_crypt_1";
  s.shard.floorIds = {-1000};
  s.shard.state.classId = "crypt";
  w.activateShard(s);
  w.addActor(HeadlessActor("p", -1000, 16, 16));
  w.actorState("p")->hp = 40;
  // "p" is the only actor inside, so its leaving empties the instance. The warp keeps its 40 hp
  // rather than healing it.
  auto events = w.warpActorHome(*w.actorState("p"));
  auto travel = eventAs<TravelEvent>(events.at(0));
  ASSERT_TRUE(travel);
  EXPECT_EQ(travel->hp, 40);
  EXPECT_EQ(travel->maxHp, 100);
  bool closed = false;
  // Only the travel event has a fixed place, at the front; the closing may come anywhere in the
  // list.
  for (const auto& e : events) closed = closed || eventAs<InstanceClosedEvent>(e) != nullptr;
  EXPECT_TRUE(closed);
  EXPECT_TRUE(w.instanceShards.empty());
}

}  // namespace
