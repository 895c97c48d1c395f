// The packed walk test against the rule read plainly, tile by tile, on a
// random floor with walls, stairs, overlays, solid and pass-through
// occupants (monsters, NPCs, players, odd ids), doors toggled and claims
// moved, for every kind of exception; and the test of all eight neighbours
// of a tile at once against the same rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/rng.h"
#include "sim/monsters/monster_walk_test.h"
#include "sim/world/headless_dungeon_state.h"
#include "sim/tile_collision.h"

using namespace vorthune;

namespace walk_reference_detail {

constexpr int64_t kFloor = -10011;
constexpr int64_t kSide = 24;

// canWalkTile written out from the authority cells, the overlay map and the
// occupant ids as text.
bool plainWalk(const HeadlessDungeonState& w, int64_t floorId, int64_t x, int64_t y, const WalkExceptions& e) {
  if (!e.allowStairs && w.isStairTile(floorId, x, y)) return false;
  if (w.walkBlockOverlays.contains(HeadlessDungeonState::tileKey(floorId, x, y))) return false;
  if (const ObstacleLayer* layer = w.floorObstacles(floorId); layer && !layer->isWalkable(x, y)) return false;
  if (auto holder = w.occupancy.occupantAt(floorId, x, y)) {
    if (e.actorId && *holder == *e.actorId) return true;
    if (e.monsterId && *holder == monsterOccupantId(*e.monsterId)) return true;
    if (e.npcId && *holder == "npc:" + *e.npcId) return true;
    return false;
  }
  return e.actorId || !w.occupancy.hasPassThroughAt(floorId, x, y);
}

// Two registered floors of walls, stairs and closed doors drawn by `rng`.
void addFloors(HeadlessDungeonState& w, TileCollision& table, Rng& rng) {
  LayerMatrix ground(kSide, kSide), obstacles(kSide, kSide), items(kSide, kSide);
  for (int64_t y = 0; y < kSide; ++y)
    for (int64_t x = 0; x < kSide; ++x) {
      ground.set(x, y, 1);
      const int64_t roll = int64_t(rng.nextInt(100));
      if (roll < 15) obstacles.set(x, y, 1);
      else if (roll < 20) items.set(x, y, 2001);  // stairs
      else if (roll < 23) obstacles.set(x, y, 6101);  // closed doors
    }
  LayerMap layers{{"ground", ground}, {"obstacles", obstacles}, {"items", items}};
  ASSERT_TRUE(w.ensureFloorMap(kFloor, CachedFloorMap(kSide, kSide, layers), {}, &table));
  ASSERT_TRUE(w.ensureFloorMap(kFloor + 1, CachedFloorMap(kSide, kSide, layers), {}, &table));
}

TEST(WalkTestReference, PackedIndexesAnswerAsThePlainRuleDoes) {
  Rng rng(8);
  TileCollision table;
  HeadlessDungeonState w;
  addFloors(w, table, rng);

  // Monster ids the occupant word holds and those it cannot (negative, past
  // 32 bits, the word's own top), and texts that only look like them.
  const std::vector<std::string> ids = {"chr-1", "chr-2", "npc:guard", "npc:", "monster:5", "monster:05",
                                        "monster:-3", "monster:x", "", "chr-3", "monster:0", "monster:4294967293",
                                        "monster:4294967294", "monster:8589934597"};
  auto tile = [&] { return int64_t(rng.nextInt(kSide + 2)) - 1; };
  const WalkExceptions exceptions[] = {
      {},
      {false, {}, {}, {}},
      {true, "chr-1", {}, {}},
      {false, "", {}, {}},
      {false, {}, 5, {}},
      {true, {}, -3, {}},
      {false, {}, {}, "guard"},
      {true, {}, {}, ""},
      {false, "chr-2", 5, "guard"},
      {true, "monster:5", {}, {}},
      {false, {}, 0, {}},
      {false, {}, 4294967293, {}},
      {true, {}, 4294967294, "guard"},
      {false, {}, 8589934597, {}},
  };
  for (int round = 0; round < 400; ++round) {
    // Change the world a little.
    const std::string& id = ids[rng.nextInt(ids.size())];
    const int64_t floorId = kFloor + int64_t(rng.nextInt(2));
    const int64_t x = tile(), y = tile();
    switch (rng.nextInt(8)) {
      case 0: w.occupancy.claimForSpawn(floorId, id, x, y, id.rfind("npc:", 0) == 0); break;
      case 1: w.occupancy.claimPassThrough(floorId, id, x, y); break;
      case 2: w.occupancy.tryMoveOccupant(floorId, id, x, y, id.rfind("monster:", 0) == 0); break;
      case 3: w.occupancy.release(id); break;
      case 4: w.occupancy.trySolidify(id); break;
      case 5:
        if (rng.nextBool()) w.walkBlockOverlays.set(HeadlessDungeonState::tileKey(floorId, x, y), 2.0);
        else w.walkBlockOverlays.erase(HeadlessDungeonState::tileKey(floorId, x, y));
        break;
      case 6: w.authority().toggleDoor(floorId, x, y); break;
      default:
        if (round % 97 == 0) w.occupancy.clearFloor(floorId);
    }
    // Ask about every tile now and then, and about a few every round; on
    // both floors and on one that is not registered.
    auto check = [&](int64_t f, int64_t tx, int64_t ty, const WalkExceptions& e) {
      ASSERT_EQ(w.canWalkTile(f, tx, ty, e), plainWalk(w, f, tx, ty, e))
          << "round " << round << " floor " << f << " tile " << tx << "," << ty;
      const FloorWalkTest test = w.walkTest(f, e);
      ASSERT_EQ(test(tx, ty), plainWalk(w, f, tx, ty, e));
      ASSERT_EQ(test.inBounds(tx, ty), !w.floorObstacles(f) || w.floorObstacles(f)->inBounds(tx, ty));
      unsigned around = 0;  // the eight neighbours as the search takes them
      for (int k = 0; k < 8; ++k)
        around |= unsigned(plainWalk(w, f, tx + kNeighbourDx[k], ty + kNeighbourDy[k], e)) << k;
      ASSERT_EQ(test.neighbours(tx, ty), around) << "round " << round << " around " << tx << "," << ty;
    };
    if (round % 40 == 0) {
      for (int64_t f : {kFloor, kFloor + 1, kFloor + 2})
        for (int64_t ty = -1; ty <= kSide; ++ty)
          for (int64_t tx = -1; tx <= kSide; ++tx)
            for (const WalkExceptions& e : exceptions) check(f, tx, ty, e);
    }
    for (int k = 0; k < 40; ++k)
      check(kFloor + int64_t(rng.nextInt(3)), tile(), tile(), exceptions[rng.nextInt(std::size(exceptions))]);
    check(floorId, x, y, exceptions[rng.nextInt(std::size(exceptions))]);
  }
}

// A monster's step test made once for a floor answers as the world model's
// canMonsterWalkTile, tile by tile: doors open and closed, sanctuary and
// ward ground, monsters (itself among them), players and pass-through marks.
TEST(WalkTestReference, AMonsterStepTestAnswersAsTheWorldModelDoes) {
  Rng rng(21);
  TileCollision table;
  HeadlessDungeonState w;
  addFloors(w, table, rng);
  w.questMasterSanctuary = [](int64_t floorId, int64_t x, int64_t y) { return floorId == kFloor && x == 7 && y < 9; };
  w.wardBlocksMonster = [](int64_t floorId, int64_t x, int64_t y) { return floorId == kFloor && y == 12 && x > 4; };
  auto tile = [&] { return int64_t(rng.nextInt(kSide)); };
  for (int i = 0; i < 120; ++i) {
    const int64_t floorId = kFloor + int64_t(rng.nextInt(2));
    switch (rng.nextInt(4)) {
      case 0:
        w.occupancy.tryMoveOccupant(floorId, monsterOccupantId(int64_t(rng.nextInt(6))), tile(), tile(), true);
        break;
      case 1: w.occupancy.claimForSpawn(floorId, "chr-" + std::to_string(rng.nextInt(4)), tile(), tile()); break;
      case 2: w.occupancy.claimPassThrough(floorId, "chr-idle-" + std::to_string(i), tile(), tile()); break;
      default: w.authority().toggleDoor(floorId, tile(), tile());
    }
  }
  struct Walker {
    std::optional<int64_t> self;
    bool crossesWards;
  };
  for (const Walker& k : {Walker{{}, false}, Walker{2, false}, Walker{3, true}, Walker{4294967298, false}})
    for (int64_t f : {kFloor, kFloor + 1, kFloor + 2}) {
      const MonsterWalkTest test(w, f, k.self, k.crossesWards);
      for (int64_t y = -1; y <= kSide; ++y)
        for (int64_t x = -1; x <= kSide; ++x)
          ASSERT_EQ(test(x, y), w.canMonsterWalkTile(f, x, y, k.self, k.crossesWards))
              << "floor " << f << " tile " << x << "," << y << " self " << k.self.value_or(-1);
    }
}

}  // namespace walk_reference_detail
