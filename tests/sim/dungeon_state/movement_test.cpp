/*
 * Sends player steps, door toggles and sign reads to a small fixed floor, then checks both the
 * events that come back and the state left in the world. A World builds the floor, its add places
 * an actor on a tile, and its move sends one step, whose outcome moveRejection boils down to a
 * string for the short checks. An actor's place is held twice, in its own coordinates and in the
 * occupancy index. Tests that write coordinates, passThrough or invisible directly therefore call
 * syncActorOccupancy before they go on.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "sim/protocol/event_presence.h"
#include "sim/world/headless_dungeon_state.h"
#include "imports/tile_collision.h"

#include "dungeon_state_support.h"

using namespace vorthune;

namespace movement_test {

using test::kFloor;

// 7 x 5. Row 0 and row 4 are walls (1 in obstacles), one more at (2, 1); a closed door at (5, 2)
// between walls at (5, 1) and (5, 3); non-PvP ground (6110) on column 0.
struct World {
  // Declared before w, so it is destroyed after it: the world is handed the address of this table
  // when the floor is set up.
  TileCollision table;
  HeadlessDungeonState w;
  explicit World(std::vector<LevelGate> gates = {}) {
    // The outer lists are rows, so tile (x, y) is entry x of row y: the 6101 in row 2, entry 5 of
    // items is the door at (5, 2).
    LayerMap layers{
        {"ground", test::layerFromRows({{1, 1, 1, 1, 1, 1, 1},
                           {6110, 1, 1, 1, 1, 1, 1},
                           {6110, 1, 1, 1, 1, 1, 1},
                           {6110, 1, 1, 1, 1, 1, 1},
                           {1, 1, 1, 1, 1, 1, 1}})},
        {"obstacles", test::layerFromRows({{1, 1, 1, 1, 1, 1, 1},
                              {0, 0, 1, 0, 0, 1, 0},
                              {0, 0, 0, 0, 0, 0, 0},
                              {0, 0, 0, 0, 0, 1, 0},
                              {1, 1, 1, 1, 1, 1, 1}})},
        {"items", test::layerFromRows({{0, 0, 0, 0, 0, 0, 0},
                          {0, 0, 0, 0, 0, 0, 0},
                          {0, 0, 0, 0, 0, 6101, 0},
                          {0, 0, 0, 0, 0, 0, 0},
                          {0, 0, 0, 0, 0, 0, 0}})},
    };
    // EXPECT, because a gtest ASSERT returns from the function and cannot be used in a
    // constructor. A floor that fails to load is reported, but the test body still runs.
    EXPECT_TRUE(w.ensureFloorMap(kFloor, CachedFloorMap(7, 5, layers), gates, &table));
  }
  // Takes tiles and stores pixels, 16 to a tile: (2, 2) becomes (32, 32). The returned reference
  // is the world's own actor, so tests can set its state before the step. No check is made that
  // the tile is free or walkable.
  HeadlessActor& add(const std::string& id, int64_t x, int64_t y) {
    w.addActor(HeadlessActor(id, kFloor, static_cast<double>(x * 16), static_cast<double>(y * 16)));
    return *w.actorState(id);
  }
  // The start tile is what the client claims, independent of where the actor really stands, so a
  // test can send a stale or false one. The call runs no tick, so timers such as
  // stepContactRemaining can be read just as the step set them.
  SimEvents move(const std::string& id, int64_t fromX, int64_t fromY, int64_t dx, int64_t dy,
                 int64_t floor = kFloor, double speed = 0) {
    MoveStartIntent i;
    i.actorId = id;
    i.floorId = floor;
    i.fromX = fromX;
    i.fromY = fromY;
    i.dirX = dx;
    i.dirY = dy;
    i.speed = speed;
    w.worldSeconds += 1.0;  // each move of a test is its own paced step
    return w.applyMoveStart(i);
  }
};

// Looks at the first event alone. No events at all gives a marker of its own, so an ignored intent
// is not mistaken for an accepted step, while a first event of any other type than a rejection
// counts as accepted.
std::string moveRejection(const SimEvents& events) {
  if (events.empty()) return "<none>";
  auto r = eventAs<MoveRejectedEvent>(events[0]);
  return r ? r->reason : "<accepted>";
}

// The tile changes at once when the step is accepted, and so does the claim: (3, 2) is held and
// (2, 2) is free before any time passes. The step's origin is kept in pixels, hence 32 for tile 2.
TEST(MoveStartTest, AcceptedStepMovesClaimAndSetsContact) {
  World world;
  world.add("p", 2, 2);
  auto events = world.move("p", 2, 2, 1, 0);
  ASSERT_FALSE(events.empty());
  auto started = eventAs<MoveStartedEvent>(events[0]);
  ASSERT_TRUE(started);
  EXPECT_EQ(started->fromX, 2);
  EXPECT_EQ(started->toX, 3);
  EXPECT_GE(started->speed, 8);
  EXPECT_LE(started->speed, 500);
  const HeadlessActor& a = *world.w.actorState("p");
  EXPECT_EQ(a.tileX(), 3);
  EXPECT_EQ(a.stepFromX, 32);
  EXPECT_EQ(a.stepFromY, 32);
  EXPECT_EQ(world.w.occupancy.occupantAt(kFloor, 3, 2), "p");
  EXPECT_FALSE(world.w.occupancy.occupantAt(kFloor, 2, 2));
  const double straight = a.stepContactRemaining;
  EXPECT_GT(straight, 0);

  // Goes from (3, 2) to (4, 3), both open. The ratio is sqrt(2) / 0.75, about 1.886: the path is
  // sqrt(2) times as long and is walked at three quarters of the straight pace.
  world.move("p", 3, 2, 1, 1);
  const double diagonal = world.w.actorState("p")->stepContactRemaining;
  EXPECT_NEAR(diagonal / straight, std::sqrt(2.0) / 0.75, 1e-9);
}

// The speed a client sends is never its pace: the world walks the actor at
// its own speed, so a doctored number gains nothing.
TEST(MoveStartTest, TheSentSpeedIsNotTheWorldsPace) {
  // Two separate worlds, so both actors take the same step from the same tile and the sent speed,
  // 32 against 1e9, is the one difference. The results must then match exactly, not just nearly.
  World honest, fast;
  honest.add("p", 2, 2);
  fast.add("p", 2, 2);
  const SimEvents a = honest.move("p", 2, 2, 1, 0, kFloor, 32), b = fast.move("p", 2, 2, 1, 0, kFloor, 1e9);
  auto sa = eventAs<MoveStartedEvent>(a.at(0)), sb = eventAs<MoveStartedEvent>(b.at(0));
  ASSERT_TRUE(sa && sb);
  EXPECT_EQ(sb->speed, sa->speed);
  EXPECT_EQ(fast.w.actorState("p")->stepContactRemaining, honest.w.actorState("p")->stepContactRemaining);
}

// Two cases carry a second fault to pin the order of the checks: the dead actor is snared too and
// hears "dead", and the snared one also names floor 5 and hears "snared". The last case claims (2,
// 1), one tile off and so within the catch-up allowance, yet that tile is a wall and the step on
// to (2, 0) is one as well.
TEST(MoveStartTest, RefusalsCarryTheRealTileInOrder) {
  struct Case {
    const char* name;
    std::function<void(HeadlessActor&)> prepare;
    int64_t fromX, fromY, dx, dy, floor;
    std::string reason;
  } cases[] = {
      {"dead", [](HeadlessActor& a) { a.hp = 0; a.snareRemaining = 1; }, 2, 2, 1, 0, kFloor, "dead"},
      {"snared", [](HeadlessActor& a) { a.snareRemaining = 1; }, 2, 2, 1, 0, 5, "snared"},
      {"wrong floor", [](HeadlessActor&) {}, 2, 2, 1, 0, 5, "wrong_floor"},
      {"two tiles off", [](HeadlessActor&) {}, 4, 2, 1, 0, kFloor, "desync"},
      {"zero direction", [](HeadlessActor&) {}, 2, 2, 0, 0, kFloor, "invalid_direction"},
      {"long direction", [](HeadlessActor&) {}, 2, 2, 2, 0, kFloor, "invalid_direction"},
      {"wall", [](HeadlessActor&) {}, 2, 2, 0, -1, kFloor, "blocked"},
      {"wall after catch-up", [](HeadlessActor&) {}, 2, 1, 0, -1, kFloor, "blocked"},
  };
  for (const auto& c : cases) {
    // A new world for each case, since prepare leaves the actor dead or snared.
    World world;
    HeadlessActor& a = world.add("p", 2, 2);
    c.prepare(a);
    auto events = world.move("p", c.fromX, c.fromY, c.dx, c.dy, c.floor);
    ASSERT_EQ(events.size(), 1u) << c.name;
    auto r = eventAs<MoveRejectedEvent>(events[0]);
    ASSERT_TRUE(r) << c.name;
    EXPECT_EQ(r->reason, c.reason) << c.name;
    // The rejection names the tile the world holds, not the claimed one, even where the claim was
    // (4, 2) or (2, 1). The actor must not have moved either.
    EXPECT_EQ(r->tileX, 2) << c.name;
    EXPECT_EQ(r->tileY, 2) << c.name;
    EXPECT_EQ(r->floorId, kFloor) << c.name;
    EXPECT_EQ(world.w.actorState("p")->tileX(), 2) << c.name;
  }
  // An unknown actor gets no rejection, just an empty list.
  World world;
  EXPECT_TRUE(world.move("nobody", 2, 2, 1, 0).empty());
}

// The world has the actor at (2, 2) while the client already claims (3, 2). A gap of one tile is
// made up, so the actor ends on (4, 2) and the event starts from the claimed tile. A gap of two is
// refused as "desync" in the test above.
TEST(MoveStartTest, CatchUpStepFromOneTileAhead) {
  World world;
  world.add("p", 2, 2);
  auto events = world.move("p", 3, 2, 1, 0);
  auto started = eventAs<MoveStartedEvent>(events.at(0));
  ASSERT_TRUE(started);
  EXPECT_EQ(started->fromX, 3);
  EXPECT_EQ(started->toX, 4);
  EXPECT_EQ(world.w.actorState("p")->tileX(), 4);
}

TEST(MoveStartTest, OccupantsBlockButPassThroughAndInvisibleRules) {
  World world;
  world.add("p", 2, 2);
  world.add("q", 3, 2);
  EXPECT_EQ(moveRejection(world.move("p", 2, 2, 1, 0)), "blocked");

  // A pass-through actor's tile is shared by a stepping player.
  world.w.actorState("q")->passThrough = true;
  // The occupancy index keeps its own pass-through mark, which is checked at the end of this
  // block, so the changed flag has to be carried over to it.
  world.w.syncActorOccupancy("q");
  // The plain query still calls the tile taken, though p's step onto it is accepted below. Naming
  // q as the exception leaves out q's own claim.
  EXPECT_FALSE(world.w.canWalkTile(kFloor, 3, 2));
  HeadlessDungeonState::WalkExceptions self;
  self.actorId = "q";
  EXPECT_TRUE(world.w.canWalkTile(kFloor, 3, 2, self));
  EXPECT_EQ(moveRejection(world.move("p", 2, 2, 1, 0)), "<accepted>");
  // The stepping player takes over as the tile's occupant, while q stays known as pass-through.
  EXPECT_EQ(world.w.occupancy.occupantAt(kFloor, 3, 2), "p");
  EXPECT_TRUE(world.w.occupancy.isPassThrough("q"));

  // An invisible actor holds no tile and is not refused at the claim.
  World other;
  HeadlessActor& ghost = other.add("g", 2, 2);
  ghost.invisible = true;
  other.w.syncActorOccupancy("g");
  EXPECT_EQ(moveRejection(other.move("g", 2, 2, 1, 0)), "<accepted>");
  EXPECT_FALSE(other.w.occupancy.locationOf("g"));
}

TEST(MoveStartTest, FightStatusKeepsPlayersOutOfSafeGround) {
  World world;
  HeadlessActor& safe = world.add("safe", 0, 2);
  safe.armFightStatus();
  // All four targets, (1, 2), (0, 3), (0, 1) and (1, 3), are open floor, so the fight status alone
  // refuses them. An actor already on safe ground is held there: even the two steps that leave
  // column 0 are refused.
  for (auto [dx, dy] : std::vector<std::pair<int, int>>{{1, 0}, {0, 1}, {0, -1}, {1, 1}}) {
    EXPECT_EQ(moveRejection(world.move("safe", 0, 2, dx, dy)), "fight_status");
  }
  HeadlessActor& out = world.add("out", 1, 1);
  out.armFightStatus();
  EXPECT_EQ(moveRejection(world.move("out", 1, 1, -1, 0)), "fight_status");
  EXPECT_EQ(moveRejection(world.move("out", 1, 1, 0, 1)), "<accepted>");
  world.w.actorState("out")->clearFightStatus();
  // Was never armed, so it may enter the safe tile (0, 3).
  HeadlessActor& calm = world.add("calm", 1, 3);
  EXPECT_EQ(moveRejection(world.move("calm", 1, 3, -1, 0)), "<accepted>");
  (void)calm;
}

// A gate lists x, y, the level and an optional story flag. The one at (3, 2) asks for a flag
// alone, the one at (3, 3) for both, and the level is reported first when both are missing.
TEST(MoveStartTest, LevelGatesRefuseWithFlagOrLevel) {
  World world({LevelGate{3, 2, 0, std::string("bridge.fixed")}, LevelGate{5, 2, 20, std::nullopt},
               LevelGate{3, 3, 20, std::string("deep")}, LevelGate{2, 3, 20, std::nullopt}});
  world.add("p", 2, 2);
  EXPECT_EQ(moveRejection(world.move("p", 2, 2, 1, 0)), "passage_sealed:bridge.fixed");
  EXPECT_EQ(moveRejection(world.move("p", 2, 2, 1, 1)), "level_required:20");  // the level before the flag
  world.w.actorState("p")->storyFlags.setTrue("bridge.fixed");
  EXPECT_EQ(moveRejection(world.move("p", 2, 2, 1, 0)), "<accepted>");
  EXPECT_EQ(moveRejection(world.move("p", 3, 2, 1, 0)), "<accepted>");
  // A level-only gate holds a door, and only a door.
  EXPECT_EQ(moveRejection(world.move("p", 4, 2, 1, 0)), "level_required:20");
  EXPECT_EQ(world.w.doorGidAt(kFloor, 5, 2), 6101);  // not opened
  // Level 20 on the open ground of (2, 3), with no flag and no door, does not stop the same
  // player.
  World plain({LevelGate{2, 3, 20, std::nullopt}});
  plain.add("p", 2, 2);
  EXPECT_EQ(moveRejection(plain.move("p", 2, 2, 0, 1)), "<accepted>");
}

// A closed door does not block a player's step: the move starts first, then the door turns from
// 6101 to 6102. Stepping off to (6, 2) turns it back, and that toggle is the last event of the
// step.
TEST(MoveStartTest, DoorsOpenOnApproachAndCloseBehind) {
  World world;
  world.add("p", 4, 2);
  auto events = world.move("p", 4, 2, 1, 0);
  ASSERT_GE(events.size(), 2u);
  EXPECT_TRUE(eventAs<MoveStartedEvent>(events[0]));
  auto opened = eventAs<DoorToggledEvent>(events[1]);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->gid, 6102);
  EXPECT_EQ(world.w.doorGidAt(kFloor, 5, 2), 6102);

  events = world.move("p", 5, 2, 1, 0);
  ASSERT_GE(events.size(), 2u);
  auto closed = eventAs<DoorToggledEvent>(events.back());
  ASSERT_TRUE(closed);
  EXPECT_EQ(closed->gid, 6101);

  // A living player standing in the door keeps it open.
  World held;
  held.add("p", 4, 2);
  held.move("p", 4, 2, 1, 0);
  held.move("p", 5, 2, 1, 0);  // closes
  held.move("p", 6, 2, -1, 0);  // opens again
  held.add("q", 5, 2);
  held.w.actorState("p")->worldX = 96;
  held.w.syncActorOccupancy("p");
  events = held.move("p", 6, 2, 1, -1);
  for (const auto& e : events) EXPECT_FALSE(eventAs<DoorToggledEvent>(e));
}

namespace {

// The toggle of the fixture's door at (5, 2).
ToggleDoorIntent toggleTheDoor(const std::string& actorId) {
  ToggleDoorIntent t;
  t.actorId = actorId;
  t.floorId = kFloor;
  t.tileX = 5;
  t.tileY = 2;
  return t;
}

// With walls above and below the door, its approach tiles are (4, 2) and (6, 2). A refused toggle
// by an occupant gives no event at all, while a level gate answers with a MoveRejectedEvent that
// carries the actor's real tile.
TEST(DoorToggleTest, FacingOccupantsAndGatedDoors) {
  World world;
  world.add("p", 4, 2);
  ToggleDoorIntent t = toggleTheDoor("p");
  auto events = world.w.applyToggleDoor(t);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(eventAs<DoorToggledEvent>(events[0])->gid, 6102);
  EXPECT_TRUE(world.w.canWalkTile(kFloor, 5, 2));

  // Any other occupant on the approach tiles keeps it open (the toggler does not).
  world.add("q", 6, 2);
  EXPECT_TRUE(world.w.applyToggleDoor(t).empty());
  world.w.removeActor("q");
  // Claims the tile for a monster id without spawning a monster, so the door check has to be
  // reading the occupancy index.
  world.w.occupancy.claimForSpawn(kFloor, monsterOccupantId(1001), 6, 2);
  EXPECT_TRUE(world.w.applyToggleDoor(t).empty());
  world.w.occupancy.release(monsterOccupantId(1001));
  events = world.w.applyToggleDoor(t);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(eventAs<DoorToggledEvent>(events[0])->gid, 6101);

  // From a diagonal neighbour nothing happens; an unknown actor neither.
  world.w.actorState("p")->worldY = 16;
  world.w.syncActorOccupancy("p");
  EXPECT_TRUE(world.w.applyToggleDoor(t).empty());
  t.actorId = "nobody";
  EXPECT_TRUE(world.w.applyToggleDoor(t).empty());

  World gated({LevelGate{5, 2, 20, std::nullopt}});
  gated.add("p", 4, 2);
  t.actorId = "p";
  events = gated.w.applyToggleDoor(t);
  ASSERT_EQ(events.size(), 1u);
  auto r = eventAs<MoveRejectedEvent>(events[0]);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->reason, "level_required:20");
  EXPECT_EQ(r->tileX, 4);
}

TEST(DoorToggleTest, TheTogglerInTheDoorwayHoldsItOpen) {
  World world;
  world.add("p", 4, 2);
  ToggleDoorIntent t = toggleTheDoor("p");
  ASSERT_EQ(world.w.applyToggleDoor(t).size(), 1u);  // opened from the approach tile
  // Moves the player by hand rather than with a step, because a step would open or close the door
  // by itself. Without the sync the old tile would stay claimed.
  auto standOn = [&](int64_t x, int64_t y) {
    world.w.actorState("p")->worldX = static_cast<double>(x * 16);
    world.w.actorState("p")->worldY = static_cast<double>(y * 16);
    world.w.syncActorOccupancy("p");
  };
  // On the door tile itself: no event, the door stays open and walkable.
  standOn(5, 2);
  EXPECT_TRUE(world.w.applyToggleDoor(t).empty());
  EXPECT_EQ(world.w.doorGidAt(kFloor, 5, 2), 6102);
  // The player itself occupies the tile, so it is named as the exception; what remains under test
  // is the open door.
  EXPECT_TRUE(world.w.canWalkTile(kFloor, 5, 2, HeadlessDungeonState::WalkExceptions{.actorId = "p"}));
  // Back on either approach tile the same player closes it.
  for (int64_t x : {4, 6}) {
    standOn(x, 2);
    auto events = world.w.applyToggleDoor(t);
    ASSERT_EQ(events.size(), 1u) << x;
    EXPECT_EQ(eventAs<DoorToggledEvent>(events[0])->gid, 6101) << x;
    ASSERT_EQ(world.w.applyToggleDoor(t).size(), 1u) << x;  // and opens it again
  }
}

// The message comes back trimmed, and a sign whose message is blank gives its altarText instead.
TEST(SignsTest, TapReadsAdjacentSignWalkingReadsOncePerApproach) {
  World world;
  MapSign sign;
  sign.x = 3;
  sign.y = 2;
  sign.message = "  Beware  ";
  MapSign recipe;
  recipe.x = 1;
  recipe.y = 3;
  recipe.message = " ";
  recipe.altarText = "Offer three bones";
  world.w.setSigns(kFloor, {sign, recipe});
  world.add("p", 3, 3);

  ReadSignIntent tap;
  tap.actorId = "p";
  tap.floorId = kFloor;
  tap.tileX = 3;
  tap.tileY = 2;
  auto read = world.w.applyReadSign(tap);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->message, "Beware");
  EXPECT_FALSE(world.w.lastSignByActor.contains("p"));  // tapping records nothing
  tap.floorId = 5;
  EXPECT_FALSE(world.w.applyReadSign(tap));

  // The tile is passed in and the actor itself stays at (3, 3), which is why the wall tile (5, 3)
  // can serve as "away". Being out of reach of the sign forgets it, so the return reads it again.
  auto walked = [&](int64_t x, int64_t y) { return world.w.signOutcomesAfterPlayerStep("p", kFloor, x, y).size(); };
  EXPECT_EQ(walked(3, 3), 1u);
  EXPECT_EQ(walked(3, 3), 0u);  // standing still
  EXPECT_EQ(walked(5, 3), 0u);  // stepped away
  EXPECT_EQ(walked(3, 3), 1u);  // and back
  // Tile (2, 3) lies beside the recipe at (1, 3) and touches the first sign at (3, 2) only by a
  // corner; one notice comes back, the recipe's.
  auto recipeRead = world.w.signOutcomesAfterPlayerStep("p", kFloor, 2, 3);
  ASSERT_EQ(recipeRead.size(), 1u);
  EXPECT_EQ(std::get<SignReadNotice>(recipeRead[0]).message, "Offer three bones");
}

}  // namespace
}  // namespace movement_test
