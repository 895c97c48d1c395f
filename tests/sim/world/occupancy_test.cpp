#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "sim/world/floor_occupancy_grid.h"

using namespace vorthune;

TEST(Occupancy, PlayersPassIdlePlayersMonstersDoNot) {
  FloorOccupancyGrid grid;
  grid.claimForSpawn(1, "a", 1, 1);
  EXPECT_FALSE(grid.tryMoveOccupant(1, "b", 1, 1));
  grid.claimPassThrough(1, "a", 1, 1);
  EXPECT_EQ(grid.occupantAt(1, 1, 1), std::nullopt);
  EXPECT_TRUE(grid.isPassThrough("a"));
  EXPECT_FALSE(grid.tryMoveOccupant(1, monsterOccupantId(9), 1, 1, /*monster=*/true));
  EXPECT_FALSE(grid.tryMoveOccupant(1, "npc:guard", 1, 1, false, /*npc=*/true));
  EXPECT_TRUE(grid.tryMoveOccupant(1, "b", 1, 1));
  EXPECT_EQ(grid.occupantAt(1, 1, 1), "b");
  // Solid again only once the tile is free.
  EXPECT_FALSE(grid.trySolidify("a"));
  grid.release("b");
  EXPECT_TRUE(grid.trySolidify("a"));
  EXPECT_EQ(grid.occupantAt(1, 1, 1), "a");
  EXPECT_TRUE(grid.trySolidify("a"));  // a claim already: true, nothing changes
}

TEST(Occupancy, ForcedClaimsDisplaceTheHolder) {
  FloorOccupancyGrid grid;
  const std::string m = monsterOccupantId(4);
  EXPECT_EQ(m, "monster:4");
  grid.reconcileAuthoritativeOccupancy(2, m, 5, 5, true);
  EXPECT_TRUE(grid.isMonster(m));
  grid.claimForTeleport(2, "hero", 5, 5);
  EXPECT_EQ(grid.occupantAt(2, 5, 5), "hero");
  EXPECT_EQ(grid.locationOf(m), std::nullopt);
  EXPECT_FALSE(grid.isMonster(m));
  EXPECT_FALSE(grid.release(m));  // holds nothing any more
  // The old tile of the teleported occupant is free again.
  grid.claimForTeleport(2, "hero", 6, 5);
  EXPECT_EQ(grid.occupantAt(2, 5, 5), std::nullopt);
}

TEST(Occupancy, MovesKindsAndMarks) {
  FloorOccupancyGrid grid;
  EXPECT_TRUE(grid.tryMoveOccupant(1, "npc", 0, 0, false, true));
  EXPECT_TRUE(grid.isNpc("npc"));
  EXPECT_TRUE(grid.tryMoveOccupant(1, "npc", 0, 0, true, false));  // same tile: only kinds change
  EXPECT_TRUE(grid.isMonster("npc"));
  EXPECT_FALSE(grid.isNpc("npc"));
  EXPECT_TRUE(grid.tryMoveOccupant(1, "npc", 0, 1, true));
  EXPECT_EQ(grid.occupantAt(1, 0, 0), std::nullopt);

  // A pass-through mover is stopped by claims only, never by other marks.
  grid.claimPassThrough(1, "p1", 3, 3);
  grid.claimPassThrough(1, "p2", 4, 3);
  EXPECT_TRUE(grid.tryMoveOccupant(1, "p1", 4, 3));
  EXPECT_EQ(grid.locationOf("p1"), (FloorTile{1, 4, 3}));
  EXPECT_TRUE(grid.hasPassThroughAt(1, 4, 3));
  EXPECT_TRUE(grid.hasPassThroughAt(1, 4, 3, std::string("p1")));
  EXPECT_FALSE(grid.hasPassThroughAt(1, 3, 3));
  EXPECT_FALSE(grid.tryMoveOccupant(1, "p1", 0, 1));
  EXPECT_FALSE(grid.trySolidify("p1"));  // p2 marks the same tile
  EXPECT_TRUE(grid.release("p2"));
  EXPECT_TRUE(grid.trySolidify("p1"));
  EXPECT_FALSE(grid.release("nobody"));
}

// A located occupant's step moves its claim, its cell word and its location
// and keeps its kind; a tile it no longer holds is left to its holder.
TEST(Occupancy, ALocatedStepMovesClaimCellAndLocation) {
  FloorOccupancyGrid grid;
  const std::string m = monsterOccupantId(7);
  ASSERT_TRUE(grid.tryMoveOccupant(3, m, 2, 2, true));
  ASSERT_TRUE(grid.tryMoveOccupant(3, m, 3, 2, true));
  const OccupantCells::Floor* cells = grid.cells(3);
  ASSERT_NE(cells, nullptr);
  EXPECT_EQ(cells->at(2, 2), OccupantCell::kNobody);
  EXPECT_EQ(cells->at(3, 2), OccupantCell::kFirstMonster + 7);
  EXPECT_EQ(grid.occupantsAt(3, 2, 2), nullptr);
  EXPECT_EQ(grid.occupantsAt(3, 3, 2)->claimMonster, std::optional<int64_t>(7));
  EXPECT_EQ(grid.locationOf(m), (FloorTile{3, 3, 2}));
  EXPECT_TRUE(grid.isMonster(m));
  EXPECT_TRUE(grid.tryMoveOccupant(3, "hero", 2, 2));  // the old tile is free

  // A step onto another floor; a word-less claim ("hero") asks the table.
  ASSERT_TRUE(grid.tryMoveOccupant(4, m, 0, 0, true));
  EXPECT_EQ(grid.occupantAt(3, 3, 2), std::nullopt);
  EXPECT_EQ(grid.cells(4)->at(0, 0), OccupantCell::kFirstMonster + 7);
  EXPECT_EQ(grid.cells(3)->at(2, 2), OccupantCell::kAskTable);  // a new floor's cells moved them

  // Displaced, the monster holds nothing; its next step claims afresh and
  // leaves the tile it was pushed from to the one that took it.
  grid.claimForTeleport(4, "guard", 0, 0);
  ASSERT_TRUE(grid.tryMoveOccupant(4, m, 1, 0, true));
  EXPECT_EQ(grid.occupantAt(4, 0, 0), "guard");
  EXPECT_EQ(grid.occupantAt(4, 1, 0), m);
  EXPECT_TRUE(grid.isMonster(m));
  // A step as another kind drops the old one.
  ASSERT_TRUE(grid.tryMoveOccupant(4, m, 2, 0, false, true));
  EXPECT_FALSE(grid.isMonster(m));
  EXPECT_TRUE(grid.isNpc(m));
  EXPECT_EQ(grid.occupantAt(4, 1, 0), std::nullopt);
}

// A monster's step by its entity id leaves what the step by its text does,
// whether or not it takes the short way: each case sets up two grids alike,
// steps monster 7 in one by id and in the other by text, and compares the
// answer and everything a reader can see of the tiles around.
TEST(Occupancy, AMonsterStepByIdIsTheStepByText) {
  const std::string m = monsterOccupantId(7);
  struct Case {
    const char* name;
    std::function<void(FloorOccupancyGrid&)> setUp;
    int64_t floorId, x, y;
    int64_t entityId = 7;
  };
  const std::vector<Case> cases = {
      {"a first claim", [](FloorOccupancyGrid&) {}, 1, 2, 2},
      {"a step to a free tile", [&](FloorOccupancyGrid& g) { g.tryMoveOccupant(1, m, 2, 2, true); }, 1, 3, 2},
      {"the same tile again", [&](FloorOccupancyGrid& g) { g.tryMoveOccupant(1, m, 2, 2, false, true); }, 1, 2, 2},
      {"onto a held tile",
       [&](FloorOccupancyGrid& g) {
         g.tryMoveOccupant(1, m, 2, 2, true);
         g.claimForSpawn(1, "hero", 3, 2);
       },
       1, 3, 2},
      {"onto another monster",
       [&](FloorOccupancyGrid& g) {
         g.tryMoveOccupant(1, m, 2, 2, true);
         g.tryMoveOccupant(1, monsterOccupantId(8), 3, 2, true);
       },
       1, 3, 2},
      {"onto a pass-through mark",
       [&](FloorOccupancyGrid& g) {
         g.tryMoveOccupant(1, m, 2, 2, true);
         g.claimPassThrough(1, "idle", 3, 2);
       },
       1, 3, 2},
      {"from under a pass-through mark",
       [&](FloorOccupancyGrid& g) {
         g.tryMoveOccupant(1, m, 2, 2, true);
         g.claimPassThrough(1, "idle", 2, 2);
       },
       1, 3, 2},
      {"while someone elsewhere is pass-through",
       [&](FloorOccupancyGrid& g) {
         g.tryMoveOccupant(1, m, 2, 2, true);
         g.claimPassThrough(1, "idle", 9, 9);
       },
       1, 3, 2},
      {"to another floor", [&](FloorOccupancyGrid& g) { g.tryMoveOccupant(1, m, 2, 2, true); }, 2, 2, 2},
      {"displaced from its tile",
       [&](FloorOccupancyGrid& g) {
         g.tryMoveOccupant(1, m, 2, 2, true);
         g.claimForTeleport(1, "guard", 2, 2);
       },
       1, 3, 2},
      {"an id past the cell word",
       [](FloorOccupancyGrid& g) {
         g.tryMoveOccupant(1, monsterOccupantId(OccupantCell::kMostMonsterId + 1), 2, 2, true);
       },
       1, 3, 2, OccupantCell::kMostMonsterId + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FloorOccupancyGrid byId, byText;
    c.setUp(byId);
    c.setUp(byText);
    const std::string id = monsterOccupantId(c.entityId);
    EXPECT_EQ(byId.tryMoveMonster(c.floorId, c.entityId, c.x, c.y),
              byText.tryMoveOccupant(c.floorId, id, c.x, c.y, true));
    EXPECT_EQ(byId.locationOf(id), byText.locationOf(id));
    EXPECT_EQ(byId.isMonster(id), byText.isMonster(id));
    for (int64_t floorId : {1, 2})
      for (int64_t y = 1; y <= 3; ++y)
        for (int64_t x = 1; x <= 4; ++x) {
          EXPECT_EQ(byId.occupantAt(floorId, x, y), byText.occupantAt(floorId, x, y)) << x << "," << y;
          EXPECT_EQ(byId.hasPassThroughAt(floorId, x, y), byText.hasPassThroughAt(floorId, x, y));
          const OccupantCells::Floor *a = byId.cells(floorId), *b = byText.cells(floorId);
          ASSERT_EQ(a == nullptr, b == nullptr);
          if (a) {
            EXPECT_EQ(a->at(x, y), b->at(x, y)) << x << "," << y;
          }
        }
    // And the next step, away again, the same way.
    EXPECT_EQ(byId.tryMoveMonster(1, c.entityId, 1, 1), byText.tryMoveOccupant(1, id, 1, 1, true));
    EXPECT_EQ(byId.locationOf(id), byText.locationOf(id));
    EXPECT_EQ(byId.occupantAt(c.floorId, c.x, c.y), byText.occupantAt(c.floorId, c.x, c.y));
    EXPECT_EQ(byId.occupantAt(1, 1, 1), byText.occupantAt(1, 1, 1));
  }
}

// A monster's location is kept by its id: released, cleared with its floor
// and displaced like any other claimant's.
TEST(Occupancy, AMonsterLocationGoesWithItsClaim) {
  FloorOccupancyGrid grid;
  const std::string m = monsterOccupantId(12);
  ASSERT_TRUE(grid.tryMoveMonster(5, 12, 1, 1));
  EXPECT_EQ(grid.locationOf(m), (FloorTile{5, 1, 1}));
  EXPECT_EQ(grid.locationOf("monster:012"), std::nullopt);  // not the text the id writes
  EXPECT_TRUE(grid.release(m));
  EXPECT_EQ(grid.locationOf(m), std::nullopt);
  EXPECT_EQ(grid.occupantAt(5, 1, 1), std::nullopt);
  EXPECT_FALSE(grid.release(m));

  ASSERT_TRUE(grid.tryMoveMonster(5, 12, 2, 2));
  grid.clearFloor(5);
  EXPECT_EQ(grid.locationOf(m), std::nullopt);
  EXPECT_TRUE(grid.tryMoveOccupant(5, "hero", 2, 2));
}

TEST(Occupancy, ClearFloorReleasesOnlyThatFloor) {
  FloorOccupancyGrid grid;
  grid.claimForSpawn(7, "a", 0, 0);
  grid.claimPassThrough(7, "b", 1, 0);
  grid.claimForSpawn(8, "c", 0, 0);
  grid.clearFloor(7);
  EXPECT_EQ(grid.locationOf("a"), std::nullopt);
  EXPECT_EQ(grid.locationOf("b"), std::nullopt);
  EXPECT_FALSE(grid.isPassThrough("b"));
  EXPECT_EQ(grid.occupantAt(8, 0, 0), "c");
}

TEST(IdlePassThrough, SixtySecondsOnOneTile) {
  IdlePassThroughTracker t;
  EXPECT_EQ(t.observe("a", 1, false, 3, 3, 100.0), IdlePassThroughChange::none);
  EXPECT_EQ(t.observe("a", 1, false, 3, 3, 159.9), IdlePassThroughChange::none);
  EXPECT_EQ(t.observe("a", 1, false, 3, 3, 160.0), IdlePassThroughChange::becomePassThrough);
  EXPECT_EQ(t.observe("a", 1, true, 3, 3, 170.0), IdlePassThroughChange::none);
  EXPECT_EQ(t.observe("a", 1, true, 4, 3, 171.0), IdlePassThroughChange::trySolid);  // moved: record restarts
  EXPECT_EQ(t.observe("a", 2, false, 4, 3, 240.0), IdlePassThroughChange::none);     // other floor restarts too
  t.forget("a");
  EXPECT_FALSE(t.tracks("a"));
  EXPECT_EQ(occupancyTileForAcceptedMoveStart(4, 5), (TileXY{4, 5}));
}
