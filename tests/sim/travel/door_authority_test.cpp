/*
 * Runs the door rules over small floors drawn as text: which way a door faces, who may toggle it,
 * and when it opens or closes by itself. In the drawings # is a wall, D a closed door, O and o are
 * open ones, and y grows downwards. The rules change the FakeDoorMap they are given and answer
 * with events, the toggle last; an empty list is a refusal. Occupancy tells them which tiles are
 * taken, and FakeDoorWorld which monsters have to be pushed out first.
 */
#include <gtest/gtest.h>

#include "sim/door_authority.h"
#include "travel_fakes.h"

using namespace vorthune;
using namespace vorthune::test;

namespace {

constexpr int64_t kFloor = 7;

DoorKind kindIn(const std::vector<std::string>& rows, int64_t x, int64_t y) {
  FakeDoorMap map(kFloor, TextFloor(rows));
  return DoorAuthority::kindOf(map, kFloor, x, y);
}

// The callback from test() points back to this object and reads tiles at the time of the call. A
// test can therefore change tiles between calls, and a temporary Occupancy{} is good only for the
// call it is passed to.
struct Occupancy {
  std::set<std::pair<int64_t, int64_t>> tiles;
  DoorAuthority::IsOccupied test() const {
    return [this](int64_t floorId, int64_t x, int64_t y) { return floorId == kFloor && tiles.count({x, y}) != 0; };
  }
};

// Takes the last event, because a push of a monster is reported before the toggle. The gid tells
// the new state: in these front walls 6101 is closed and 6102 open.
int64_t gidAfter(const DoorAuthority::Events& events) {
  EXPECT_FALSE(events.empty());
  auto e = eventAs<DoorToggledEvent>(events.back());
  return e ? e->gid : -1;
}

// A closed door (2,1) in a west-east wall: approached from above and below.
const std::vector<std::string> kFrontWall = {
    ".....",
    "##D##",
    ".....",
};

}  // namespace

// Walls on both sides decide clearly. A single wall does not count alike everywhere: one to the
// east makes a side door, while one to the north leaves the door a front door, as with no wall at
// all. In "#DD#" the door at x = 1 looks past its twin at x = 2 and finds the wall at x = 3.
TEST(DoorFacing, KindFollowsTheWallsAroundTheDoor) {
  struct Case {
    const char* what;
    std::vector<std::string> rows;
    int64_t x, y;
    DoorKind kind;
  } cases[] = {
      {"walls west and east", {"...", "#D#", "..."}, 1, 1, DoorKind::front},
      {"walls north and south", {".#.", ".D.", ".#."}, 1, 1, DoorKind::side},
      {"only an east wall", {"...", ".D#", "..."}, 1, 1, DoorKind::side},
      {"free-standing", {"...", ".D.", "..."}, 1, 1, DoorKind::front},
      {"only a north wall", {".#.", ".D.", "..."}, 1, 1, DoorKind::front},
      // The twin of a double door is looked past: the wall behind it counts.
      {"double door in a west-east wall", {"....", "#DD#", "...."}, 1, 1, DoorKind::front},
      {"double door in a north-south wall", {".#.", ".D.", ".D.", ".#."}, 1, 1, DoorKind::side},
  };
  for (const auto& c : cases) EXPECT_EQ(kindIn(c.rows, c.x, c.y), c.kind) << c.what;
}

TEST(DoorFacing, WithoutALayerNothingIsAWall) {
  auto isDoor = [](int64_t x, int64_t y) { return x == 1 && y == 1; };
  EXPECT_FALSE(DoorFacing::wallInDir(1, 1, 1, 0, isDoor, nullptr));
  // No wall is found on any side, which gives the same result as a free-standing door.
  EXPECT_EQ(DoorFacing::kindAt(1, 1, isDoor, nullptr), DoorKind::front);
}

// The door at (2,1) is a front door, so only (2,0) and (2,2) face it. The row of the wall, the
// diagonals and tiles further off do not.
TEST(DoorAuthority, ToggleNeedsAFacingActorOnTheFloor) {
  struct Case {
    const char* what;
    int64_t ax, ay, floor;
    bool toggles;
  } cases[] = {
      {"directly above", 2, 0, kFloor, true},
      {"directly below", 2, 2, kFloor, true},
      {"diagonal", 1, 0, kFloor, false},
      {"beside in the wall row", 1, 1, kFloor, false},
      {"two tiles below", 2, 3, kFloor, false},
      {"another floor", 2, 0, kFloor + 1, false},
  };
  for (const auto& c : cases) {
    // A new map for each case, since a toggle that succeeds leaves the door open for the next one.
    FakeDoorMap map(kFloor, TextFloor(kFrontWall));
    TravelActor a = actorAt("p1", c.floor, c.ax, c.ay);
    ToggleDoorIntent intent;
    intent.actorId = "p1";
    intent.floorId = kFloor;
    intent.tileX = 2;
    intent.tileY = 1;
    auto events = DoorAuthority::applyToggleDoor(&a, map, intent, Occupancy{}.test());
    EXPECT_EQ(!events.empty(), c.toggles) << c.what;
    if (c.toggles) {
      EXPECT_EQ(gidAfter(events), 6102) << c.what;
    }
  }
  FakeDoorMap map(kFloor, TextFloor(kFrontWall));
  // (1,0) is plain floor. The actor stands right below it, so the missing door is the reason for
  // the refusal and not the distance.
  ToggleDoorIntent noDoor;
  noDoor.floorId = kFloor;
  noDoor.tileX = 1;
  noDoor.tileY = 0;
  TravelActor a = actorAt("p1", kFloor, 1, 1);
  EXPECT_TRUE(DoorAuthority::applyToggleDoor(&a, map, noDoor, {}).empty());
  EXPECT_TRUE(DoorAuthority::applyToggleDoor(nullptr, map, noDoor, {}).empty());
}

TEST(DoorAuthority, AnOccupiedDoorwayCannotBeClosed) {
  ToggleDoorIntent intent;
  intent.actorId = "p1";
  intent.floorId = kFloor;
  intent.tileX = 2;
  intent.tileY = 1;
  const std::vector<std::string> open = {".....", "##O##", "....."};
  // The closer stands in the doorway; then someone else on the far approach tile.
  for (std::pair<int64_t, int64_t> holder : {std::pair<int64_t, int64_t>{2, 1}, {2, 2}}) {
    FakeDoorMap map(kFloor, TextFloor(open));
    // In the first round the actor is the one in the doorway. In the second the actor stands above
    // at (2,0) and the other holder below at (2,2), so both sides of the door count.
    TravelActor a = actorAt("p1", kFloor, 2, holder == std::pair<int64_t, int64_t>{2, 1} ? 1 : 0);
    Occupancy occ;
    occ.tiles = {{a.tileX(), a.tileY()}, holder};
    EXPECT_TRUE(DoorAuthority::applyToggleDoor(&a, map, intent, occ.test()).empty());
    // A refusal leaves the map alone as well: the gid is still the open one.
    EXPECT_EQ(map.doorGidAt(kFloor, 2, 1), 6102);
  }
  // Nobody in the way: it closes, second pair included.
  FakeDoorMap map(kFloor, TextFloor({".....", "##o##", "....."}));
  TravelActor a = actorAt("p1", kFloor, 2, 0);
  EXPECT_EQ(gidAfter(DoorAuthority::applyToggleDoor(&a, map, intent, Occupancy{}.test())), 6112);
}

TEST(DoorAuthority, ApproachOpensOnlyClosedDoorsForLivingFacingPlayers) {
  FakeDoorMap map(kFloor, TextFloor(kFrontWall));
  // The last argument is the hit points: 0 makes a dead player, who opens nothing even from the
  // right tile.
  TravelActor dead = actorAt("p1", kFloor, 2, 0, 0);
  EXPECT_TRUE(DoorAuthority::applyApproachOpenDoor(&dead, map, 2, 1, kFloor, 2, 0).empty());
  TravelActor a = actorAt("p1", kFloor, 2, 0);
  // The tile passed last is the one judged. The actor stands at (2,0), yet the call with (1,0) is
  // refused.
  EXPECT_TRUE(DoorAuthority::applyApproachOpenDoor(&a, map, 2, 1, kFloor, 1, 0).empty());  // diagonal
  // This opens the door in the map, so the same call repeated below finds it open and does
  // nothing.
  EXPECT_EQ(gidAfter(DoorAuthority::applyApproachOpenDoor(&a, map, 2, 1, kFloor, 2, 0)), 6102);
  // Already open: nothing more to do.
  EXPECT_TRUE(DoorAuthority::applyApproachOpenDoor(&a, map, 2, 1, kFloor, 2, 0).empty());
}

// The door is at (2,2), with approach tiles (2,1) and (2,3). The calls pass the tile left before
// occ.test() and the tile reached at the end, and each step also moves the actor and the taken
// tiles to the tile reached.
TEST(DoorAuthority, DoorsCloseBehindTheWalker) {
  const std::vector<std::string> rows = {".....", ".....", "##O##", ".....", "....."};
  FakeDoorMap map(kFloor, TextFloor(rows));
  FakeDoorWorld world;
  TravelActor a = actorAt("p1", kFloor, 2, 3);
  Occupancy occ;

  // Out of the doorway onto the approach tile: the mover holds it open.
  occ.tiles = {{2, 3}};
  EXPECT_TRUE(DoorAuthority::applyAutoCloseOnPlayerStep(&a, map, kFloor, 2, 2, occ.test(), world, 2, 3).empty());
  // A step past it, diagonal to the door on both ends: nothing closes.
  occ.tiles = {{3, 3}};
  a = actorAt("p1", kFloor, 3, 3);
  EXPECT_TRUE(DoorAuthority::applyAutoCloseOnPlayerStep(&a, map, kFloor, 3, 1, occ.test(), world, 3, 3).empty());
  // One further step away from the approach tile: it closes.
  occ.tiles = {{2, 4}};
  a = actorAt("p1", kFloor, 2, 4);
  // The step from (2,3) to (2,4) leaves the approach tile, and now nobody holds the door.
  auto events = DoorAuthority::applyAutoCloseOnPlayerStep(&a, map, kFloor, 2, 3, occ.test(), world, 2, 4);
  EXPECT_EQ(gidAfter(events), 6101);
  // With no monster in the doorway the toggle comes alone, without a push before it.
  EXPECT_EQ(events.size(), 1u);
}

TEST(DoorAuthority, SomeoneElseInTheDoorwayKeepsItOpen) {
  const std::vector<std::string> rows = {".....", ".....", "##O##", ".....", "....."};
  // First the doorway itself is taken, then the approach tile on the far side. The walker's step
  // is the one that closed the door in the test above, so only the other player makes the
  // difference.
  for (std::pair<int64_t, int64_t> other : {std::pair<int64_t, int64_t>{2, 2}, {2, 1}}) {
    FakeDoorMap map(kFloor, TextFloor(rows));
    FakeDoorWorld world;
    TravelActor a = actorAt("p1", kFloor, 2, 4);
    Occupancy occ;
    occ.tiles = {{2, 4}, other};
    EXPECT_TRUE(DoorAuthority::applyAutoCloseOnPlayerStep(&a, map, kFloor, 2, 3, occ.test(), world, 2, 4).empty());
  }
}

TEST(DoorAuthority, AMonsterPushComesBeforeTheToggle) {
  FakeDoorMap map(kFloor, TextFloor({".....", ".....", "##O##", ".....", "....."}));
  FakeDoorWorld world;
  // The monster is known only to the world and not to the occupancy, which stays empty here. It
  // does not hold the door open but is moved out of the doorway.
  world.monstersOn = {{2, 2}};
  TravelActor a = actorAt("p1", kFloor, 2, 4);
  auto events = DoorAuthority::applyAutoCloseOnPlayerStep(&a, map, kFloor, 2, 3, Occupancy{}.test(), world, 2, 4);
  ASSERT_EQ(events.size(), 2u);
  auto push = eventAs<ActorPulledEvent>(events[0]);
  ASSERT_TRUE(push);
  // From (2,2) the monster goes two tiles up, past the approach tile (2,1), and so ends clear of
  // the door.
  EXPECT_EQ(push->toY, 0);  // away from the reference point (the destination)
  EXPECT_TRUE(eventAs<DoorToggledEvent>(events[1]));
}

// A player who dies takes no further step that would close the door, so death does the check
// itself, from the tile where the player fell.
TEST(DoorAuthority, DeathClosesTheDoorsTheDeadHeld) {
  const std::vector<std::string> rows = {".....", "##O##", "....."};
  {
    FakeDoorMap map(kFloor, TextFloor(rows));
    FakeDoorWorld world;
    TravelActor dead = actorAt("p1", kFloor, 2, 1, 0);
    EXPECT_EQ(gidAfter(DoorAuthority::applyAutoCloseOnPlayerDeath(&dead, map, kFloor, Occupancy{}.test(), world, 2, 1)),
              6101);
  }
  {
    // Another player on an approach tile keeps it open.
    FakeDoorMap map(kFloor, TextFloor(rows));
    FakeDoorWorld world;
    TravelActor dead = actorAt("p1", kFloor, 2, 0, 0);
    Occupancy occ;
    // The dead player lay on the approach tile above, and the one taken here is below the door, so
    // the far side counts for a death too.
    occ.tiles = {{2, 2}};
    EXPECT_TRUE(DoorAuthority::applyAutoCloseOnPlayerDeath(&dead, map, kFloor, occ.test(), world, 2, 0).empty());
  }
  {
    // A death diagonal to the door does not reach it.
    FakeDoorMap map(kFloor, TextFloor(rows));
    FakeDoorWorld world;
    TravelActor dead = actorAt("p1", kFloor, 1, 0, 0);
    EXPECT_TRUE(DoorAuthority::applyAutoCloseOnPlayerDeath(&dead, map, kFloor, Occupancy{}.test(), world, 1, 0).empty());
  }
}
