// The packed walk test against the rule read plainly, tile by tile, on a
// random floor with walls, stairs, overlays, solid and pass-through
// occupants (monsters, NPCs, players, odd ids), doors toggled and claims
// moved, for every kind of exception; and the test of all eight neighbours
// of a tile at once against the same rule.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/rng.h"
#include "sim/monsters/monster_authority_detail.h"
#include "sim/monsters/monster_walk_test.h"
#include "sim/monsters/ward_glyphs.h"
#include "sim/waygate_authority.h"
#include "sim/world/headless_dungeon_state.h"
#include "imports/tile_collision.h"

using namespace vorthune;

namespace walk_reference_detail {

constexpr int64_t kFloor = -10011;
constexpr int64_t kSide = 24;
// One master at (7, 5): its sanctuary is the square 4..10 by 2..8.
const QuestMasterTable kMasters({QuestMasterEntry{.npcId = "warden", .floorId = kFloor, .x = 7, .y = 5}});
// A ring of ward glyphs across the middle of the first floor.
const std::vector<WardRing> kRings{WardRing(kFloor, 5, 8, 20, 16, 2)};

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
      const FloorWalkIndexes test = w.walkIndexes(f);
      ASSERT_EQ(test.canWalk(tx, ty, e), plainWalk(w, f, tx, ty, e));
      ASSERT_EQ(test.inBounds(tx, ty), !w.floorObstacles(f) || w.floorObstacles(f)->inBounds(tx, ty));
      unsigned around = 0;  // the eight neighbours as the search takes them
      for (int k = 0; k < 8; ++k)
        around |= unsigned(plainWalk(w, f, tx + kNeighbourDx[k], ty + kNeighbourDy[k], e)) << k;
      ASSERT_EQ(test.canWalkNeighbours(tx, ty, e), around) << "round " << round << " around " << tx << "," << ty;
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
// ward ground, monsters (itself among them), players and pass-through marks;
// and its path test as canMonsterPathTile, the eight neighbours at once too.
TEST(WalkTestReference, AMonsterStepTestAnswersAsTheWorldModelDoes) {
  Rng rng(21);
  TileCollision table;
  HeadlessDungeonState w;
  addFloors(w, table, rng);
  w.questMasters = &kMasters;
  w.wardRings = &kRings;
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
  // Half the doors open: a path may end in an open doorway.
  for (int64_t f : {kFloor, kFloor + 1})
    for (int64_t y = 0; y < kSide; ++y)
      for (int64_t x = 0; x < kSide; ++x)
        if ((x + y) % 2 && w.isDoorTile(f, x, y)) w.authority().toggleDoor(f, x, y);
  struct Walker {
    std::optional<int64_t> self;
    bool crossesWards;
  };
  int64_t doorwayGoals = 0;
  for (const Walker& k : {Walker{{}, false}, Walker{2, false}, Walker{3, true}, Walker{4294967298, false}})
    for (int64_t f : {kFloor, kFloor + 1, kFloor + 2}) {
      const MonsterWalkTest test(w, f, k.self, k.crossesWards);
      for (int64_t y = -1; y <= kSide; ++y)
        for (int64_t x = -1; x <= kSide; ++x) {
          ASSERT_EQ(test(x, y), w.canMonsterWalkTile(f, x, y, k.self, k.crossesWards))
              << "floor " << f << " tile " << x << "," << y << " self " << k.self.value_or(-1);
          ASSERT_EQ(test.cornerCut(x, y), w.canMonsterCornerCutTile(f, x, y, k.crossesWards))
              << "floor " << f << " tile " << x << "," << y;
          // The path test toward a goal among the neighbours (or a far one),
          // tile by tile and for the eight at once.
          const int64_t pick = (7 * x + 3 * y + 70) % 10;
          const TileXY goal = pick < 8 ? TileXY{x + kNeighbourDx[pick], y + kNeighbourDy[pick]} : TileXY{x + 5, y};
          const MonsterPathTest path(w, f, goal, k.crossesWards);
          ASSERT_EQ(path(x, y), w.canMonsterPathTile(f, x, y, goal.x, goal.y, k.crossesWards));
          ASSERT_EQ(path.inBounds(x, y), w.inBoundsTile(f, x, y));
          unsigned around = 0;
          for (int n = 0; n < 8; ++n)
            around |= unsigned(w.canMonsterPathTile(f, x + kNeighbourDx[n], y + kNeighbourDy[n], goal.x, goal.y,
                                                    k.crossesWards))
                      << n;
          ASSERT_EQ(path.neighbours(x, y), around) << "floor " << f << " around " << x << "," << y;
          doorwayGoals += w.canMonsterPathTile(f, goal.x, goal.y, goal.x, goal.y, k.crossesWards) &&
                          !w.canMonsterCornerCutTile(f, goal.x, goal.y, k.crossesWards);
        }
    }
  EXPECT_GT(doorwayGoals, 0);  // the doorway rule was asked, and answered yes
}

// The world's own ward rings lie on one floor: the step test asks them only
// there, and answers as the world model on the ring's floor and beside it.
TEST(WalkTestReference, TheWorldsWardRingsBlockOnlyOnTheirFloor) {
  HeadlessDungeonState w;
  ASSERT_FALSE(WardGlyphs::all().empty());
  const WardRing& ring = WardGlyphs::all().front();
  for (int64_t f : {ring.floorId(), ring.floorId() + 1}) {
    int64_t blocked = 0;
    const MonsterWalkTest test(w, f, std::nullopt, false);
    const MonsterWalkTest crossing(w, f, std::nullopt, true);
    for (const TileXY& c : ring.cells())
      for (int64_t dx = -1; dx <= 1; ++dx) {
        const int64_t x = c.x + dx, y = c.y;
        ASSERT_EQ(test(x, y), w.canMonsterWalkTile(f, x, y, std::nullopt, false)) << f << " " << x << "," << y;
        ASSERT_EQ(test.cornerCut(x, y), w.canMonsterCornerCutTile(f, x, y, false)) << f << " " << x << "," << y;
        ASSERT_EQ(crossing(x, y), w.canMonsterWalkTile(f, x, y, std::nullopt, true)) << f << " " << x << "," << y;
        blocked += !test(x, y);
      }
    EXPECT_EQ(w.wardsMayBlockOn(f), f == ring.floorId());
    // Every glyph blocks on the ring's floor; nothing does beside it.
    if (f == ring.floorId())
      EXPECT_GE(blocked, int64_t(ring.cells().size()));
    else
      EXPECT_EQ(blocked, 0);
  }
}

// A floor for line tests: ground everywhere, with pits (shots cross, feet
// do not), walls and doors of both kinds scattered over it.
CachedFloorMap lineFloor(Rng& rng) {
  LayerMatrix ground(kSide, kSide), obstacles(kSide, kSide);
  for (int64_t y = 0; y < kSide; ++y)
    for (int64_t x = 0; x < kSide; ++x) {
      ground.set(x, y, 1);
      const int64_t roll = int64_t(rng.nextInt(100));
      if (roll < 10) obstacles.set(x, y, -1);
      else if (roll < 14) obstacles.set(x, y, 1);
      else if (roll < 16) obstacles.set(x, y, 6101);
      else if (roll < 18) obstacles.set(x, y, 6102);
    }
  return CachedFloorMap(kSide, kSide, {{"ground", ground}, {"obstacles", obstacles}});
}

// A chaser's line walked once (shots clear, no foot gap) answers as the two
// walks it stands for, on floors of pits, walls, doors open and shut, magic
// walls, ward and sanctuary ground, for lines of every slope and length.
TEST(WalkTestReference, AChaseLineWalkedOnceAnswersAsItsTwoWalks) {
  Rng rng(34);
  TileCollision table;
  HeadlessDungeonState w;
  ASSERT_TRUE(w.ensureFloorMap(kFloor, lineFloor(rng), {}, &table));
  for (int k = 0; k < 12; ++k)
    w.magicWallOverlays.set(FloorTile{kFloor, int64_t(rng.nextInt(kSide)), int64_t(rng.nextInt(kSide))}, 5);
  w.questMasters = &kMasters;
  w.wardRings = &kRings;
  int64_t open = 0, gaps = 0, shut = 0;
  for (int i = 0; i < 4000; ++i) {
    const TileXY a{int64_t(rng.nextInt(kSide + 2)) - 1, int64_t(rng.nextInt(kSide + 2)) - 1};
    const TileXY b = i % 8 ? TileXY{int64_t(rng.nextInt(kSide + 2)) - 1, int64_t(rng.nextInt(kSide + 2)) - 1} : a;
    const bool clear = monster_step::projectileLineClear(w, kFloor, a, b);
    const bool gap = w.lineCrossesFootGap(kFloor, a.x, a.y, b.x, b.y);
    ASSERT_EQ(monster_step::openChaseLine(w, kFloor, a, b), clear && !gap)
        << a.x << "," << a.y << " to " << b.x << "," << b.y << " clear " << clear << " gap " << gap;
    open += clear && !gap;
    gaps += clear && gap;
    shut += !clear;
  }
  // The floor makes every answer common, so none of the three goes unasked.
  EXPECT_GT(open, 200);
  EXPECT_GT(gaps, 200);
  EXPECT_GT(shut, 200);
}

// A chaser's line answered from its record (the last answer, kept with the
// terrain's epochs) answers as a fresh walk after each change a line
// crosses, and each change below turns the answer: walls and walk blocks
// set and gone (or moved away), a door toggled, a stair marked, the floor
// registered again, and the chaser on another floor.
TEST(WalkTestReference, AChasersRememberedLineFollowsEveryTerrainChange) {
  // A bare room with a closed door on row 9; another floor walled across.
  LayerMatrix ground(kSide, kSide), doors(kSide, kSide), walled(kSide, kSide);
  for (int64_t y = 0; y < kSide; ++y)
    for (int64_t x = 0; x < kSide; ++x) ground.set(x, y, 1);
  doors.set(8, 9, 6101);
  for (int64_t y = 0; y < kSide; ++y) walled.set(6, y, 1);
  const CachedFloorMap room(kSide, kSide, {{"ground", ground}, {"obstacles", doors}});
  const CachedFloorMap wall(kSide, kSide, {{"ground", ground}, {"obstacles", walled}});
  const TileXY west{2, 5}, east{12, 5}, westOfDoor{2, 9}, eastOfDoor{12, 9};
  const FloorTile onLine{kFloor, 6, 5};

  struct World {
    TileCollision table;
    HeadlessDungeonState w;
  };
  struct Case {
    const char* what;
    TileXY from, to;
    std::function<void(World&)> before, change;
  };
  auto none = [](World&) {};
  const Case cases[] = {
      {"a magic wall set", west, east, none, [&](World& k) { k.w.magicWallOverlays.set(onLine, 5); }},
      {"a magic wall gone", west, east, [&](World& k) { k.w.magicWallOverlays.set(onLine, 5); },
       [&](World& k) { k.w.magicWallOverlays.erase(onLine); }},
      {"the magic walls moved away", west, east, [&](World& k) { k.w.magicWallOverlays.set(onLine, 5); },
       [](World& k) { TileOverlayMap<double> away = std::move(k.w.magicWallOverlays); }},
      {"a walk block set", west, east, none, [&](World& k) { k.w.walkBlockOverlays.set(onLine, 5); }},
      {"a walk block gone", west, east, [&](World& k) { k.w.walkBlockOverlays.set(onLine, 5); },
       [&](World& k) { k.w.walkBlockOverlays.clear(); }},
      {"a door opened", westOfDoor, eastOfDoor, none, [](World& k) { k.w.authority().toggleDoor(kFloor, 8, 9); }},
      {"a door shut", westOfDoor, eastOfDoor, [](World& k) { k.w.authority().toggleDoor(kFloor, 8, 9); },
       [](World& k) { k.w.authority().toggleDoor(kFloor, 8, 9); }},
      {"a stair marked", west, east, none, [](World& k) { k.w.authority().markStair(kFloor, 6, 5); }},
      {"the floor registered again", west, east, none,
       [&](World& k) { k.w.authority().registerFloor(kFloor, wall, {}, &k.table); }},
  };
  for (const Case& c : cases) {
    World k;
    ASSERT_TRUE(k.w.ensureFloorMap(kFloor, room, {}, &k.table));
    ASSERT_TRUE(k.w.ensureFloorMap(kFloor + 1, wall, {}, &k.table));
    HeadlessMonsterSnapshot m;
    m.floorId = kFloor;
    c.before(k);
    const bool was = monster_step::openChaseLine(k.w, m, c.from, c.to);
    ASSERT_EQ(was, monster_step::openChaseLine(k.w, kFloor, c.from, c.to)) << c.what;
    // Asked again unchanged, the record answers as the walk; another line
    // asked after it leaves it kept beside.
    ASSERT_EQ(monster_step::openChaseLine(k.w, m, c.from, c.to), was) << c.what;
    ASSERT_TRUE(monster_step::openChaseLine(k.w, m, TileXY{2, 15}, TileXY{12, 15})) << c.what;
    c.change(k);
    const bool now = monster_step::openChaseLine(k.w, kFloor, c.from, c.to);
    EXPECT_NE(now, was) << c.what << ": the change should turn the line";
    EXPECT_EQ(monster_step::openChaseLine(k.w, m, c.from, c.to), now) << c.what;
  }
  World k;
  ASSERT_TRUE(k.w.ensureFloorMap(kFloor, room, {}, &k.table));
  ASSERT_TRUE(k.w.ensureFloorMap(kFloor + 1, wall, {}, &k.table));
  HeadlessMonsterSnapshot m;
  m.floorId = kFloor;
  // Three lines in turn, one shut by the door: each answer stays its own.
  for (int round = 0; round < 3; ++round) {
    EXPECT_TRUE(monster_step::openChaseLine(k.w, m, west, east)) << round;
    EXPECT_FALSE(monster_step::openChaseLine(k.w, m, westOfDoor, eastOfDoor)) << round;
    if (round == 2) {
      EXPECT_TRUE(monster_step::openChaseLine(k.w, m, TileXY{2, 15}, TileXY{12, 15}));
    }
  }
  // Ends past 32-bit tiles are walked, not confused with the kept ones.
  const int64_t far = (int64_t(1) << 32) + 2;
  EXPECT_EQ(monster_step::openChaseLine(k.w, m, TileXY{far, 5}, TileXY{far + 10, 5}),
            monster_step::openChaseLine(k.w, kFloor, TileXY{far, 5}, TileXY{far + 10, 5}));
  EXPECT_TRUE(monster_step::openChaseLine(k.w, m, west, east));
  // The same ends on another floor: the walled one.
  m.floorId = kFloor + 1;
  EXPECT_FALSE(monster_step::openChaseLine(k.w, m, west, east));
}

// A record's lines answer as fresh walks while a chaser asks three kinds of
// answer of more lines than it keeps, in a mixed order, with the terrain
// changing under them (doors, magic walls, walk blocks) and the chaser
// changing floor: a kept answer never outlives its line, its kind or its
// terrain. Ends farther apart than a kept line spans are walked.
TEST(WalkTestReference, ARecordsLinesAnswerAsWalksThroughChanges) {
  Rng rng(71);
  TileCollision table;
  HeadlessDungeonState w;
  ASSERT_TRUE(w.ensureFloorMap(kFloor, lineFloor(rng), {}, &table));
  LayerMatrix ground(kSide, kSide);
  for (int64_t y = 0; y < kSide; ++y)
    for (int64_t x = 0; x < kSide; ++x) ground.set(x, y, 1);
  const CachedFloorMap bare(kSide, kSide, {{"ground", ground}, {"obstacles", LayerMatrix(kSide, kSide)}});
  ASSERT_TRUE(w.ensureFloorMap(kFloor + 1, bare, {}, &table));
  auto tile = [&] { return int64_t(rng.nextInt(kSide)); };
  // Six lines from two starts, more than a record keeps, and two that it
  // cannot keep: one spanning more than 127 tiles, one past 32-bit tiles.
  std::vector<std::pair<TileXY, TileXY>> lines;
  for (int k = 0; k < 6; ++k) {
    const TileXY from = k % 2 ? TileXY{3, 4} : TileXY{19, 17};
    lines.push_back({from, TileXY{tile(), tile()}});
  }
  lines.push_back({TileXY{2, 5}, TileXY{2 + 140, 5}});
  const int64_t far = (int64_t(1) << 32) + 2;
  lines.push_back({TileXY{far, 5}, TileXY{far + 9, 5}});
  HeadlessMonsterSnapshot m;
  m.floorId = kFloor;
  int64_t held = 0, shut = 0, gaps = 0;
  for (int i = 0; i < 6000; ++i) {
    if (i % 40 == 39) {
      const FloorTile t{kFloor, tile(), tile()};
      switch (rng.nextInt(5)) {
        case 0: w.authority().toggleDoor(kFloor, t.x, t.y); break;
        case 1: w.magicWallOverlays.set(t, 5); break;
        case 2: w.magicWallOverlays.erase(t); break;
        case 3: w.walkBlockOverlays.set(HeadlessDungeonState::tileKey(kFloor, t.x, t.y), 2.0); break;
        default: m.floorId = m.floorId == kFloor ? kFloor + 1 : kFloor;
      }
    }
    const auto& [a, b] = lines[size_t(i % 9 < 7 ? rng.nextInt(6) : 6 + rng.nextInt(2))];
    const std::string where = std::to_string(a.x) + "," + std::to_string(a.y) + " to " + std::to_string(b.x) + "," +
                              std::to_string(b.y) + " ask " + std::to_string(i);
    switch (rng.nextInt(3)) {
      case 0: {
        const bool open = monster_step::openChaseLine(w, m.floorId, a, b);
        ASSERT_EQ(monster_step::openChaseLine(w, m, a, b), open) << "open " << where;
        held += open;
        break;
      }
      case 1: {
        const bool clear = monster_step::projectileLineClear(w, m.floorId, a, b);
        ASSERT_EQ(monster_step::projectileLineClear(w, m, a, b), clear) << "shot " << where;
        shut += !clear;
        break;
      }
      default: {
        const bool gap = w.lineCrossesFootGap(m.floorId, a.x, a.y, b.x, b.y);
        ASSERT_EQ(monster_step::lineCrossesFootGap(w, m, a, b), gap) << "gap " << where;
        gaps += gap;
      }
    }
  }
  // Every answer of every kind comes up both ways.
  EXPECT_GT(held, 100);
  EXPECT_GT(shut, 100);
  EXPECT_GT(gaps, 100);
}

}  // namespace walk_reference_detail
